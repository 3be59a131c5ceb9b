// What one batch has written and renamed so far, and the path keys it
// compares names by.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/DropList.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"

namespace batch {

constexpr char kSaveExt[] = ".sav";
constexpr char kRomExt[] = ".nds";

// Paths compared as the file system compares names: absolute, with "." and
// ".." folded and delimiters single, so that "roms/a.nds" and
// "./roms/../roms/a.nds" in one drop are one name; on Windows without
// regard to letter case (the ledger folds it where a folder ignores it).
// A relative path is taken from base (a folder with its delimiter) where
// one is given, else from the current folder.
std::string PathKey(const std::string& path, const std::string& base = std::string());

// What one batch has written and renamed so far, so that it never writes
// over its own sources or its own copies, and so that a dry run predicts
// what the real run would do with the names it takes on the way.
class BatchLedger {
 public:
  BatchLedger(const TDropList& sources, bool dryRun);

  bool DryRun() const { return dryRun_; }

  // Why a copy of a source (sourceId: the open source's identity) must not be
  // written to target; empty when it may. Raises EFCreateError for a target
  // that is the source itself. place: TargetPlace(target); seen tells what
  // is at the name, where the ledger had to look.
  std::string CopyRefusal(const platform::FileId& sourceId, const std::string& target,
                          platform::FileInFolder place, platform::NameUse& seen);

  // The name under which the batch met this file before, where it did:
  // among the files the user named (named: source is one of them too, and
  // is remembered), since a search finds each name once. Empty when none.
  std::string SameFileAs(const platform::FileId& id, const std::string& source, bool named);
  // The name a ROM had before this batch renamed it away from source;
  // empty when the batch renamed nothing from there.
  std::string RenamedAwayFrom(const std::string& source) const;

  // The target's name in its folder, held open while copies go there one
  // after the other, so that the system need not walk the whole path for
  // each look, new file and name. Valid until the next call.
  platform::FileInFolder TargetPlace(const std::string& target);

  void CopyWritten(const std::string& source, const std::string& target, bool written = true);

  // Whether a rename to path finds the name taken, counting the renames a
  // dry run has only planned.
  bool NameTaken(const std::string& path) const;

  // Whether the folder is known to compare names without regard to letter
  // case, asked of each folder once.
  bool IgnoresCase(const std::string& folder) const {
    return CaseOf(folder) == platform::NameCase::kIgnored;
  }
  // How the folder compares names; the batch's record of names compares
  // them so, and where the folder cannot tell, as if it ignored case: two
  // names that might be one are never both given.
  platform::NameCase CaseOf(const std::string& folder) const;

  void Renamed(const std::string& from, const std::string& to, bool isRom);

  // The places a ROM's save files are kept: beside it, and the "saves"
  // folder beside it that the DS launchers keep them in.
  struct SavePlace {
    std::string folder;  // with its trailing delimiter; empty for the current folder
    // Its base name with ".sav", found without regard to letter case; the
    // exact spelling wins where it exists.
    std::vector<std::string> saves;
    int error = 0;  // why the folder could not be searched, 0 when it could
  };
  std::vector<SavePlace> SavePlacesOf(const std::string& rom);
  // The other ROMs beside rom that claim the same save files: names that
  // differ from its own in letter case only, where the file system tells
  // them apart ("a.nds" and "a.NDS" both have "a.sav").
  std::vector<std::string> RomsSharingSaves(const std::string& rom);

  // The folder relative paths are keys below: the current one, asked once.
  const std::string& Base() const { return base_; }

 private:
  struct FolderSaves {
    int error = 0;
    // Lower-cased name to the names in the folder that fold to it: its save
    // files and its ROMs.
    std::map<std::string, std::vector<std::string>> names;
    std::string savesFolder;  // the name of its "saves" folder; empty without one
  };
  // The saves found by that name in a folder's index.
  static std::vector<std::string> SavesIn(const std::string& folder, FolderSaves& index,
                                          const std::string& want);

  // One read of a folder serves every ROM in it.
  FolderSaves& SaveIndex(const std::string& folder);

  // Asked for only once a target exists.
  const std::set<platform::FileId>& SourceIds();
  // The copies written so far by identity, asked for only once a target
  // exists: most batches write only new names.
  const std::map<platform::FileId, std::string>& WrittenIds();

  std::string WrittenBefore(const std::string& target, const std::string& source) const;
  // PathKey, with letter case folded where path's folder ignores it.
  std::string Key(const std::string& path) const;
  // PathKey of a copy's target, asked for once whether it may be written
  // and once when it has been.
  const std::string& KeyOf(const std::string& target);

  const TDropList& sources_;
  const bool dryRun_;
  // The current folder, asked once: every relative name the batch meets
  // is taken from it.
  const std::string base_;
  bool sourceIdsKnown_ = false;
  std::set<platform::FileId> sourceIds_;
  std::vector<std::string> renamedSources_;
  std::map<std::string, std::string> planned_;                // target key -> source
  std::set<std::string> foundThere_;  // target keys that held their copy already
  std::map<platform::FileId, std::string> written_;           // target -> source
  std::vector<std::pair<std::string, std::string>> unasked_;  // target, source
  std::set<std::string> taken_, vacated_;                     // dry runs' renames
  std::map<std::string, std::string> renamedFrom_;            // old key -> old name
  std::map<platform::FileId, std::string> named_;             // named files met
  std::string targetFolderPath_, targetName_;
  std::unique_ptr<platform::TFolder> targetFolder_;
  std::map<std::string, FolderSaves> saves_;                  // folder key -> .sav names

  std::string lastTarget_, lastKey_;
  mutable std::map<std::string, platform::NameCase> case_;  // folder key -> answer
};

}  // namespace batch
