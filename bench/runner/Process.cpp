// Stopping, descriptors, and the programs the bench runs.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runner/Runner.h"

extern char** environ;

namespace ndst_bench {

// --- stopping ---------------------------------------------------------------

volatile sig_atomic_t g_signal = 0;

namespace {

void OnSignal(int sig) {
  g_signal = sig;
}

}  // namespace

void CheckStop() {
  if (g_signal) throw Interrupted{};
}

std::runtime_error SysError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Without SA_RESTART, so that a blocking wait returns and the run can stop.
void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

void Fd::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// --- running ------------------------------------------------------------------

std::vector<std::string> g_environment;

// The settings of the user running this stay out of it: an empty
// configuration folder, and English output to check the summaries against.
void MakeEnvironment(const std::string& configHome) {
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (key == "XDG_CONFIG_HOME" || key == "LC_ALL" || key == "LANGUAGE" || key == "LANG") continue;
    g_environment.push_back(entry);
  }
  g_environment.push_back("XDG_CONFIG_HOME=" + configHome);
  g_environment.push_back("LC_ALL=C.UTF-8");
  g_environment.push_back("LANG=C.UTF-8");
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Started by fork, which costs both sides of a line alike (the runner stays
// small). The child's peak RSS as wait4 gives it would include the runner's
// size: Measure takes that figure.
Run Start(const std::vector<std::string>& argv, const std::string& outPath,
          const std::string& errPath, bool withTerminal) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : g_environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  Fd in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd out(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (in.get() < 0 || out.get() < 0) throw SysError("cannot open " + outPath);
  int master = -1, slave = -1;
  int errFd = -1;
  if (withTerminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw SysError("openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    errFd = slave;
  } else {
    errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errFd < 0) throw SysError("cannot open " + errPath);
  }
  Fd masterGuard(master), errGuard(errFd);

  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in.get(), 0);
    dup2(out.get(), 1);
    dup2(errFd, 2);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  if (pid < 0) throw SysError("fork");
  if (withTerminal) {
    errGuard.reset();  // the child holds the only slave now: EIO once it ends
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) {
        if (g_signal) kill(pid, SIGKILL);
        continue;
      }
      break;
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) != pid) {
    if (errno != EINTR) throw SysError("wait4");
    if (g_signal) kill(pid, SIGKILL);
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  CheckStop();
  Run run;
  run.ms = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
  run.status = status;
  return run;
}

Run Measure(const std::string& helper, const std::string& report,
            const std::vector<std::string>& argv, const std::string& outPath,
            const std::string& errPath) {
  unlink(report.c_str());
  std::vector<std::string> args = {helper, report};
  args.insert(args.end(), argv.begin(), argv.end());
  const Run run = Start(args, outPath, errPath);
  if (run.status != 0)
    throw std::runtime_error("ndst_measure ended with " + Describe(run.status) + ": " +
                             Tail(errPath, 300));
  Run measured;
  if (std::sscanf(Tail(report, 256).c_str(), "%d %ld %lf", &measured.status, &measured.peakKiB,
                  &measured.ms) != 3)
    throw std::runtime_error("ndst_measure wrote no figures to " + report);
  return measured;
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) != pid) {
    if (errno != EINTR) throw SysError("waitpid");
    if (g_signal) kill(pid, SIGKILL);
  }
  CheckStop();
  return status;
}

int RunTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) throw SysError("fork");
  return WaitForChild(pid);
}

bool ToolInstalled(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
    if (access((dir + name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string Executable(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0)
    throw std::runtime_error(path + " is missing: build first (make build)");
  return path;
}

// --- checking what a program did ------------------------------------------------

void Check(const Run& run, const std::string& who, const Setup& s) {
  if (run.status == 0) return;
  std::string why = who + " ended with " + Describe(run.status);
  std::string err = Tail(s.err, 300);
  std::replace(err.begin(), err.end(), '\n', ' ');
  while (!err.empty() && err.back() == ' ') err.pop_back();
  if (!err.empty()) why += ": " + err;
  throw std::runtime_error(why);
}

void ExpectInOutput(const Setup& s, const std::string& text, const std::string& who) {
  if (Tail(s.out).find(text) == std::string::npos)
    throw std::runtime_error(who + " printed no \"" + text + "\" at its end");
}

}  // namespace ndst_bench
