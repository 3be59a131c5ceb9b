// The window's start-up: process start to its window mapped under Xvfb, ÷ a
// minimal Qt 6 window. With the settings file there, as at every start but
// the first; and at the first start, which writes the file. The settings
// live on the disk, where writing them costs what it costs users.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "WindowStartup.h"
#include "lines/Lines.h"

namespace ndst_bench {

void AddWindowLines(const Setup& s, std::vector<Workload>& lines) {
  const std::string build = s.cli.substr(0, s.cli.rfind('/'));
  const std::string window = build + "/ndstolvane", ref = build + "/bench/ndst_ref_window";
  const std::string config = s.disk + "/window-config";
  auto x = std::make_shared<std::unique_ptr<WindowStartup>>();
  auto environment = [](const std::string& configHome) {
    std::vector<std::string> env;
    for (const std::string& e : g_environment) {
      const std::string key = e.substr(0, e.find('='));
      if (key != "XDG_CONFIG_HOME" && key != "DISPLAY" && key != "WAYLAND_DISPLAY" &&
          key != "QT_QPA_PLATFORM")
        env.push_back(e);
    }
    env.push_back("XDG_CONFIG_HOME=" + configHome);
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
  };
  for (const bool first : {false, true}) {
    Workload w;
    w.label = first ? "window start-up, first start (writes the settings file)"
                    : "window start-up to mapped (settings file there), Xvfb";
    w.goal = first ? 0 : 1.15;
    w.before = [=] {
      if (access(window.c_str(), X_OK) != 0 || access(ref.c_str(), X_OK) != 0)
        throw std::runtime_error("no window program: build with Qt 6");
      if (!*x) {
        *x = std::make_unique<WindowStartup>();
        mkdir(config.c_str(), 0755);
        mkdir((config + "/NDS Kavrel").c_str(), 0755);
        WriteFile(config + "/NDS Kavrel/NDSTolvane.ini",
                  "[Options]\r\nSecureTrim=1\r\nMode=0\r\nIncludeSubDirs=1\r\n");
      }
    };
    w.runFirst = [=] {
      const std::string fresh = s.disk + "/window-first";
      RemoveTree(fresh);
      mkdir(fresh.c_str(), 0755);
      SyncFileSystem(s.disk);
      const double ours = (*x)->TimeToMap({window}, environment(first ? fresh : config));
      RemoveTree(fresh);
      SyncFileSystem(s.disk);
      return ours;
    };
    w.runSecond = [=] { return (*x)->TimeToMap({ref}, environment(config)); };
    lines.push_back(w);
  }
}

}  // namespace ndst_bench
