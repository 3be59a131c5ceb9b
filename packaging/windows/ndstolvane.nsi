; Installer of NDS Tolvane for Windows: per user, without administrator
; rights. CMake fills in the version and the paths (target ndst_windows_dist).
;   /S        silent, in the system's language
;   /PATH     ticks "Add ndstolvane-cli to PATH" (for silent installs)
;   /D=DIR    the folder, last on the command line
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; Drawn at the monitor's scale, not stretched from 96 dpi.
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!define PRODUCT "NDS Tolvane"
!define VERSION "@PROJECT_VERSION@"
!define STAGE "@DIST_STAGE@"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NDS Tolvane"
; The window's class (src/ui/win32/DropWindow.cpp).
!define WINDOW_CLASS "TfrmKavrel"
; What the window program writes for "Trim this ROM" (src/core/ShellEntry.cpp,
; src/platform/win32/ShellVerb.cpp): now under SystemFileAssociations,
; earlier under the user's type of .nds.
!define CLASSES "Software\Classes"
!define ASSOCIATION "${CLASSES}\SystemFileAssociations\.nds"
!define VERB "TrimWithKavrel"
!define OWN_TYPE "ndsfile"
; Windows' own "Open with", which registering makes the double-click of a
; type that had no verb, so that a double-click never trims.
!define OPEN_WITH_COMMAND "%SystemRoot%\system32\rundll32.exe %SystemRoot%\system32\shell32.dll,OpenAs_RunDLL %1"
; The user's own variables, merged by Windows into every new process's.
!define ENVIRONMENT "Environment"
; In the Uninstall key: the folder this setup added to the user's PATH, and
; the language the setup spoke (the uninstaller speaks it too).
!define PATH_RECORD "AddedToPath"
!define LANGUAGE_RECORD "Installer Language"

Name "${PRODUCT}"
OutFile "@DIST_SETUP@"
; Where Windows puts programs installed for one user.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "@NSIS_VERSION_QUAD@"
VIFileVersion "@NSIS_VERSION_QUAD@"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (C) 2026 The NDS Tolvane developers"
VIAddVersionKey /LANG=0 "OriginalFilename" "ndstolvane-${VERSION}-setup.exe"

!define MUI_ICON "@NSIS_ICON@"
!define MUI_UNICON "@NSIS_ICON@"
!define MUI_ABORTWARNING
; The components' names take the page's width, their description below.
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\ndstolvane.exe"
; Our picture beside the last page, drawn at 100 % and at 200 %.
!define MUI_WELCOMEFINISHPAGE_BITMAP "@NSIS_SIDE_PICTURE@"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The page's picture is unpacked for the page only: stored without its file
; time, which differs from checkout to checkout.
SetDateSave off
!insertmacro MUI_PAGE_FINISH
SetDateSave on
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The languages of the window's language files (lang/); the first is the
; one for any other system language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Italian"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString ProgramSectionText ${LANG_ENGLISH} "The window ndstolvane.exe, the command line ndstolvane-cli.exe and their language files."
LangString ProgramSectionText ${LANG_GERMAN} "Das Fenster ndstolvane.exe, die Befehlszeile ndstolvane-cli.exe und ihre Sprachdateien."
LangString ProgramSectionText ${LANG_FRENCH} "La fenêtre ndstolvane.exe, la ligne de commande ndstolvane-cli.exe et leurs fichiers de langue."
LangString ProgramSectionText ${LANG_ITALIAN} "La finestra ndstolvane.exe, la riga di comando ndstolvane-cli.exe e i loro file di lingua."
LangString ProgramSectionText ${LANG_SPANISH} "La ventana ndstolvane.exe, la línea de comandos ndstolvane-cli.exe y sus archivos de idioma."
LangString ProgramSectionText ${LANG_JAPANESE} "ウィンドウ版 ndstolvane.exe、コマンドライン版 ndstolvane-cli.exe とその言語ファイル。"

LangString PathSectionName ${LANG_ENGLISH} "Add ndstolvane-cli to PATH"
LangString PathSectionName ${LANG_GERMAN} "ndstolvane-cli zum PATH hinzufügen"
LangString PathSectionName ${LANG_FRENCH} "Ajouter ndstolvane-cli au PATH"
LangString PathSectionName ${LANG_ITALIAN} "Aggiungi ndstolvane-cli al PATH"
LangString PathSectionName ${LANG_SPANISH} "Añadir ndstolvane-cli al PATH"
LangString PathSectionName ${LANG_JAPANESE} "ndstolvane-cli を PATH に追加"

