// What both batches show through the view: the gauge at the start, each
// file's status line and result, and the summary beside a full gauge at the
// end.
#pragma once

#include <string>

#include "jobs/TrimView.h"

namespace batch {

// StatusFormat filled in for one file.
std::string StatusLine(int number, int count, const std::string& title);

void StartBatch(int count, TrimView& view);
// Shows and traces one file's result and steps the gauge; an error that did
// not end the batch shows as a failure.
void FinishFile(const FileReport& report, TrimView& view, int& success);
void EndBatch(int success, int count, TrimView& view);

}  // namespace batch
