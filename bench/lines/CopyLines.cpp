// Copies and clones: one big copy on tmpfs and on the build folder's disk,
// a durable copy onto an ext4 loop image, a card refreshed with the copies
// it holds, many copies where XFS and btrfs share blocks, and what the
// lossless check costs a copy.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lines/Lines.h"

namespace ndst_bench {

namespace {

// Whether the big image on tmpfs is there: the copy, sync and lossless lines
// read it.
const std::shared_ptr<bool> g_shmBigMade = std::make_shared<bool>(false);

// The big image and the copies' folder in root, made once per run: the
// image is only read.
void MakeBigRomOnce(const std::string& root, bool& made) {
  if (made) return;
  MakeRomImage(root + "/big.nds", kBigRomSize, kBigRomUsed, 0x09);
  if (mkdir((root + "/copy").c_str(), 0755) != 0) throw SysError("cannot create " + root + "/copy");
  made = true;
}

void CheckCopy(const std::string& source, const std::string& target, const std::string& who) {
  if (SizeOf(target) != kBigRomUsed)
    throw std::runtime_error(who + " wrote " + std::to_string(SizeOf(target)) + " bytes, not " +
                             std::to_string(kBigRomUsed));
  // The last block of the used part, in both files.
  std::string a(4096, '\0'), b(4096, '\0');
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC)),
      out(open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (pread(in.get(), &a[0], a.size(), kBigRomUsed - 4096) != 4096 ||
      pread(out.get(), &b[0], b.size(), kBigRomUsed - 4096) != 4096 || a != b)
    throw std::runtime_error(who + "'s copy differs from its source");
}

constexpr off_t kCloneRomSize = off_t{32} << 20;
constexpr uint32_t kCloneRomUsed = (24u << 20) + 1000;  // not a whole block: the end is cut
constexpr int kCloneRoms = 200;

struct CloneFolders {
  std::string sources, copies;
};

// How the sources of a clone line keep their fill.
struct CloneLayout {
  Fill fill;
  const char* label;
  const char* folder;  // of its sources, copies and master image
};

constexpr CloneLayout kCloneLayouts[] = {
    {Fill::kWritten, "sources written whole", "whole"},
    {Fill::kSparseTail, "fill a sparse tail", "sparse"},
};
constexpr size_t kCloneLayoutCount = sizeof kCloneLayouts / sizeof kCloneLayouts[0];

// One loop image of a file system, which all its clone lines share: made by
// the first line prepared, its outcome kept for the others.
struct CloneImage {
  bool prepared = false;
  std::string reason;  // why it cannot be had here, or nothing
  std::string error;   // why making it failed, or nothing
  CloneFolders folders[kCloneLayoutCount];
};

// A loop image of fs on tmpfs, mounted, with kCloneRoms images in the
// sources of each layout that share their blocks (one image written with
// its fill so, flushed, the others cloned from it, as a collection of
// copies on such a file system would). Why it cannot be had, or nothing.
std::string MakeCloneImage(const Setup& s, const std::string& fs, CloneImage& image) {
  std::string mount;
  const std::vector<std::string> options =
      fs == "xfs" ? std::vector<std::string>{"-q", "-f", "-m", "reflink=1"}
                  : std::vector<std::string>{"-q", "-f"};
  const std::string reason =
      MountLoopImage(s.shm, fs, options, " (scripts/install-deps bench installs it)", &mount);
  if (!reason.empty()) return reason;
  for (size_t l = 0; l < kCloneLayoutCount; ++l) {
    const CloneLayout& layout = kCloneLayouts[l];
    CloneFolders& folders = image.folders[l];
    folders.sources = mount + "/roms-" + layout.folder;
    folders.copies = mount + "/copies-" + layout.folder;
    const std::string master = mount + "/master-" + layout.folder + ".bin";
    MakeRomImage(master, kCloneRomSize, kCloneRomUsed, 0x09, layout.fill);
    if (mkdir(folders.sources.c_str(), 0755) != 0 || mkdir(folders.copies.c_str(), 0755) != 0)
      throw SysError("cannot create the folders in " + mount);
    Fd in(open(master.c_str(), O_RDONLY | O_CLOEXEC));
    char name[32];
    for (int i = 0; i < kCloneRoms; ++i) {
      std::snprintf(name, sizeof name, "/rom%03d.nds", i);
      Fd out(open((folders.sources + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (out.get() < 0 || ioctl(out.get(), FICLONE, in.get()) != 0)
        return fs + " here shares no blocks (" + std::strerror(errno) + ")";
    }
  }
  SyncFileSystem(mount);
  return std::string();
}

// The image, made once; then why it cannot be had, or nothing.
std::string PrepareCloneImage(const Setup& s, const std::string& fs, CloneImage& image) {
  if (!image.prepared) {
    image.prepared = true;
    try {
      image.reason = MakeCloneImage(s, fs, image);
    } catch (const std::runtime_error& e) {
      image.error = e.what();
    }
  }
  if (!image.error.empty()) throw std::runtime_error(image.error);
  return image.reason;
}

void ClearFolder(const std::string& dir) {
  RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
  SyncFileSystem(dir);
}

// Every copy there at the used size; the last block in use of one of them
// as in its source.
void CheckClones(const CloneFolders& folders, const std::string& who) {
  char name[32];
  for (int i = 0; i < kCloneRoms; ++i) {
    std::snprintf(name, sizeof name, "/rom%03d.nds", i);
    const off_t size = SizeOf(folders.copies + name);
    if (size != kCloneRomUsed)
      throw std::runtime_error(who + " left " + name + " at " + std::to_string(size) +
                               " bytes, not " + std::to_string(kCloneRomUsed));
  }
  std::string a(4096, '\0'), b(4096, '\0');
  Fd in(open((folders.sources + name).c_str(), O_RDONLY | O_CLOEXEC));
  Fd out(open((folders.copies + name).c_str(), O_RDONLY | O_CLOEXEC));
  if (pread(in.get(), &a[0], a.size(), kCloneRomUsed - 4096) != 4096 ||
      pread(out.get(), &b[0], b.size(), kCloneRomUsed - 4096) != 4096 || a != b)
    throw std::runtime_error(who + "'s copy of " + name + " differs from its source");
}

}  // namespace

// One big copy, on tmpfs and on the disk the build folder is on. On tmpfs a
// reservation buys nothing: ours is judged against the C copy that makes
// none; on a disk, where it keeps the copy in one piece, against the C copy
// that reserves.
void AddCopyLines(const Setup& s, std::vector<Workload>& lines) {
  for (const std::string& root : {s.shm, s.disk}) {
    const bool tmpfs = root == s.shm;
    const std::string source = root + "/big.nds", outDir = root + "/copy";
    const std::string target = outDir + "/big.nds";
    Workload w;
    w.label = "copy, 256 MiB (200 MiB used), " +
              (tmpfs ? std::string("tmpfs, ÷ ref_copy --no-reserve")
                     : "disk (" + FileSystemName(root) + "), ÷ ref_copy reserving");
    w.goal = tmpfs ? 1.0 : 1.05;
    auto made = tmpfs ? g_shmBigMade : std::make_shared<bool>(false);
    // Each side starts from no copy and nothing left to write back.
    auto clear = [=] {
      unlink(target.c_str());
      SyncFileSystem(outDir);
    };
    w.before = [=] {
      MakeBigRomOnce(root, *made);
      clear();
    };
    w.runFirst = [=] {
      const Run ours =
          Start({s.cli, "-q", "-m", "copy", "-d", outDir, "--no-rename", "--no-secure", source},
                s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      CheckCopy(source, target, "ndstolvane-cli");
      clear();
      return ours.ms;
    };
    // A batch of ours makes what it wrote durable before its summary: the
    // reference syncs too.
    w.runSecond = [=] {
      std::vector<std::string> args = {s.refCopy, "--sync", source, outDir};
      if (tmpfs) args.insert(args.begin() + 2, "--no-reserve");
      const Run ref = Start(args, s.out, s.err);
      Check(ref, "the reference", s);
      CheckCopy(source, target, "the reference");
      clear();
      return ref.ms;
    };
    lines.push_back(w);
  }
}

// What making a copy durable costs where there is a journal to write: the
// big copy onto an ext4 loop image, ours (durable before its summary) ÷ the
// plain reference (not durable), and what a sync at the end costs the
// reference, whose write-back begins only then.
void AddSyncLines(const Setup& s, std::vector<Workload>& lines) {
  auto mount = std::make_shared<std::string>();
  auto reason = std::make_shared<std::string>("the line above could not prepare it");
  const auto outDir = [=] { return *mount + "/copy"; };
  const std::string source = s.shm + "/big.nds";
  auto clear = [=] {
    unlink((outDir() + "/big.nds").c_str());
    SyncFileSystem(outDir());
  };
  auto runRef = [=](bool sync) {
    std::vector<std::string> args = {s.refCopy, source, outDir()};
    if (sync) args.insert(args.begin() + 1, "--sync");
    const Run ref = Start(args, s.out, s.err);
    Check(ref, "the reference", s);
    CheckCopy(source, outDir() + "/big.nds", "the reference");
    clear();
    return ref.ms;
  };
  Workload w;
  w.label = "copy, 256 MiB (200 MiB used), ext4 loop image: durable ÷ not";
  w.goal = 1.05;
  w.prepare = [=] {
    *reason = MountLoopImage(s.shm, "ext4", {"-q", "-F"}, "", mount.get());
    if (reason->empty() && mkdir(outDir().c_str(), 0755) != 0)
      throw SysError("cannot create " + outDir());
    return *reason;
  };
  w.before = [=] {
    MakeBigRomOnce(s.shm, *g_shmBigMade);
    clear();
  };
  w.runFirst = [=] {
    const Run ours =
        Start({s.cli, "-q", "-m", "copy", "-d", outDir(), "--no-rename", "--no-secure", source},
              s.out, s.err);
    Check(ours, "ndstolvane-cli", s);
    CheckCopy(source, outDir() + "/big.nds", "ndstolvane-cli");
    clear();
    return ours.ms;
  };
  w.runSecond = [=] { return runRef(false); };
  lines.push_back(w);

  Workload cost;
  cost.label = "  a sync at the end there: ref_copy --sync ÷ ref_copy";
  cost.firstName = "synced";
  cost.secondName = "plain";
  cost.prepare = [=] { return *reason; };
  cost.before = w.before;
  cost.runFirst = [=] { return runRef(true); };
  cost.runSecond = [=] { return runRef(false); };
  lines.push_back(cost);
}

// A card refreshed with the copies it holds already: nothing is written,
// and ours reads what the reference reads.
void AddRefreshLines(const Setup& s, std::vector<Workload>& lines) {
  const std::string roms = s.shm + "/refresh/roms", card = s.shm + "/refresh/card";
  auto made = std::make_shared<bool>(false);
  Workload w;
  w.label = "refresh, 20 × 16 MiB (12 MiB used) already on the card, tmpfs";
  w.goal = 1.3;
  w.before = [=] {
    if (*made) return;
    for (const std::string& dir : {s.shm + "/refresh", roms, card})
      if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
    char name[32];
    for (int i = 0; i < 20; ++i) {
      std::snprintf(name, sizeof name, "/rom%02d.nds", i);
      MakeRomImage(roms + name, off_t{16} << 20, 12u << 20, 0x07);
      Check(Start({s.refCopy, roms + name, card}, s.out, s.err), "the reference", s);
    }
    *made = true;
  };
  w.runFirst = [=] {
    const Run ours = Start(
        {s.cli, "-q", "-m", "copy", "-d", card, "--no-rename", "--no-secure", roms}, s.out, s.err);
    Check(ours, "ndstolvane-cli", s);
    ExpectInOutput(s, "20 of 20 ROM(s) trimmed.", "ndstolvane-cli");
    return ours.ms;
  };
  w.runSecond = [=] {
    const Run ref = Start({s.refCompare, roms, card}, s.out, s.err);
    Check(ref, "the reference", s);
    return ref.ms;
  };
  w.after = [=] {
    RemoveTree(s.shm + "/refresh");
    *made = false;
  };
  lines.push_back(w);
}

// Many copies where the file system shares blocks, on loop images, for
// each layout of the sources' fill: ours ÷ the C loop making each copy as
// safely as ours must (source locked, name looked at, the copy unnamed
// until complete: the floor of the safety rules there), and ÷ the plain C
// loop, which clones each file whole and cuts it.
void AddCloneLines(const Setup& s, std::vector<Workload>& lines) {
  for (const char* fs : {"xfs", "btrfs"}) {
    auto image = std::make_shared<CloneImage>();
    for (size_t l = 0; l < kCloneLayoutCount; ++l) {
      const CloneFolders* folders = &image->folders[l];
      auto clear = [=] { ClearFolder(folders->copies); };
      auto runOurs = [=] {
        const Run ours = Start({s.cli, "-q", "-m", "copy", "-d", folders->copies, "--no-rename",
                                "--no-secure", folders->sources},
                               s.out, s.err);
        Check(ours, "ndstolvane-cli", s);
        CheckClones(*folders, "ndstolvane-cli");
        clear();
        return ours.ms;
      };
      auto runRef = [=](bool safely) {
        std::vector<std::string> args = {s.refClone, folders->sources, folders->copies};
        if (safely) args.insert(args.begin() + 1, "--as-safely");
        const Run ref = Start(args, s.out, s.err);
        Check(ref, "the reference", s);
        CheckClones(*folders, "the reference");
        clear();
        return ref.ms;
      };
      for (const bool safely : {true, false}) {
        Workload w;
        w.label = safely ? std::string("clone ") + fs + ", 200 × 32 MiB, " +
                               kCloneLayouts[l].label + " ÷ ref_clone --as-safely"
                         : std::string("  the same ÷ ref_clone (each cloned whole, then cut)");
        w.goal = safely ? 1.05 : 0;
        w.secondName = safely ? "safely" : "plain";
        w.burst = 5;
        w.prepare = [=] { return PrepareCloneImage(s, fs, *image); };
        w.before = clear;
        w.runFirst = runOurs;
        w.runSecond = [=] { return runRef(safely); };
        lines.push_back(w);
      }
    }
  }
}

// What the lossless check costs: the same copy on tmpfs, its cut (56 MiB,
// all 0xFF) read first, ÷ without the check.
void AddLosslessLines(const Setup& s, std::vector<Workload>& lines) {
  const std::string source = s.shm + "/big.nds", outDir = s.shm + "/copy";
  const std::string target = outDir + "/big.nds";
  Workload w;
  w.label = "lossless check: the tmpfs copy with --lossless-only ÷ without";
  w.firstName = "checked";
  w.secondName = "plain";
  auto copy = [=](bool check) {
    unlink(target.c_str());
    std::vector<std::string> args = {s.cli, "-q",   "-m",          "copy",
                                     "-d",  outDir, "--no-rename", "--no-secure"};
    if (check) args.push_back("--lossless-only");
    args.push_back(source);
    const Run run = Start(args, s.out, s.err);
    Check(run, "ndstolvane-cli", s);
    CheckCopy(source, target, "ndstolvane-cli");
    unlink(target.c_str());
    return run.ms;
  };
  w.before = [=] { MakeBigRomOnce(s.shm, *g_shmBigMade); };
  w.runFirst = [=] { return copy(true); };
  w.runSecond = [=] { return copy(false); };
  lines.push_back(w);
}

}  // namespace ndst_bench
