#include "support/RunProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/TestDir.h"

std::string ProgramBesideTests(const std::string& program) {
  return program;
}

std::string AppDataFolderForTests() {
  return std::string();
}

bool MayTouchUserSettings() {
  return true;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
  return RunProgramAs(-1, program, args);
}

RunResult RunProgramAs(int user, const std::string& program, const std::vector<std::string>& args) {
  RunResult result;
  char outName[] = "/tmp/ndstolvane-out-XXXXXX";
  char errName[] = "/tmp/ndstolvane-err-XXXXXX";
  int outFd = mkstemp(outName);
  int errFd = mkstemp(errName);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // The group goes first, because setgid would fail once setuid has given up root.
    if (user >= 0 && (setgid(user) != 0 || setuid(user) != 0)) _exit(77);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that fork
    // copied from the parent.
    _exit(127);
  }
  // A program that hangs fails its test instead of stalling the run.
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    // 12000 sleeps of 10 ms make about 120 seconds. The second waitpid collects the killed child
    // and fills status, which then yields exit code -1.
    if (waited == 12000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(10000);
  }
  close(outFd);
  close(errFd);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(outName);
  result.err = ReadAll(errName);
  unlink(outName);
  unlink(errName);
  return result;
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::string& folder)
    : outName_(folder + "/program.out"), errName_(folder + "/program.err") {
  const int outFd = open(outName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int errFd = open(errName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  pid_ = pid;
  close(outFd);
  close(errFd);
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0 && !ended_) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
}

bool BackgroundProgram::Started() const {
  return pid_ > 0;
}

std::string BackgroundProgram::Out() const {
  return ReadAll(outName_);
}

std::string BackgroundProgram::Err() const {
  return ReadAll(errName_);
}

void BackgroundProgram::Signal(int signal) {
  if (pid_ > 0 && !ended_) kill(static_cast<pid_t>(pid_), signal);
}

int BackgroundProgram::Wait(int timeoutMs) {
  if (ended_ || pid_ <= 0) return exitCode_;
  int status = 0;
  for (int waited = 0; waitpid(static_cast<pid_t>(pid_), &status, WNOHANG) == 0; waited += 10) {
    if (waited >= timeoutMs) {
      kill(static_cast<pid_t>(pid_), SIGKILL);
      waitpid(static_cast<pid_t>(pid_), &status, 0);
      ended_ = true;
      return exitCode_ = -1;
    }
    usleep(10000);
  }
  ended_ = true;
  return exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
