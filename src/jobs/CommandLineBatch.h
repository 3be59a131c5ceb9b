// The window's start-up batch: the files named on its command line.
#pragma once

#include <string>
#include <vector>

#include "jobs/TrimView.h"

// Every argument trimmed in place, then renamed with its save file when
// RenameROM is set. Errors end it.
void TrimCommandLine(const std::vector<std::string>& args, TrimView& view);
