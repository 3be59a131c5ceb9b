// Trimming (or restoring) one file of a batch, by the settings and the
// batch's options, and filling in its report.
#pragma once

#include <string>

#include "core/DropList.h"
#include "jobs/BatchRun.h"
#include "jobs/TrimView.h"

namespace batch {

// The entry, the run's file number run.number; report.source is its path.
TTrimResult TrimOne(const TDropList::Entry& entry, BatchRun& run, FileReport& report);

}  // namespace batch
