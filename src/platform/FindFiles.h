// Wildcard folder search: names are matched case-insensitively with '*' and
// '?', hidden entries included, "." and ".." skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a link that a folder search finds is left alone: what a search finds
// is taken as it is, and a link another user put in a folder could lead
// anywhere, to a file only root may write among them.
extern const char kFoundLinkReason[];  // "a link: links found in folders are not followed"

struct FoundEntry {
  // Valid as long as the FoundEntries it came from; it ends in a NUL.
  std::string_view name;
  bool isDirectory;     // a folder, or a link to one
  bool isLinkedFolder;  // a symbolic link to a folder: never descended into
  bool isPlainFile = false;  // listed as a plain file itself, not through a link
  // A link (on Windows any reparse point) that is not a folder: never opened.
  bool isLink = false;
};

// The entries of one folder. A folder of ten thousand names is held in a
// few hundred kilobytes: the names side by side, sixteen bytes for each
// entry besides, as every page a search touches costs time.
class FoundEntries {
 public:
  void Add(std::string_view name, bool isDirectory, bool isLinkedFolder, bool isPlainFile,
           bool isLink = false);
  // Byte order of the names, as std::string compares them.
  void SortByName();

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  FoundEntry operator[](size_t index) const;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = FoundEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = FoundEntry;
    const_iterator(const FoundEntries* entries, size_t index) : entries_(entries), index_(index) {}
    FoundEntry operator*() const { return (*entries_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    const FoundEntries* entries_;
    size_t index_;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, items_.size()); }

 private:
  static constexpr size_t kBlockBits = 16;  // 64 KiB blocks of names
  struct Item {
    uint64_t head;      // the first eight bytes, for quick comparisons
    uint32_t position;  // block number << kBlockBits | offset
    uint16_t length;
    uint8_t flags;
  };
  const char* NameAt(uint32_t position) const;

  std::vector<Item> items_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t lastUsed_ = 0;  // bytes used in the last block
};

// Entries of `folder` whose names match `pattern`, in name order; a link
// whose name matches is an entry (isLink) wherever it leads, or whether it
// leads anywhere. With allFolders, folders are entries whatever their names
// (a recursive search: the files that do not match are never held or
// sorted). A folder that cannot be read yields
// nothing, and its system error code goes to *error where given (0 when it
// could be read, matches or not).
FoundEntries FindEntries(const std::string& folder, const std::string& pattern,
                         int* error = nullptr, bool allFolders = false);

bool MatchesMask(std::string_view name, const std::string& mask);

}  // namespace platform
