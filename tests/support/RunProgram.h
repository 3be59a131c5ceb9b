// Runs a program with arguments (no shell) and captures what it prints.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);
#ifndef _WIN32
// The same as another user (setuid), for what root's rights would hide;
// exit code 77 when the rights cannot be dropped.
RunResult RunProgramAs(int user, const std::string& program, const std::vector<std::string>& args);
#endif

// A program that runs beside the test (no shell), its output going to two
// files in folder that the test reads while it runs. Killed, if it still
// runs, when this goes.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::string& folder);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Started() const;
  // What it printed so far (CR LF as LF).
  std::string Out() const;
  std::string Err() const;
  // Waits up to timeoutMs until its standard output holds text count times.
  bool WaitForOut(const std::string& text, int count = 1, int timeoutMs = 20000) const;
#ifndef _WIN32
  void Signal(int signal);
#endif
  // Waits up to timeoutMs for it to end: its exit code; -1 when it did not
  // end (it is then killed) or a signal ended it.
  int Wait(int timeoutMs = 20000);

 private:
  std::string outName_, errName_;
  void* process_ = nullptr;  // Windows: the process handle
  long pid_ = -1;
  int exitCode_ = -1;
  bool ended_ = false;
};

inline bool BackgroundProgram::WaitForOut(const std::string& text, int count, int timeoutMs) const {
  for (int waited = 0;; waited += 20) {
    const std::string out = Out();
    int found = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++found;
    if (found >= count) return true;
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A program path as the tests name it: absolute, or relative to the folder
// of the running test program.
std::string ProgramBesideTests(const std::string& program);
// The user's application-data folder (Windows only).
std::string AppDataFolderForTests();
// Whether tests may write the user's own settings folder: on POSIX always
// (HOME points into the test folder); on Windows only in a throwaway Wine
// prefix, or when NDST_TESTS_MAY_USE_APPDATA is set.
bool MayTouchUserSettings();
