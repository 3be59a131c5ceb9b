#include "core/DropList.h"

#include <algorithm>
#include <cstring>

#include "core/FileSearch.h"
#include "platform/Paths.h"

namespace {

// Small blocks for a drop of a few files, growing to this for collections.
constexpr size_t kMaxBlock = 64 * 1024;

// Must agree with PutNumber, since Append reserves space by this count: 300 takes 2 bytes, and 0
// still takes 1.
size_t NumberBytes(size_t n) {
  size_t bytes = 1;
  while (n >>= 7) ++bytes;
  return bytes;
}

// The low 7 bits go first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
char* PutNumber(char* at, size_t n) {
  do {
    *at++ = static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    n >>= 7;
  } while (n);
  return at;
}

const char* GetNumber(const char* at, size_t* n) {
  *n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    *n |= static_cast<size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return at;
  }
}

}  // namespace

TDropList::TDropList(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) AddNamed(path);
}

// A record's first byte: the kind (2 bits), whether the name ends in
// ".nds", which is not stored (1 bit), and the shared length up to 30 (5
// bits; 31: the length follows as a number).
constexpr unsigned kKindBits = 3, kSuffixBit = 4, kSharedShift = 3, kSharedInByte = 31;
constexpr std::string_view kRomSuffix = ".nds";

void TDropList::Append(Kind kind, std::string_view text) {
  const bool suffix =
      text.size() > kRomSuffix.size() && text.substr(text.size() - kRomSuffix.size()) == kRomSuffix;
  const std::string_view core = suffix ? text.substr(0, text.size() - kRomSuffix.size()) : text;
  size_t shared = 0;
  if (kind == kFound || kind == kFoundPlain) {
    const size_t most = std::min(core.size(), lastName_.size());
    while (shared < most && core[shared] == lastName_[shared]) ++shared;
    lastName_.assign(text.data(), text.size());
  } else {
    lastName_.clear();
  }
  const std::string_view rest = core.substr(shared);
  const bool sharedInByte = shared < kSharedInByte;
  const size_t need =
      1 + (sharedInByte ? 0 : NumberBytes(shared)) + NumberBytes(rest.size()) + rest.size();
  if (blocks_.empty() || lastCapacity_ - blockSizes_.back() < need) {
    lastCapacity_ = std::max(need, std::min(kMaxBlock, std::max<size_t>(256, lastCapacity_ * 2)));
    blocks_.push_back(std::unique_ptr<char[]>(new char[lastCapacity_]));
    blockSizes_.push_back(0);
  }
  char* at = blocks_.back().get() + blockSizes_.back();
  *at++ = static_cast<char>(kind | (suffix ? kSuffixBit : 0) |
                            (sharedInByte ? shared : kSharedInByte) << kSharedShift);
  if (!sharedInByte) at = PutNumber(at, shared);
  at = PutNumber(at, rest.size());
  if (!rest.empty()) std::memcpy(at, rest.data(), rest.size());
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
  if (!folder) return std::string(name);
  // As JoinPath joins them, in one allocation.
  std::string path;
  const bool delimited = !folder->empty() && platform::IsPathDelimiter(*folder, folder->size() - 1);
  path.reserve(folder->size() + 1 + name.size());
  path += *folder;
  if (!delimited) path += platform::kPathDelim;
  path += name;
  return path;
}

TDropList::Iterator::Iterator(const TDropList* list, size_t index) : list_(list), index_(index) {
  // The end iterator must not load: there is no record left to read.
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
    const char* const start = list_->blocks_[block_].get();
    const char* at = start + offset_;
    const auto head = static_cast<unsigned char>(*at++);
    const auto kind = static_cast<Kind>(head & kKindBits);
    size_t shared = head >> kSharedShift, length = 0;
    if (shared == kSharedInByte) at = GetNumber(at, &shared);
    at = GetNumber(at, &length);
    offset_ = static_cast<size_t>(at - start) + length;
    text_.resize(shared);
    text_.append(at, length);
    if (head & kSuffixBit) text_.append(kRomSuffix);
    if (kind == kFolder) {
      ++folder_;
      continue;
    }
    entry_.folder = kind == kNamed ? nullptr : &list_->folders_[folder_ - 1];
    entry_.plainFile = kind == kFoundPlain;
    return;
  }
}
