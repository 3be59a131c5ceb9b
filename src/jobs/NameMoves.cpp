#include "jobs/NameMoves.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace batch {

const char kMoveRecordName[] = ".ndstolvane-renames";

namespace {

const char kMagic[] = "NDS Tolvane renames 1\n";
#ifdef _WIN32
const char kDelimiters[] = "\\/";
#else
const char kDelimiters[] = "/";
#endif
const char kEnd[] = "end\n";
constexpr size_t kMostRecord = 64 * 1024;

std::string RecordPath(const std::string& folder) {
  return folder + kMoveRecordName;
}

// The moves as the record holds them: paths below the folder, each ended
// by a NUL byte (no name holds one), behind the magic line; the end line
// says that the record was written whole.
std::string RecordText(const std::string& folder, const std::vector<NameMove>& moves) {
  std::string text = kMagic;
  for (const NameMove& m : moves) {
    for (const std::string* path : {&m.from, &m.to}) {
      text += path->substr(folder.size());
      text += '\0';
    }
  }
  return text + kEnd;
}

// A name a record may hold: a ROM's or a save's, in the folder or in a
// folder right below it (saves/), as the runs write them. Anything else
// (another folder, "..", another kind of file) was not written by a run.
bool RecordedName(const std::string& relative) {
  const size_t slash = relative.find_last_of(kDelimiters);
  const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
  if (slash != std::string::npos) {
    const std::string below = relative.substr(0, slash);
    if (below.empty() || below == "." || below == ".." ||
        below.find_first_of(kDelimiters) != std::string::npos)
      return false;
  }
  return platform::MatchesMask(name, "*.nds") || platform::MatchesMask(name, "*.sav");
}

// A record cut short was being written when its run was stopped: nothing
// had been moved yet. One that is whole but names what no run writes, or
// is no record of ours at all, is foreign.
enum class Record { kWhole, kCutShort, kForeign };

Record ParseRecord(const std::string& text, const std::string& folder,
                   std::vector<NameMove>* moves) {
  const std::string magic = kMagic, end = kEnd;
  if (text.compare(0, std::min(text.size(), magic.size()), magic, 0,
                   std::min(text.size(), magic.size())) != 0)
    return Record::kForeign;
  if (text.size() < magic.size() + end.size() ||
      text.compare(text.size() - end.size(), end.size(), end) != 0)
    return Record::kCutShort;
  std::vector<std::string> fields;
  size_t at = magic.size();
  const size_t stop = text.size() - end.size();
  while (at < stop) {
    const size_t nul = text.find('\0', at);
    if (nul == std::string::npos || nul >= stop) return Record::kForeign;
    const std::string relative = text.substr(at, nul - at);
    if (!RecordedName(relative)) return Record::kForeign;
    fields.push_back(folder + relative);
    at = nul + 1;
  }
  if (fields.empty() || fields.size() % 2 != 0) return Record::kForeign;
  for (size_t i = 0; i < fields.size(); i += 2) moves->push_back({fields[i], fields[i + 1]});
  return Record::kWhole;
}

// Whether the name is there: by its exact spelling where the folder would
// find the other case too.
bool There(const std::string& path, bool exactCase) {
  if (exactCase) return platform::HoldsExactName(ExtractFilePath(path), ExtractFileName(path));
  return !platform::NothingAt(path);
}

// Where a killed change of letter case left the file: its hidden name in
// between.
std::string RenamingSiblingOf(const std::string& from) {
  const std::string lead = ExtractFileName(platform::RenamingSibling(from, 0));
  const std::string prefix = lead.substr(0, lead.rfind('-') + 1);
  for (const platform::FoundEntry e : platform::FindEntries(ExtractFilePath(from), "*"))
    if (!e.isDirectory && e.name.compare(0, prefix.size(), prefix) == 0)
      return ExtractFilePath(from) + std::string(e.name);
  return std::string();
}

}  // namespace

bool CaseOnly(const std::string& from, const std::string& to) {
  const std::string a = ExtractFileName(from), b = ExtractFileName(to);
  return a != b && ExtractFilePath(from) == ExtractFilePath(to) &&
         platform::FoldCase(a) == platform::FoldCase(b);
}

bool MoveName(const std::string& from, const std::string& to, bool ignoresCase) {
  if (!CaseOnly(from, to)) return platform::RenameNoReplace(from, to);
  if (!ignoresCase) {
    if (platform::RenameNoReplace(from, to)) return true;
    if (!platform::IsSameFile(from, to)) return false;
  } else if (platform::RenameLetterCase(from, to)) {
    return true;
  } else if (platform::LastSystemError() != 0) {
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string between = platform::RenamingSibling(from, attempt);
    if (!platform::RenameNoReplace(from, between)) {
      if (platform::KindOf(between) != platform::EntryKind::kNone) continue;
      return false;
    }
    if (platform::RenameNoReplace(between, to)) return true;
    const int reason = platform::LastSystemError();
    platform::RenameNoReplace(between, from);
    platform::SetLastSystemError(reason);
    return false;
  }
  return false;
}

