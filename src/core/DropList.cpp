#include "core/DropList.h"

#include <algorithm>
#include <cstring>

#include "core/UnitFunctions.h"

namespace {

// Small blocks for a drop of a few files, growing to this for collections.
constexpr size_t kMaxBlock = 64 * 1024;

size_t LengthBytes(size_t length) {
  size_t bytes = 1;
  while (length >>= 7) ++bytes;
  return bytes;
}

}  // namespace

TDropList::TDropList(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) AddNamed(path);
}

void TDropList::Append(Kind kind, std::string_view text) {
  // The text ends in a NUL, so a name can be handed to the system as it lies.
  const size_t need = 1 + LengthBytes(text.size()) + text.size() + 1;
  if (blocks_.empty() || lastCapacity_ - blockSizes_.back() < need) {
    lastCapacity_ = std::max(need, std::min(kMaxBlock, std::max<size_t>(256, lastCapacity_ * 2)));
    blocks_.push_back(std::unique_ptr<char[]>(new char[lastCapacity_]));
    blockSizes_.push_back(0);
  }
  char* at = blocks_.back().get() + blockSizes_.back();
  *at++ = static_cast<char>(kind);
  size_t length = text.size();
  do {
    *at++ = static_cast<char>((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
    length >>= 7;
  } while (length);
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at[text.size()] = '\0';
  blockSizes_.back() += need;
}

void TDropList::AddNamed(std::string_view path) {
  Append(kNamed, path);
  ++count_;
}

void TDropList::BeginFolder(const std::string& folder) {
  folders_.push_back(folder);
  Append(kFolder, std::string_view());
}

void TDropList::AddFound(std::string_view name, bool plainFile) {
  Append(plainFile ? kFoundPlain : kFound, name);
  ++count_;
}

std::vector<std::string> TDropList::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(count_);
  for (const Entry& e : *this) paths.push_back(e.Path());
  return paths;
}

std::string TDropList::Entry::Path() const {
  return folder ? JoinPath(*folder, std::string(name)) : std::string(name);
}

TDropList::Iterator::Iterator(const TDropList* list, size_t index) : list_(list), index_(index) {
  if (index_ < list_->count_) Load();
}

TDropList::Iterator& TDropList::Iterator::operator++() {
  if (++index_ < list_->count_) Load();
  return *this;
}

// Reads records up to the next entry; folder records on the way change the
// folder of the names after them.
void TDropList::Iterator::Load() {
  for (;;) {
    if (offset_ >= list_->blockSizes_[block_]) {
      ++block_;
      offset_ = 0;
    }
    const char* at = list_->blocks_[block_].get() + offset_;
    const auto kind = static_cast<Kind>(*at++);
    size_t length = 0;
    for (unsigned shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(*at++);
      length |= static_cast<size_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) break;
    }
    offset_ = static_cast<size_t>(at - list_->blocks_[block_].get()) + length + 1;
    if (kind == kFolder) {
      ++folder_;
      continue;
    }
    entry_.folder = kind == kNamed ? nullptr : &list_->folders_[folder_ - 1];
    entry_.name = std::string_view(at, length);
    entry_.plainFile = kind == kFoundPlain;
    return;
  }
}