; Two lines of the page's description box.
LangString PathSectionText ${LANG_ENGLISH} "Adds the program's folder to your PATH, so that command prompts find ndstolvane-cli."
LangString PathSectionText ${LANG_GERMAN} "Fügt den Programmordner dem PATH hinzu, damit die Konsole ndstolvane-cli findet."
LangString PathSectionText ${LANG_FRENCH} "Ajoute le dossier du programme à votre PATH : l'invite de commandes trouve ndstolvane-cli."
LangString PathSectionText ${LANG_ITALIAN} "Aggiunge la cartella del programma al PATH: il prompt dei comandi trova ndstolvane-cli."
LangString PathSectionText ${LANG_SPANISH} "Añade la carpeta del programa a su PATH: la línea de comandos encuentra ndstolvane-cli."
LangString PathSectionText ${LANG_JAPANESE} "プログラムのフォルダーを PATH に追加し、コマンド プロンプトから ndstolvane-cli を使えるようにします。"

LangString StillRunning ${LANG_ENGLISH} "NDS Tolvane is still open and cannot be replaced or removed.$\r$\n$\r$\nA batch in progress finishes first. Close the window, then choose Retry; Cancel stops the setup."
LangString StillRunning ${LANG_GERMAN} "NDS Tolvane ist noch geöffnet und kann nicht ersetzt oder entfernt werden.$\r$\n$\r$\nEin laufender Durchgang wird erst zu Ende geführt. Schließen Sie das Fenster und wählen Sie dann Wiederholen; Abbrechen beendet das Setup."
LangString StillRunning ${LANG_FRENCH} "NDS Tolvane est encore ouvert et ne peut être ni remplacé ni supprimé.$\r$\n$\r$\nUn traitement en cours se termine d'abord. Fermez la fenêtre, puis choisissez Réessayer ; Annuler arrête l'installation."
LangString StillRunning ${LANG_ITALIAN} "NDS Tolvane è ancora aperto e non può essere sostituito né rimosso.$\r$\n$\r$\nUn'elaborazione in corso viene prima portata a termine. Chiudere la finestra, poi scegliere Riprova; Annulla interrompe l'installazione."
LangString StillRunning ${LANG_SPANISH} "NDS Tolvane sigue abierto y no se puede reemplazar ni quitar.$\r$\n$\r$\nUn proceso en curso termina primero. Cierre la ventana y elija Reintentar; Cancelar detiene la instalación."
LangString StillRunning ${LANG_JAPANESE} "NDS Tolvane がまだ開いているため、置き換えや削除ができません。$\r$\n$\r$\n処理中のバッチは最後まで実行されます。ウィンドウを閉じてから [再試行] を選んでください。[キャンセル] でセットアップを中止します。"

LangString StillRunningDetail ${LANG_ENGLISH} "ndstolvane.exe is still running: nothing was changed. Close it and run this again."
LangString StillRunningDetail ${LANG_GERMAN} "ndstolvane.exe läuft noch: nichts wurde geändert. Schließen Sie es und starten Sie dies erneut."
LangString StillRunningDetail ${LANG_FRENCH} "ndstolvane.exe est encore en cours d'exécution : rien n'a été modifié. Fermez-le et relancez ceci."
LangString StillRunningDetail ${LANG_ITALIAN} "ndstolvane.exe è ancora in esecuzione: non è stato cambiato nulla. Chiuderlo ed eseguire di nuovo."
LangString StillRunningDetail ${LANG_SPANISH} "ndstolvane.exe sigue en ejecución: no se ha cambiado nada. Ciérrelo y vuelva a ejecutar esto."
LangString StillRunningDetail ${LANG_JAPANESE} "ndstolvane.exe が実行中のため、何も変更していません。終了してから、もう一度実行してください。"