int MoveTogether(const std::string& folder, const std::vector<NameMove>& moves, bool ignoresCase,
                 bool* undone) {
  *undone = true;
  // One move is made in one step, but for a change of letter case through
  // a hidden name, which a kill could leave hidden.
  if (moves.size() == 1 && !(ignoresCase && CaseOnly(moves[0].from, moves[0].to)))
    return MoveName(moves[0].from, moves[0].to, ignoresCase) ? -1 : 0;
  // Held, locked, while the moves are made: another run that comes to the
  // folder meanwhile leaves it alone.
  std::unique_ptr<platform::TFileStream> record;
  try {
    // A new record: one already there (a link too) is another run's, or
    // moves a run could not finish, and stays as it is.
    record =
        std::make_unique<platform::TFileStream>(RecordPath(folder), platform::OpenMode::kCreateNew);
    const std::string text = RecordText(folder, moves);
    record->WriteBuffer(text.data(), text.size());
  } catch (const std::exception&) {
    return -2;
  }
  int failed = -1;
  for (size_t k = 0; k < moves.size() && failed < 0; ++k) {
    if (MoveName(moves[k].from, moves[k].to, ignoresCase)) continue;
    failed = static_cast<int>(k);
    const int reason = platform::LastSystemError();
    for (size_t j = k; j-- > 0;)
      if (!MoveName(moves[j].to, moves[j].from, ignoresCase)) *undone = false;
    platform::SetLastSystemError(reason);
  }
  // All made or all taken back: nothing left to finish. Where one could not
  // be taken back, the record stays for the next run.
  if (*undone) {
    try {
      record->SetSize(0);
    } catch (const std::exception&) {
    }
    record.reset();
    platform::EraseFile(RecordPath(folder));
  }
  return failed;
}

std::vector<std::string> FinishInterruptedMoves(const std::string& folder, bool ignoresCase,
                                                bool dryRun, std::string* left) {
  std::vector<std::string> done;
  const std::string path = RecordPath(folder);
  if (platform::NothingAt(path)) return done;
  std::vector<NameMove> moves;
  {
    // A run that holds it is making its moves now. Opened as found, not
    // followed: a link at its name is no record of ours.
    std::unique_ptr<platform::TFileStream> record;
    std::string text;
    try {
      record = std::make_unique<platform::TFileStream>(
          path, dryRun ? platform::OpenMode::kPeek : platform::OpenMode::kOpenReadWriteDenyWrite,
          false, platform::FileInFolder{nullptr, nullptr, true});
      if (record->Size() > static_cast<int64_t>(kMostRecord)) return done;
      text.resize(static_cast<size_t>(record->Size()));
      text.resize(record->Read(&text[0], text.size()));
    } catch (const std::exception&) {
      return done;
    }
    const Record parsed = ParseRecord(text, folder, &moves);
    if (parsed == Record::kForeign) {
      if (left) *left = "its record names files that no run of ours renames";
      return {};
    }
    if (parsed == Record::kCutShort) moves.clear();
    std::vector<size_t> made;
    for (size_t k = 0; k < moves.size(); ++k) {
      const NameMove& m = moves[k];
      const bool exact = ignoresCase && CaseOnly(m.from, m.to);
      const bool fromThere = There(m.from, exact), toThere = There(m.to, exact);
      std::string from = m.from;
      if (!fromThere && !toThere) from = RenamingSiblingOf(m.from);
      if (!toThere && (fromThere || !from.empty())) {
        if (!dryRun && !MoveName(from, m.to, ignoresCase)) {
          // All or none, as the run that began them meant it; the record
          // stays for a run that can.
          const int reason = platform::LastSystemError();
          for (size_t j = made.size(); j-- > 0;)
            MoveName(moves[made[j]].to, moves[made[j]].from, ignoresCase);
          if (left)
            *left = "\"" + m.from + "\" could not take the name \"" + m.to +
                    "\": " + platform::SysErrorMessage(reason);
          return {};
        }
        made.push_back(k);
        done.push_back("\"" + m.from + "\" -> \"" + m.to + "\"");
      } else if (fromThere) {
        // Both names are there: which is the file is not for us to guess.
        if (left) *left = "both \"" + m.from + "\" and \"" + m.to + "\" are there";
        return {};
      }
    }
    if (dryRun) return done;
    try {
      record->SetSize(0);
    } catch (const std::exception&) {
    }
  }
  platform::EraseFile(path);
  return done;
}

}  // namespace batch
