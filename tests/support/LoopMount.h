// A file system of its own for one test, mounted in a folder: a loop image
// of XFS or btrfs (made with their mkfs), of exFAT (mkfs.exfat, mounted by
// exfat-fuse as a memory card is), or a tmpfs of a given size. Needs root,
// loop devices, FUSE for exFAT and the tools; where any is missing,
// Reason() says why and the test skips. Linux only.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

class LoopMount {
 public:
  // fs: "xfs" (with reflink), "btrfs", "exfat" or "tmpfs"; image and folder are made
  // in dir. tmpfs takes size as its limit; the others size for their image.
  LoopMount(const std::string& dir, const std::string& fs, long long size) {
    folder_ = dir + "/mnt-" + fs;
    if (geteuid() != 0) {
      reason_ = "mounting needs root";
      return;
    }
    mkdir(folder_.c_str(), 0755);
    if (fs == "tmpfs") {
      const std::string options = "size=" + std::to_string(size);
      if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        reason_ = "cannot mount a tmpfs here";
        return;
      }
      mounted_ = true;
      return;
    }
    if (access("/dev/loop-control", F_OK) != 0) {
      reason_ = "no loop devices";
      return;
    }
    const std::string image = dir + "/" + fs + ".img";
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ftruncate(fd, size) == 0;
    if (fd >= 0) close(fd);
    if (!made) {
      reason_ = "cannot make the image";
      return;
    }
    const std::vector<std::string> format =
        fs == "xfs"     ? std::vector<std::string>{"mkfs.xfs", "-q", "-f", "-m", "reflink=1", image}
        : fs == "exfat" ? std::vector<std::string>{"mkfs.exfat", image}
                        : std::vector<std::string>{"mkfs." + fs, "-q", "-f", image};
    if (Run(format) != 0) {
      reason_ = "mkfs." + fs + " is missing or failed (scripts/install-deps installs it)";
      return;
    }
    if (fs == "exfat" && access("/dev/fuse", R_OK | W_OK) != 0) {
      reason_ = "no FUSE here (/dev/fuse), which exfat-fuse needs";
      return;
    }
    std::vector<std::string> mountCommand = {"mount", "-o", "loop", image, folder_};
    if (fs == "exfat") mountCommand.insert(mountCommand.begin() + 3, {"-t", "exfat-fuse"});
    if (Run(mountCommand) != 0) {
      reason_ = fs == "exfat"
                    ? "mount -t exfat-fuse failed (exfat-fuse missing, or no loop devices)"
                    : "no loop devices (mount -o loop failed)";
      return;
    }
    mounted_ = true;
  }
  ~LoopMount() {
    // mount -o loop lets the loop device go with the mount.
    if (mounted_ && umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  // Empty when mounted.
  const std::string& Reason() const { return reason_; }
  const std::string& Folder() const { return folder_; }

 private:
  static int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execvp(args[0], args.data());
      _exit(127);
    }
    int status = -1;
    if (pid > 0) waitpid(pid, &status, 0);
    return status;
  }

  std::string folder_, reason_;
  bool mounted_ = false;
};
