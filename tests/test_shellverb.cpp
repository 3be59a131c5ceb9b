#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "core/ShellEntry.h"
#include "platform/Errors.h"
#include "platform/ShellVerb.h"
#include "support/RunProgram.h"
#include "support/TestDir.h"

using namespace platform;

namespace {

// The groups of a desktop file, each a map of its keys.
std::map<std::string, std::map<std::string, std::string>> KeyFile(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> groups;
  std::string group;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      groups[group];
    } else if (line.find('=') != std::string::npos && !group.empty()) {
      groups[group][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
  }
  return groups;
}

class ShellVerb : public ::testing::Test {
 protected:
  std::string Entry() const {
    return dir / "home/.local/share/applications/ndstolvane-trimwithkavrel.desktop";
  }
  std::string ServiceMenu() const {
    return dir / "home/.local/share/kio/servicemenus/ndstolvane-trimwithkavrel.desktop";
  }
  TestDir dir;
};

TEST_F(ShellVerb, RegisterExistsUnregisterCycle) {
  ASSERT_EQ(FileTypeOfExtension("nds"), "application/x-nintendo-ds-rom");
  EXPECT_FALSE(ShellVerbExists("nds", "TrimWithKavrel"));
  EXPECT_FALSE(UnregisterShellVerb("nds", "TrimWithKavrel"));

  ASSERT_TRUE(RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", "/bin/true"));
  EXPECT_TRUE(ShellVerbExists("nds", "TrimWithKavrel"));
  const std::string entry = ReadAll(Entry());
  EXPECT_NE(entry.find("\nName=Trim this ROM\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=\"/bin/true\" %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-nintendo-ds-rom;\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(ServiceMenu().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "KDE reads only executable service menus";
  // What KDE asks of a service menu: a service for the type, naming its
  // actions, each with a name and a command.
  const auto menu = KeyFile(ReadAll(ServiceMenu()));
  const auto& head = menu.at("Desktop Entry");
  EXPECT_EQ(head.at("Type"), "Service");
  EXPECT_EQ(head.at("MimeType"), "application/x-nintendo-ds-rom;");
  EXPECT_EQ(head.at("Actions"), "TrimWithKavrel;");
  EXPECT_EQ(head.at("X-KDE-ServiceTypes"), "KonqPopupMenu/Plugin");
  const auto& action = menu.at("Desktop Action TrimWithKavrel");
  EXPECT_EQ(action.at("Name"), "Trim this ROM");
  EXPECT_EQ(action.at("Exec"), "\"/bin/true\" %F");

  RunResult valid = RunProgram("/usr/bin/desktop-file-validate", {Entry()});
  EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
  // gio lists the registered applications of a type that has a default one:
  // give it an emulator as the user's default.
  MakeDir(dir / "home/.config");
  WriteAll(dir / "home/.local/share/applications/emulator.desktop",
           "[Desktop Entry]\nType=Application\nName=Emulator\nExec=/bin/true %f\n"
           "MimeType=application/x-nintendo-ds-rom;\n");
  WriteAll(dir / "home/.config/mimeapps.list",
           "[Default Applications]\napplication/x-nintendo-ds-rom=emulator.desktop\n");
  RunResult gio = RunProgram("/usr/bin/gio", {"mime", "application/x-nintendo-ds-rom"});
  EXPECT_NE(gio.out.find("ndstolvane-trimwithkavrel.desktop"), std::string::npos)
      << gio.out << gio.err;

  // Registering again rewrites the one entry with the latest program.
  ASSERT_TRUE(RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", "/usr/bin/other"));
  EXPECT_NE(ReadAll(Entry()).find("Exec=\"/usr/bin/other\" %F"), std::string::npos);

  EXPECT_TRUE(UnregisterShellVerb("nds", "TrimWithKavrel"));
  EXPECT_FALSE(ShellVerbExists("nds", "TrimWithKavrel"));
  EXPECT_FALSE(Exists(Entry()));
  EXPECT_FALSE(Exists(ServiceMenu()));
  EXPECT_FALSE(UnregisterShellVerb("nds", "TrimWithKavrel"));
}

TEST_F(ShellVerb, AWeirdProgramPathStillStartsTheProgramWithAllTheFiles) {
  // Spaces, quotes, $, %, a backquote and a backslash in the folder name, or
  // a name that is no UTF-8: the entry must start exactly this program, and
  // nothing else, once for all the chosen files.
  for (const std::string& name :
       {std::string("my \"odd\" $HOME %f `x` back\\slash"), std::string("caf\xE9 bytes")}) {
    SCOPED_TRACE(name);
    const std::string folder = dir / name;
    MakeDir(folder);
    const std::string program = folder + "/tool";
    RemoveFile(dir / "args.txt");
    WriteAll(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir / "args.txt") + "\"\n");
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", program));
    RunResult valid = RunProgram("/usr/bin/desktop-file-validate", {Entry()});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;

    const std::string a = dir / "a game.nds", b = dir / "b.nds";
    WriteAll(a, "x");
    WriteAll(b, "x");
    RunResult launch = RunProgram("/usr/bin/gio", {"launch", Entry(), a, b});
    ASSERT_EQ(launch.exitCode, 0) << launch.err;
    for (int i = 0; i < 100 && ReadAll(dir / "args.txt").size() < a.size() + b.size() + 2; ++i)
      usleep(20000);
    EXPECT_EQ(ReadAll(dir / "args.txt"), a + "\n" + b + "\n");
  }

  EXPECT_THROW(RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", "/bin/a\nb"),
               ERegistryException);
  EXPECT_TRUE(UnregisterShellVerb("nds", "TrimWithKavrel"));
  EXPECT_FALSE(Exists(dir / "home/.local/share/ndstolvane/trimwithkavrel-program"));
}

TEST_F(ShellVerb, AnExtensionWithoutTypeGetsOurOwn) {
  ASSERT_EQ(FileTypeOfExtension("zzq"), "");
  EXPECT_FALSE(ShellVerbExists("zzq", "TrimWithKavrel"));
  ASSERT_TRUE(RegisterShellVerb("zzq", "TrimWithKavrel", "Trim", "/bin/true"));
  EXPECT_EQ(FileTypeOfExtension("zzq"), "application/x-zzqfile");
  EXPECT_TRUE(ShellVerbExists("zzq", "TrimWithKavrel"));
  // The verb belongs to that type: the .nds type does not have it.
  EXPECT_FALSE(ShellVerbExists("nds", "TrimWithKavrel"));
}

TEST_F(ShellVerb, NamesThatCannotBeFileNamesAreRefused) {
  EXPECT_THROW(RegisterShellVerb("../x", "TrimWithKavrel", "T", "/bin/true"), ERegistryException);
  EXPECT_THROW(RegisterShellVerb("nds", "a/b", "T", "/bin/true"), ERegistryException);
  EXPECT_FALSE(ShellVerbExists("nds", "../../x"));
  EXPECT_FALSE(UnregisterShellVerb("nds", ""));
}

TEST_F(ShellVerb, ARefusedWriteRaisesTheRegistryError) {
  WriteAll(dir / "blocker", "a file where the data folder should be");
  setenv("XDG_DATA_HOME", (dir / "blocker").c_str(), 1);
  try {
    RegisterShellVerb("nds", "TrimWithKavrel", "Trim this ROM", "/bin/true");
    FAIL() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos) << e.what();
  }
}

TEST_F(ShellVerb, TheProgramsOwnEntry) {
  ASSERT_TRUE(SetContextMenuEntry(true));
  EXPECT_TRUE(ContextMenuEntryExists());
  EXPECT_NE(ReadAll(Entry()).find("Name=Trim this ROM"), std::string::npos);
  EXPECT_TRUE(SetContextMenuEntry(false));
  EXPECT_FALSE(ContextMenuEntryExists());
  EXPECT_FALSE(SetContextMenuEntry(false));
}

}  // namespace
