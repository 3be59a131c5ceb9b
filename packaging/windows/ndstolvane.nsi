; Installer of NDS Tolvane for Windows: per user, without administrator
; rights. CMake fills in the version and the paths (target ndst_windows_dist).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "NDS Tolvane"
!define VERSION "@PROJECT_VERSION@"
!define STAGE "@DIST_STAGE@"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NDS Tolvane"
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

Name "${PRODUCT}"
OutFile "@DIST_SETUP@"
; Where Windows puts programs installed for one user.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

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
!define MUI_FINISHPAGE_RUN "$INSTDIR\ndstolvane.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}/ndstolvane.exe"
  File "${STAGE}/ndstolvane-cli.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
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
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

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

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  Delete "$INSTDIR\ndstolvane.exe"
  Delete "$INSTDIR\ndstolvane-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
@NSIS_LANG_DELETES@
  RMDir "$INSTDIR\lang"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the folder may hold the user's own files.
  RMDir "$INSTDIR"
SectionEnd
