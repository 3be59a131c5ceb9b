// Runs a program with arguments (no shell) and captures what it prints.
#pragma once

#include <string>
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

// A program path as the tests name it: absolute, or relative to the folder
// of the running test program.
std::string ProgramBesideTests(const std::string& program);
// The user's application-data folder (Windows only).
std::string AppDataFolderForTests();
// Whether tests may write the user's own settings folder: on POSIX always
// (HOME points into the test folder); on Windows only in a throwaway Wine
// prefix, or when NDST_TESTS_MAY_USE_APPDATA is set.
bool MayTouchUserSettings();
