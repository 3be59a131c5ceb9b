// "Trim this ROM" in the Linux file managers: an extra action in each one's
// own format, checked with the parsers and tools those file managers use,
// and never what opens a ROM. Every test has its own home, configuration
// and data folders, and a system of its own (XDG_DATA_DIRS, XDG_CONFIG_DIRS)
// with a MIME database that knows .nds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "core/ShellEntry.h"
#include "platform/Errors.h"
#include "platform/ShellVerb.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

using namespace platform;

namespace {

const char kType[] = "application/x-nintendo-ds-rom";
const char kVerb[] = "TrimWithKavrel";
const char kHelper[] = NDST_TEST_SUPPORT_DIR "/file_managers.py";
const char kWithXvfb[] = NDST_SCRIPTS_DIR "/with-xvfb";

void MakePath(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
  mkdir(path.c_str(), 0755);
}

bool IsExecutable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A file URI, as file managers hand files to their actions.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : path) {
    if (isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

class ShellVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A desktop session would make xdg-mime and gio ask it instead.
    for (const char* name :
         {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
          "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
          "MATE_DESKTOP_SESSION_ID", "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
      const char* value = getenv(name);
      if (value) saved_[name] = value;
      unsetenv(name);
    }
    setenv("XDG_DATA_DIRS", (dir / "sys").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
    MakePath(dir / "sys/mime/packages");
    MakePath(dir / "sys/applications");
    MakePath(dir / "etc");
    WriteAll(dir / "sys/mime/packages/nds.xml",
             "<?xml version=\"1.0\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"application/x-nintendo-ds-rom\">\n"
             "    <comment>Nintendo DS ROM</comment>\n"
             "    <glob pattern=\"*.nds\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n");
    ASSERT_EQ(RunProgram("/usr/bin/update-mime-database", {dir / "sys/mime"}).exitCode, 0);
    // The program the entries start: it notes each run and its arguments.
    program = dir / "bin/tool";
    MakePath(dir / "bin");
    WriteAll(program, "#!/bin/sh\n{ echo run; printf '%s\\n' \"$@\"; } >> '" + Args() + "'\n");
    chmod(program.c_str(), 0755);
    for (const char* name : {"a.nds", "B C.NDS"}) WriteAll(dir / name, std::string(512, '\xff'));
    WriteAll(dir / "notes.txt", "notes\n");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

  std::string Data(const std::string& name) const { return dir / ("home/.local/share/" + name); }
  std::string Args() const { return dir / "args.txt"; }
  std::string DolphinFile() const {
    return Data("kio/servicemenus/ndstolvane-trimwithkavrel-nds.desktop");
  }
  std::string NemoFile() const {
    return Data("nemo/actions/ndstolvane-trimwithkavrel-nds.nemo_action");
  }
  std::string CajaFile() const {
    return Data("file-manager/actions/ndstolvane-trimwithkavrel-nds.desktop");
  }
  std::string ScriptFile() const { return Data("nautilus/scripts/Trim this ROM"); }
  std::string UserUca() const { return dir / "home/.config/Thunar/uca.xml"; }
  std::string SystemUca() const { return dir / "etc/Thunar/uca.xml"; }

  // An application of the system that opens .nds files.
  void SystemApp(const std::string& name) {
    WriteAll(dir / ("sys/applications/" + name + ".desktop"),
             "[Desktop Entry]\nType=Application\nName=" + name +
                 "\nExec=/bin/true %f\nMimeType=" + kType + ";\n");
    ASSERT_EQ(RunProgram("/usr/bin/update-desktop-database", {dir / "sys/applications"}).exitCode,
              0);
  }
  // What opens a .nds file, as xdg-mime and GLib (hence GNOME Files, Nemo,
  // Thunar and Caja) see it.
  std::string Opener() const {
    RunResult xdg = RunProgram("/usr/bin/xdg-mime", {"query", "default", kType});
    RunResult gio = RunProgram("/usr/bin/gio", {"mime", kType});
    return "xdg-mime: " + xdg.out + xdg.err + "gio: " + gio.out + gio.err;
  }
  // The runs of the program so far, waited for a moment when none came yet.
  std::string Runs() const {
    for (int i = 0; i < 100 && !Exists(Args()); ++i) usleep(20000);
    usleep(50000);
    return ReadAll(Args());
  }
  RunResult Helper(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {kHelper};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/python3", all);
  }
  // The keys as GLib reads them, and the Exec line's words.
  std::string KeyFile(const std::string& file, const std::string& group,
                      const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"keyfile", file, group};
    args.insert(args.end(), keys.begin(), keys.end());
    RunResult r = Helper(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // The user's uca.xml is the original with our action added at its end,
  // once, and well-formed.
  void ExpectOursAddedTo(const std::string& original) const {
    const std::string merged = ReadAll(UserUca());
    const size_t end = original.rfind("</actions>");
    EXPECT_EQ(merged.substr(0, end), original.substr(0, end));
    EXPECT_EQ(merged.substr(merged.size() - (original.size() - end)), original.substr(end));
    const std::string id = "<unique-id>ndstolvane-trimwithkavrel-nds</unique-id>";
    const size_t ours = merged.find(id, end);
    EXPECT_NE(ours, std::string::npos) << merged;
    EXPECT_EQ(merged.find(id, ours + 1), std::string::npos) << merged;
    RunResult xml = RunProgram("/usr/bin/xmllint", {"--noout", UserUca()});
    EXPECT_EQ(xml.exitCode, 0) << xml.err;
  }
  // What Thunar's menu holds for each file.
  std::string ThunarMenu(const std::vector<std::string>& files) const {
    std::vector<std::string> args = {"/usr/bin/python3", kHelper, "thunar"};
    args.insert(args.end(), files.begin(), files.end());
    RunResult r = RunProgram(kWithXvfb, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // caja-actions-run: Caja's own reading of the action, its conditions
  // (type, TryExec) and its run of the command.
  std::string RunCajaAction(const std::vector<std::string>& files) const {
    std::vector<std::string> args = {"--id", "ndstolvane-trimwithkavrel-nds"};
    for (const std::string& f : files) {
      args.push_back("--target");
      args.push_back(FileUri(f));
    }
    RunResult r = RunProgram("/usr/bin/caja-actions-run", args);
    return r.out + r.err;
  }

  TestDir dir;
  std::string program;

 private:
  std::map<std::string, std::string> saved_;
};

TEST_F(ShellVerb, NeverChangesWhatOpensARom) {
  struct Case {
    const char* name;
    std::vector<std::string> apps;
    const char* choice;    // the user's in mimeapps.list, or nullptr
    const char* expected;  // what xdg-mime names, or "" for nothing
  };
  const Case cases[] = {
      {"an emulator of the system, no choice", {"desmume"}, nullptr, "desmume.desktop"},
      {"the user's choice of two", {"desmume", "melonds"}, "melonds.desktop", "melonds.desktop"},
      {"two candidates, no choice", {"desmume", "melonds"}, nullptr, nullptr},
      {"no program at all", {}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveFile(dir / "sys/applications/desmume.desktop");
    RemoveFile(dir / "sys/applications/melonds.desktop");
    RemoveFile(dir / "sys/applications/mimeinfo.cache");
    RemoveFile(dir / "home/.config/mimeapps.list");
    for (const std::string& app : c.apps) SystemApp(app);
    if (c.choice) {
      MakePath(dir / "home/.config");
      WriteAll(dir / "home/.config/mimeapps.list",
               std::string("[Default Applications]\n") + kType + "=" + c.choice + "\n");
    }
    const std::string before = Opener();
    if (c.expected) {
      const std::string named = RunProgram("/usr/bin/xdg-mime", {"query", "default", kType}).out;
      EXPECT_EQ(named, *c.expected ? std::string(c.expected) + "\n" : "") << before;
    }

    ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
    EXPECT_EQ(Opener(), before);
    EXPECT_EQ(Opener().find("ndstolvane"), std::string::npos);
    EXPECT_TRUE(UnregisterShellVerb("nds", kVerb));
    EXPECT_EQ(Opener(), before);
  }
}

TEST_F(ShellVerb, AnEntryOfAnEarlierVersionNoLongerOpensRoms) {
  // Earlier versions wrote a desktop entry for the type, which became the
  // opener where the user had chosen none.
  SystemApp("desmume");
  MakePath(Data("applications"));
  MakePath(Data("kio/servicemenus"));
  WriteAll(Data("applications/ndstolvane-trimwithkavrel.desktop"),
           "[Desktop Entry]\nType=Application\nName=Trim this ROM\nExec=\"/bin/true\" %F\n"
           "MimeType=application/x-nintendo-ds-rom;\nNoDisplay=true\n");
  WriteAll(Data("kio/servicemenus/ndstolvane-trimwithkavrel.desktop"), "[Desktop Entry]\n");
  RunProgram("/usr/bin/update-desktop-database", {Data("applications")});
  ASSERT_NE(Opener().find("ndstolvane"), std::string::npos) << Opener();
  EXPECT_TRUE(ShellVerbExists("nds", kVerb));

  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_FALSE(Exists(Data("applications/ndstolvane-trimwithkavrel.desktop")));
  EXPECT_FALSE(Exists(Data("kio/servicemenus/ndstolvane-trimwithkavrel.desktop")));
  EXPECT_EQ(Opener().find("ndstolvane"), std::string::npos) << Opener();
  EXPECT_EQ(RunProgram("/usr/bin/xdg-mime", {"query", "default", kType}).out, "desmume.desktop\n");

  // Unticking alone clears them too.
  WriteAll(Data("applications/ndstolvane-trimwithkavrel.desktop"), "[Desktop Entry]\n");
  EXPECT_TRUE(UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(ShellVerbExists("nds", kVerb));
  EXPECT_FALSE(Exists(Data("applications/ndstolvane-trimwithkavrel.desktop")));
}

TEST_F(ShellVerb, EachFileManagerOffersItForRomsOnlyWithAllChosenFilesInOneRun) {
  MakePath(dir / "etc/Thunar");
  WriteAll(SystemUca(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n");
  EXPECT_FALSE(ShellVerbExists("nds", kVerb));
  EXPECT_FALSE(UnregisterShellVerb("nds", kVerb));
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_TRUE(ShellVerbExists("nds", kVerb));
  const std::string a = dir / "a.nds", b = dir / "B C.NDS", text = dir / "notes.txt";

  // Dolphin: a service menu for the type, executable, hidden without the program.
  EXPECT_TRUE(IsExecutable(DolphinFile()));
  EXPECT_EQ(KeyFile(DolphinFile(), "Desktop Entry",
                    {"Type", "MimeType", "Actions", "X-KDE-ServiceTypes", "TryExec"}),
            "Type=Service\nMimeType=application/x-nintendo-ds-rom;\nActions=TrimWithKavrel;\n"
            "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\nTryExec=" +
                program + "\n");
  EXPECT_EQ(KeyFile(DolphinFile(), "Desktop Action TrimWithKavrel", {"Name", "Exec"}),
            "Name=Trim this ROM\nExec=\"" + program + "\" %F\n  " + program + "\n  %F\n");

  // Nemo: its action, by type, shown only while the program is there.
  EXPECT_EQ(KeyFile(NemoFile(), "Nemo Action",
                    {"Name", "Selection", "Mimetypes", "Dependencies", "Exec"}),
            "Name=Trim this ROM\nSelection=notnone\nMimetypes=application/x-nintendo-ds-rom;\n"
            "Dependencies=" +
                program + ";\nExec=\"" + program + "\" %F\n  " + program + "\n  %F\n");

  // Caja (and PCManFM-Qt, same format): run through Caja's own tool.
  EXPECT_EQ(RunCajaAction({a, b}).find("not"), std::string::npos);
  EXPECT_EQ(Runs(), "run\n" + a + "\n" + b + "\n");
  RemoveFile(Args());
  EXPECT_NE(RunCajaAction({text}).find("No valid profile is candidate"), std::string::npos);

  // GNOME Files: a script, offered for every file, that passes on the ROMs.
  EXPECT_TRUE(IsExecutable(ScriptFile()));
  RunResult script = RunProgram(ScriptFile(), {"a.nds", "notes.txt", b, "sftp://host/x.nds"});
  EXPECT_EQ(script.exitCode, 0) << script.err;
  EXPECT_EQ(Runs(), "run\n" + a + "\n" + b + "\n");
  RemoveFile(Args());
  EXPECT_EQ(RunProgram(ScriptFile(), {"notes.txt"}).exitCode, 0);
  EXPECT_FALSE(Exists(Args()));

  // Thunar: its own plugin lists the action for ROMs in any letter case only.
  EXPECT_EQ(ThunarMenu({a, b, text}),
            a + ": Trim this ROM\n" + b + ": Trim this ROM\n" + text + ": \n");

  // The program is gone: Caja hides the action and the script removes itself.
  RemoveFile(program);
  EXPECT_NE(RunCajaAction({a}).find("not a valid candidate"), std::string::npos);
  EXPECT_EQ(RunProgram(ScriptFile(), {a}).exitCode, 0);
  EXPECT_FALSE(Exists(ScriptFile()));

  EXPECT_TRUE(UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(ShellVerbExists("nds", kVerb));
  for (const std::string& f : {DolphinFile(), NemoFile(), CajaFile(), UserUca()})
    EXPECT_FALSE(Exists(f)) << f;
  EXPECT_FALSE(UnregisterShellVerb("nds", kVerb));
}

TEST_F(ShellVerb, TheUsersOwnActionsStayAsTheyAre) {
  // Beside ours in every folder, and the user's choice of programs.
  const std::map<std::string, std::string> others = {
      {Data("kio/servicemenus/mine.desktop"), "[Desktop Entry]\nType=Service\n"},
      {Data("nemo/actions/mine.nemo_action"), "[Nemo Action]\nName=Mine\n"},
      {Data("file-manager/actions/mine.desktop"), "[Desktop Entry]\nType=Action\n"},
      {Data("nautilus/scripts/Mine"), "#!/bin/sh\n# ndstolvane-trimwithkavrel-nds-not\n"},
      {dir / "home/.config/mimeapps.list", "[Default Applications]\nx/y=z.desktop\n"}};
  for (const auto& [path, text] : others) {
    MakePath(path.substr(0, path.rfind('/')));
    WriteAll(path, text);
  }
  MakePath(dir / "home/.config/Thunar");
  const std::string own =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- <action><unique-id>ndstolvane-trimwithkavrel-nds</unique-id></action> -->\n"
      "<actions>\n"
      "<action>\n"
      "\t<icon>utilities-terminal</icon>\n"
      "\t<name>Open Terminal Here</name>\n"
      "\t<name xml:lang=\"de\">Terminal hier \xC3\xB6"
      "ffnen</name>\n"
      "\t<unique-id>1700000000000001-1</unique-id>\n"
      "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
      "\t<description>Example &amp; more</description>\n"
      "\t<patterns>*</patterns>\n"
      "\t<directories/>\n"
      "</action>\n"
      "  <action><name>Checksum</name><unique-id>1700000000000002-1</unique-id>"
      "<description><![CDATA[<sums>]]></description>"
      "<command>sha1sum '&lt;/action&gt;' %F</command><patterns>*</patterns><other-files/>"
      "</action>\n"
      "</actions>\n";
  WriteAll(UserUca(), own);
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));  // one action still
  ExpectOursAddedTo(own);
  EXPECT_EQ(ThunarMenu({dir / "a.nds"}), dir / "a.nds" + ": Checksum|Trim this ROM\n");

  EXPECT_TRUE(UnregisterShellVerb("nds", kVerb));
  EXPECT_EQ(ReadAll(UserUca()), own);
  EXPECT_FALSE(UnregisterShellVerb("nds", kVerb));
  EXPECT_EQ(ReadAll(UserUca()), own);
  for (const auto& [path, text] : others) EXPECT_EQ(ReadAll(path), text) << path;
}

TEST_F(ShellVerb, ThunarsOwnFileWhereTheUserHasNone) {
  // Without a uca.xml anywhere there is no Thunar: a file of ours would hide
  // the system's actions from one installed later.
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_FALSE(Exists(UserUca()));
  ASSERT_TRUE(UnregisterShellVerb("nds", kVerb));

  // The system's file, as Debian ships it, with a document type: the user's
  // copy is the system's plus ours, and goes when ours does.
  MakePath(dir / "etc/Thunar");
  const std::string system =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE actions [\n  <!ELEMENT actions (action)+>\n"
      "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n]>\n"
      "<actions>\n\n  <action>\n    <patterns>*</patterns>\n    <name>Open Terminal Here</name>\n"
      "    <unique-id>1-1</unique-id>\n"
      "    <command>exo-open %f</command>\n    <directories/>\n  </action>\n\n</actions>\n";
  WriteAll(SystemUca(), system);
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  ExpectOursAddedTo(system);
  EXPECT_EQ(ThunarMenu({dir / "a.nds"}), dir / "a.nds" + ": Trim this ROM\n");
  ASSERT_TRUE(UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(Exists(UserUca()));
  EXPECT_EQ(ReadAll(SystemUca()), system);

  // A uca.xml kept elsewhere and linked stays a link.
  WriteAll(dir / "dotfiles-uca.xml", "<actions/>");
  MakePath(dir / "home/.config/Thunar");
  ASSERT_EQ(symlink((dir / "dotfiles-uca.xml").c_str(), UserUca().c_str()), 0);
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  EXPECT_TRUE(IsLink(UserUca()));
  EXPECT_NE(ReadAll(dir / "dotfiles-uca.xml").find("ndstolvane-trimwithkavrel-nds"),
            std::string::npos);
}

TEST_F(ShellVerb, AThunarFileItCannotReadStopsEverything) {
  MakePath(dir / "home/.config/Thunar");
  for (const std::string& bad : {std::string("<actions><action></actions>"),
                                 std::string("<?xml version=\"1.0\"?><menu/>")}) {
    SCOPED_TRACE(bad);
    WriteAll(UserUca(), bad);
    try {
      RegisterShellVerb("nds", kVerb, "Trim this ROM", program);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(UserUca() + "\" is left as it is"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(ReadAll(UserUca()), bad);
    EXPECT_FALSE(ShellVerbExists("nds", kVerb));
    EXPECT_FALSE(Exists(NemoFile()));
  }
}

TEST_F(ShellVerb, AWeirdProgramPathStillStartsExactlyThatProgram) {
  // Spaces, quotes, $, %, ;, a backquote and a backslash in the folder
  // name, or a name that is no UTF-8: the entries must start exactly this
  // program, and nothing else, once for all the chosen files.
  const std::string a = dir / "a.nds", b = dir / "B C.NDS";
  for (const std::string& name : {std::string("my \"odd\" $HOME `x` back\\slash it's"),
                                  std::string("100% sure; really"), std::string("caf\xE9 bytes")}) {
    SCOPED_TRACE(name);
    const std::string folder = dir / name;
    MakeDir(folder);
    const std::string odd = folder + "/tool";
    ASSERT_EQ(rename(program.c_str(), odd.c_str()), 0);
    program = odd;
    ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
    RemoveFile(Args());
    RunCajaAction({a, b});
    EXPECT_EQ(Runs(), "run\n" + a + "\n" + b + "\n");
    RemoveFile(Args());
    RunProgram(ScriptFile(), {a, b});
    EXPECT_EQ(Runs(), "run\n" + a + "\n" + b + "\n");
    // What Nemo and Dolphin run: the Exec line's words as GLib splits them.
    const std::string nemo = KeyFile(NemoFile(), "Nemo Action", {"Exec"});
    const std::string shown = nemo.substr(nemo.find("\n  ") + 3);
    const std::string started = shown.substr(0, shown.find('\n'));
    EXPECT_EQ(shown, started + "\n  %F\n");
    char* real = realpath(started.c_str(), nullptr);
    EXPECT_EQ(std::string(real ? real : ""), program);
    free(real);
    EXPECT_EQ(KeyFile(DolphinFile(), "Desktop Action TrimWithKavrel", {"Exec"}), nemo);
  }
  EXPECT_TRUE(UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(Exists(Data("ndstolvane/trimwithkavrel-program")));
  EXPECT_THROW(RegisterShellVerb("nds", kVerb, "Trim this ROM", "/bin/a\nb"), ERegistryException);
}

TEST_F(ShellVerb, AnExtensionWithoutMimeTypeIsMatchedByName) {
  ASSERT_EQ(FileTypeOfExtension("zzq"), "");
  ASSERT_TRUE(RegisterShellVerb("zzq", kVerb, "Trim", program));
  EXPECT_EQ(FileTypeOfExtension("zzq"), "") << "no type is made up for it";
  EXPECT_TRUE(ShellVerbExists("zzq", kVerb));
  EXPECT_FALSE(ShellVerbExists("nds", kVerb));
  EXPECT_FALSE(Exists(Data("kio/servicemenus/ndstolvane-trimwithkavrel-zzq.desktop")))
      << "a service menu cannot filter by name";
  EXPECT_EQ(KeyFile(Data("nemo/actions/ndstolvane-trimwithkavrel-zzq.nemo_action"), "Nemo Action",
                    {"Extensions"}),
            "Extensions=zzq;\n");
  const std::string rom = dir / "GAME.ZZQ";
  WriteAll(rom, std::string(512, '\0'));
  RunResult caja = RunProgram("/usr/bin/caja-actions-run",
                              {"--id", "ndstolvane-trimwithkavrel-zzq", "--target", FileUri(rom)});
  EXPECT_EQ(Runs(), "run\n" + rom + "\n") << caja.out << caja.err;
  EXPECT_TRUE(UnregisterShellVerb("zzq", kVerb));
}

TEST_F(ShellVerb, NothingIsWrittenOverOrHalfWritten) {
  // Someone else's script of that name.
  MakePath(Data("nautilus/scripts"));
  WriteAll(ScriptFile(), "#!/bin/sh\necho mine\n");
  EXPECT_THROW(RegisterShellVerb("nds", kVerb, "Trim this ROM", program), ERegistryException);
  EXPECT_EQ(ReadAll(ScriptFile()), "#!/bin/sh\necho mine\n");
  EXPECT_FALSE(ShellVerbExists("nds", kVerb));
  EXPECT_FALSE(UnregisterShellVerb("nds", kVerb));
  EXPECT_EQ(ReadAll(ScriptFile()), "#!/bin/sh\necho mine\n");
  RemoveFile(ScriptFile());

  // A folder that cannot be made: the error names it, and what was written
  // before it goes again.
  MakePath(Data("file-manager"));
  WriteAll(Data("file-manager/actions"), "a file where a folder should be");
  try {
    RegisterShellVerb("nds", kVerb, "Trim this ROM", program);
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_NE(std::string(e.what()).find(Data("file-manager/actions")), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(ShellVerbExists("nds", kVerb));
  EXPECT_FALSE(Exists(DolphinFile()));

  // A registration killed part-way leaves whole entries and, at most, a
  // hidden temporary file that no file manager reads; unticking takes both.
  RemoveFile(Data("file-manager/actions"));
  ASSERT_TRUE(RegisterShellVerb("nds", kVerb, "Trim this ROM", program));
  const std::string leftover = Data("nemo/actions/.ndstolvane-trimwithkavrel-nds.nemo_action.tmp");
  WriteAll(leftover, "[Nemo Action]\nName=Trim");
  RemoveFile(NemoFile());
  EXPECT_TRUE(ShellVerbExists("nds", kVerb));
  EXPECT_TRUE(UnregisterShellVerb("nds", kVerb));
  EXPECT_FALSE(Exists(leftover));

  // Names that would leave their folders.
  EXPECT_THROW(RegisterShellVerb("../x", kVerb, "T", program), ERegistryException);
  EXPECT_THROW(RegisterShellVerb("nds", "a/b", "T", program), ERegistryException);
  EXPECT_FALSE(ShellVerbExists("nds", "../../x"));
  EXPECT_FALSE(UnregisterShellVerb("nds", ""));
}

TEST_F(ShellVerb, TheProgramsOwnEntry) {
  ASSERT_TRUE(SetContextMenuEntry(true));
  EXPECT_TRUE(ContextMenuEntryExists());
  EXPECT_NE(ReadAll(CajaFile()).find("Name=Trim this ROM"), std::string::npos);
  EXPECT_TRUE(SetContextMenuEntry(false));
  EXPECT_FALSE(ContextMenuEntryExists());
  EXPECT_FALSE(SetContextMenuEntry(false));
}

}  // namespace