LangString PathTooLong ${LANG_ENGLISH} "Your PATH is too long for this setup to change safely, so it was left as it is. Add or remove this folder there yourself:$\r$\n$0"
LangString PathTooLong ${LANG_GERMAN} "Ihr PATH ist zu lang, um ihn sicher zu ändern; er bleibt, wie er ist. Fügen Sie diesen Ordner selbst hinzu oder entfernen Sie ihn:$\r$\n$0"
LangString PathTooLong ${LANG_FRENCH} "Votre PATH est trop long pour être modifié sans risque ; il reste tel quel. Ajoutez-y ou retirez-en vous-même ce dossier :$\r$\n$0"
LangString PathTooLong ${LANG_ITALIAN} "Il PATH è troppo lungo per essere modificato con sicurezza e resta com'è. Aggiungere o togliere a mano questa cartella:$\r$\n$0"
LangString PathTooLong ${LANG_SPANISH} "Su PATH es demasiado largo para cambiarlo con seguridad y se deja como está. Añada o quite usted mismo esta carpeta:$\r$\n$0"
LangString PathTooLong ${LANG_JAPANESE} "PATH が長すぎて安全に変更できないため、そのままにしました。次のフォルダーを手動で追加または削除してください:$\r$\n$0"

; Asks each running window of the program to close (it finishes a batch
; first) and waits for its process to end, so that its file can be
; replaced or removed. When one stays, the user closes it and retries, or
; cancels; a silent run stops with nothing changed (exit code 2).
!macro CLOSE_RUNNING_PROGRAM UN
Function ${UN}CloseRunningProgram
  ${Do}
    FindWindow $R0 "${WINDOW_CLASS}"
    ${If} $R0 = 0
      Return
    ${EndIf}
    StrCpy $R1 0
    System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R1)'
    ; SYNCHRONIZE: enough to wait for it.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i R1) p .R2'
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    ${If} $R2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p R2, i 10000) i .R3'
      System::Call 'kernel32::CloseHandle(p R2)'
    ${Else}
      ; A process we may not wait for: its window going is all we see.
      StrCpy $R3 1
      ${For} $R4 1 40
        Sleep 250
        System::Call 'user32::IsWindow(p R0) i .R5'
        ${If} $R5 = 0
          StrCpy $R3 0
          ${Break}
        ${EndIf}
      ${Next}
    ${EndIf}
    ${If} $R3 = 0
      ${Continue}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY retry
    DetailPrint "$(StillRunningDetail)"
    Abort "$(StillRunningDetail)"
    retry:
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM ""
!insertmacro CLOSE_RUNNING_PROGRAM "un."

; The user's PATH (HKCU\Environment) entry by entry. NSIS strings hold
; ${NSIS_MAX_STRLEN} characters: a longer PATH is never written back, as it
; would be cut.
; The length of a string that may have been cut.
!define /math STRING_FULL ${NSIS_MAX_STRLEN} - 1
!macro PATH_FUNCTIONS UN
; $R0 the user's PATH as stored (unexpanded); $R9 1 when it can be changed:
; read whole, or not there.
Function ${UN}ReadUserPath
  StrCpy $R9 1
  ClearErrors
  ReadRegStr $R0 HKCU "${ENVIRONMENT}" "Path"
  ${If} ${Errors}
    ; Not there, or too long to read (NSIS then reads nothing).
    StrCpy $R0 ""
    StrCpy $R5 0
    ${Do}
      ClearErrors
      EnumRegValue $R6 HKCU "${ENVIRONMENT}" $R5
      ${If} ${Errors}
      ${OrIf} $R6 == ""
        ${Break}
      ${EndIf}
      ${If} $R6 == "Path"
        StrCpy $R9 0
        ${Break}
      ${EndIf}
      IntOp $R5 $R5 + 1
    ${Loop}
  ${Else}
    StrLen $R5 $R0
    ${If} $R5 >= ${STRING_FULL}
      StrCpy $R9 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; $R2 the PATH $R0 without its entries naming the folder $R1 (with or
; without a final backslash, in any case); $R3 1 when there was one. Every
; other entry stays as it was, empty ones too.
Function ${UN}PathWithout
  StrCpy $R2 ""
  StrCpy $R3 0
  StrCpy $R4 ""
  StrCpy $R5 0
  StrCpy $R6 0
  StrLen $R8 $R0
  ${Do}
    StrCpy $R7 $R0 1 $R5
    ${If} $R5 >= $R8
    ${OrIf} $R7 == ";"
      ${If} $R4 == $R1
      ${OrIf} $R4 == "$R1\"
        StrCpy $R3 1
      ${Else}
        ${If} $R6 > 0
          StrCpy $R2 "$R2;"
        ${EndIf}
        StrCpy $R2 "$R2$R4"
        IntOp $R6 $R6 + 1
      ${EndIf}
      StrCpy $R4 ""
      ${If} $R5 >= $R8
        ${Break}
      ${EndIf}
    ${Else}
      StrCpy $R4 "$R4$R7"
    ${EndIf}
    IntOp $R5 $R5 + 1
  ${Loop}
