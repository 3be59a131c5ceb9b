// Trimming (or restoring) one file of a batch, by the settings and the
// batch's options, and filling in its report.
#pragma once

#include <string>

#include "jobs/BatchLedger.h"
#include "jobs/BatchOptions.h"
#include "jobs/TrimView.h"
#include "platform/FindFiles.h"

namespace batch {

TTrimResult TrimOne(const std::string& source, bool plainFile, platform::FileInFolder at,
                    int number, int count, TrimView& view, const BatchOptions& options,
                    BatchLedger& ledger, FileReport& report);

}  // namespace batch
