// The families of lines of ndst_compare. Each Add function appends the lines
// that one --only name runs (compare.cpp lists them in the report's order
// under their names); a line is a Workload of runner/Runner.h.
#pragma once

#include <vector>

#include "runner/Runner.h"

namespace ndst_bench {

using AddLines = void (*)(const Setup&, std::vector<Workload>&);

// StartupLines.cpp
void AddStartupLines(const Setup& s, std::vector<Workload>& lines);
// TrimLines.cpp
void AddInPlaceLines(const Setup& s, std::vector<Workload>& lines);
void AddDryRunLines(const Setup& s, std::vector<Workload>& lines);
void AddProgressLines(const Setup& s, std::vector<Workload>& lines);
// CopyLines.cpp
void AddCopyLines(const Setup& s, std::vector<Workload>& lines);
void AddSyncLines(const Setup& s, std::vector<Workload>& lines);
void AddRefreshLines(const Setup& s, std::vector<Workload>& lines);
void AddCloneLines(const Setup& s, std::vector<Workload>& lines);
void AddLosslessLines(const Setup& s, std::vector<Workload>& lines);
// ChecksumLines.cpp
void AddChecksumLines(const Setup& s, std::vector<Workload>& lines);
// MemoryLines.cpp
void AddMemoryLines(const Setup& s, std::vector<Workload>& lines);
// WindowLines.cpp
void AddWindowLines(const Setup& s, std::vector<Workload>& lines);

}  // namespace ndst_bench
