// The files of one drop, held compactly: the ROMs a folder search finds keep
// their folder once and their names side by side, so a collection of a
// hundred thousand files costs about their names' bytes, not a string each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDropList {
 public:
  TDropList() = default;
  // Files named as they are; each is looked at when it is opened.
  explicit TDropList(const std::vector<std::string>& paths);
  TDropList(TDropList&&) noexcept = default;
  TDropList& operator=(TDropList&&) noexcept = default;

  // A file named as it is (by the user, not by a search).
  void AddNamed(std::string_view path);
  // Names a search lists in folder follow until the next BeginFolder.
  void BeginFolder(const std::string& folder);
  // A name just listed in the current folder; plainFile: listed as a plain
  // file itself, not through a link, so it need not be looked at again.
  void AddFound(std::string_view name, bool plainFile);

  size_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }

  struct Entry {
    // The folder of a found name; empty for a named file.
    const std::string* folder = nullptr;
    // The name in the folder, or the whole path of a named file; it ends in
    // a NUL, so it can be handed to the system as it is. Valid until the
    // iterator moves on.
    std::string_view name;
    bool plainFile = false;
    // The path the batch reports and opens.
    std::string Path() const;
  };

  // Entries in the order they were added; the list must not change while
  // one is in use.
  class Iterator {
   public:
    // The name is pointed at here, so a copied iterator gives its own.
    const Entry& operator*() const {
      entry_.name = text_;
      return entry_;
    }
    const Entry* operator->() const { return &**this; }
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    friend class TDropList;
    Iterator(const TDropList* list, size_t index);
    void Load();

    const TDropList* list_;
    size_t index_;       // entries read so far
    size_t block_ = 0;   // where the next record starts
    size_t offset_ = 0;
    size_t folder_ = 0;  // the current folder's number
    std::string text_;   // the current name or path
    mutable Entry entry_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, count_); }

  // Every path, for small lists.
  std::vector<std::string> Paths() const;

 private:
  // Records lie in blocks that never move: a record is a byte of its kind,
  // whether the text ends in ".nds" (not stored) and the number of leading
  // bytes it shares with the name before it in the same folder (when small;
  // else that number follows), the length of the rest and the rest; numbers
  // take 7 bits a byte. A folder's names come sorted, so most of each is
  // shared: rom00123.nds after rom00122.nds takes three bytes.
  enum Kind : uint8_t { kNamed, kFound, kFoundPlain, kFolder };
  void Append(Kind kind, std::string_view text);

  std::string lastName_;  // the name before, in the current folder

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<size_t> blockSizes_;  // bytes used in each block
  size_t lastCapacity_ = 0;
  std::vector<std::string> folders_;
  size_t count_ = 0;
};