FunctionEnd

; Takes the folder $0 off the user's PATH.
Function ${UN}RemoveFromPath
  Call ${UN}ReadUserPath
  ${If} $R9 = 0
    DetailPrint "$(PathTooLong)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  StrCpy $R1 $0
  Call ${UN}PathWithout
  ${If} $R3 = 0
    Return
  ${EndIf}
  ${If} $R2 == ""
    DeleteRegValue HKCU "${ENVIRONMENT}" "Path"
  ${Else}
    WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" $R2
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${ENVIRONMENT}" /TIMEOUT=5000
FunctionEnd
!macroend
!insertmacro PATH_FUNCTIONS ""
!insertmacro PATH_FUNCTIONS "un."

Section "!${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext current
  Call CloseRunningProgram
  SetOutPath "$INSTDIR"
  File "${STAGE}/ndstolvane.exe"
  File "${STAGE}/ndstolvane-cli.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  SetOutPath "$INSTDIR\docs"
  File "${STAGE}/docs/cli.txt"
  File "${STAGE}/docs/windows.txt"
  SetOutPath "$INSTDIR\lang"
@NSIS_LANG_FILES@
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\ndstolvane.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The NDS Tolvane developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ndstolvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "${LANGUAGE_RECORD}" $LANGUAGE
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Done by the hidden section below, which also runs when this one is off.
Section /o "$(PathSectionName)" SecPath
SectionEnd

; The PATH as the box says: the folder added once, at the end; an earlier
; install's entry taken off when the box is off or the folder has changed.
; An entry the user made is left alone, also on uninstall.
Section "-Path"
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "${PATH_RECORD}"
  ${If} $0 != ""
    ${If} $0 != $INSTDIR
    ${OrIfNot} ${SectionIsSelected} ${SecPath}
      Call RemoveFromPath
      DeleteRegValue HKCU "${UNINSTALL_KEY}" "${PATH_RECORD}"
    ${EndIf}
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecPath}
    Return
  ${EndIf}
  StrCpy $0 $INSTDIR
  Call ReadUserPath
  ${If} $R9 = 0
    DetailPrint "$(PathTooLong)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  StrCpy $R1 $INSTDIR
  Call PathWithout
  ${If} $R3 = 1
    Return
  ${EndIf}
  StrCpy $R2 $R0 "" -1
  ${If} $R0 == ""
    StrCpy $R2 $INSTDIR
  ${ElseIf} $R2 == ";"
    ; The final ";" stays last, so that taking the entry off gives it back.
    StrCpy $R2 "$R0$INSTDIR;"
  ${Else}
    StrCpy $R2 "$R0;$INSTDIR"
  ${EndIf}
  ; A string at its longest may have been cut.
  StrLen $R5 $R2
  ${If} $R5 >= ${STRING_FULL}
    DetailPrint "$(PathTooLong)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(PathTooLong)" /SD IDOK
    Return
  ${EndIf}
  WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" $R2
  WriteRegStr HKCU "${UNINSTALL_KEY}" "${PATH_RECORD}" $INSTDIR
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${ENVIRONMENT}" /TIMEOUT=5000
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(ProgramSectionText)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(PathSectionText)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Where the page gives the picture more room than its 164 pixels (at 150 %
; and more, or in a language with a larger font), the one drawn at 200 %,
; so that it is not a 100 % one stretched.
Function FinishPageShow
  System::Call '*(i, i, i, i) p .r1'
  System::Call 'user32::GetClientRect(p $mui.FinishPage.Image, p r1)'
  System::Call '*$1(i, i, i .r0, i)'
  System::Free $1
  ${If} $0 > 164
    SetDateSave off
    File "/oname=$PLUGINSDIR\side@2x.bmp" "@NSIS_SIDE_PICTURE_2X@"
    SetDateSave on
    ${NSD_FreeImage} $mui.FinishPage.Image.Bitmap
    ${NSD_SetStretchedImage} $mui.FinishPage.Image "$PLUGINSDIR\side@2x.bmp" $mui.FinishPage.Image.Bitmap
  ${EndIf}
FunctionEnd

Function .onInit
  ; Asks the language, the system's chosen; a silent run takes the system's.
  !insertmacro MUI_LANGDLL_DISPLAY
  ; Kept as it was by a new version over an old one; /PATH ticks it.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "${PATH_RECORD}"
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/PATH" $2
  ${If} $0 != ""
  ${OrIfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "${LANGUAGE_RECORD}"
  ${If} $0 != ""
    StrCpy $LANGUAGE $0
  ${EndIf}
FunctionEnd

; Removes "Trim this ROM" under the type $0, and the "Open with" that came
; with it (known by its exact command), then that type's keys when our
; entry was all they held. Earlier builds wrote there.
Function un.RemoveVerb
  ${If} $0 != ""
    DeleteRegKey HKCU "${CLASSES}\$0\shell\${VERB}"
    ReadRegStr $1 HKCU "${CLASSES}\$0\shell\openas\command" ""
    ${If} $1 == "${OPEN_WITH_COMMAND}"
      DeleteRegKey HKCU "${CLASSES}\$0\shell\openas"
      ReadRegStr $1 HKCU "${CLASSES}\$0\shell" ""
      ${If} $1 == "openas"
        DeleteRegValue HKCU "${CLASSES}\$0\shell" ""
      ${EndIf}
    ${EndIf}
    DeleteRegKey /ifempty HKCU "${CLASSES}\$0\shell"
    DeleteRegKey /ifempty HKCU "${CLASSES}\$0"
  ${EndIf}
FunctionEnd

; Removes the user's .nds when it is only what the program wrote there (the
; default value "ndsfile": no other value, no subkey) and that type is gone.
Function un.RemoveOwnExtension
  ReadRegStr $0 HKCU "${CLASSES}\.nds" ""
  ${If} $0 != "${OWN_TYPE}"
    Return
  ${EndIf}
  ; Enumerating a key that is not there fails; an empty one gives "".
  ClearErrors
  EnumRegKey $0 HKCU "${CLASSES}\${OWN_TYPE}" 0
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  EnumRegKey $0 HKCU "${CLASSES}\.nds" 0
  EnumRegValue $1 HKCU "${CLASSES}\.nds" 0
  EnumRegValue $2 HKCU "${CLASSES}\.nds" 1
  ; Only one value has no name: any other would show at index 0 or 1.
  ${If} "$0$1$2" == ""
    DeleteRegKey HKCU "${CLASSES}\.nds"
  ${EndIf}
FunctionEnd

; Removes "Trim this ROM" under SystemFileAssociations\.nds, where the
; program writes it now, with the "Open with" it made the double-click of a
; .nds without a program (known by its exact command), and the default
; verb it named once no verb is left; then the keys it leaves empty.
Function un.RemoveAssociationVerb
  DeleteRegKey HKCU "${ASSOCIATION}\shell\${VERB}"
  ReadRegStr $1 HKCU "${ASSOCIATION}\shell\openas\command" ""
  ${If} $1 S== "${OPEN_WITH_COMMAND}"
    DeleteRegKey HKCU "${ASSOCIATION}\shell\openas"
  ${EndIf}
  ClearErrors
  EnumRegKey $1 HKCU "${ASSOCIATION}\shell" 0
  ${IfNot} ${Errors}
  ${AndIf} $1 == ""
    DeleteRegValue HKCU "${ASSOCIATION}\shell" ""
  ${EndIf}
  DeleteRegKey /ifempty HKCU "${ASSOCIATION}\shell"
  DeleteRegKey /ifempty HKCU "${ASSOCIATION}"
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.CloseRunningProgram
  Call un.RemoveAssociationVerb
  ; The type an earlier build wrote its entry under: the user's own type of
  ; .nds, else the one the system knows; and the program's own type too, in
  ; case .nds has been given to another program since.
  ReadRegStr $0 HKCU "${CLASSES}\.nds" ""
  ${If} $0 == ""
    ReadRegStr $0 HKCR ".nds" ""
  ${EndIf}
  Call un.RemoveVerb
  ${If} $0 != "${OWN_TYPE}"
    StrCpy $0 "${OWN_TYPE}"
    Call un.RemoveVerb
  ${EndIf}
  Call un.RemoveOwnExtension

  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "${PATH_RECORD}"
  ${If} $0 != ""
    Call un.RemoveFromPath
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  Delete "$INSTDIR\ndstolvane.exe"
  Delete "$INSTDIR\ndstolvane-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\docs\cli.txt"
  Delete "$INSTDIR\docs\windows.txt"
  RMDir "$INSTDIR\docs"
@NSIS_LANG_DELETES@
  RMDir "$INSTDIR\lang"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the folder may hold the user's own files.
  RMDir "$INSTDIR"
SectionEnd
