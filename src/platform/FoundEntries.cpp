#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/FindFiles.h"

namespace platform {

namespace {

enum : uint8_t { kDirectory = 1, kLinkedFolder = 2, kPlainFile = 4, kLink = 8 };

}  // namespace

const char kFoundLinkReason[] = "a link: links found in folders are not followed";

void FoundEntries::Add(std::string_view name, bool isDirectory, bool isLinkedFolder,
                       bool isPlainFile, bool isLink) {
  constexpr size_t kBlock = size_t{1} << kBlockBits;
  // No file system has names this long; a block holds any it has.
  if (name.size() >= 0xFFFF) throw std::length_error("a name of over 65,534 bytes");
  const size_t need = name.size() + 1;
  if (blocks_.empty() || kBlock - lastUsed_ < need) {
    blocks_.push_back(std::unique_ptr<char[]>(new char[kBlock]));
    lastUsed_ = 0;
  }
  char* at = blocks_.back().get() + lastUsed_;
  std::memcpy(at, name.data(), name.size());
  at[name.size()] = '\0';
  uint64_t head = 0;
  for (size_t k = 0; k < 8; ++k)
    head = head << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
  const uint8_t flags =
      static_cast<uint8_t>((isDirectory ? kDirectory : 0) | (isLinkedFolder ? kLinkedFolder : 0) |
                           (isPlainFile ? kPlainFile : 0) | (isLink ? kLink : 0));
  items_.push_back({head,
                    static_cast<uint32_t>((blocks_.size() - 1) << kBlockBits | lastUsed_),
                    static_cast<uint16_t>(name.size()), flags});
  lastUsed_ += need;
}

const char* FoundEntries::NameAt(uint32_t position) const {
  return blocks_[position >> kBlockBits].get() + (position & ((1u << kBlockBits) - 1));
}

void FoundEntries::SortByName() {
  // Names are never the same two times in a folder, and no name holds a
  // NUL: the first eight bytes settle most comparisons, the rest the others.
  std::sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    if (a.head != b.head) return a.head < b.head;
    return std::string_view(NameAt(a.position), a.length) <
           std::string_view(NameAt(b.position), b.length);
  });
}

FoundEntry FoundEntries::operator[](size_t index) const {
  const Item& item = items_[index];
  return {std::string_view(NameAt(item.position), item.length), (item.flags & kDirectory) != 0,
          (item.flags & kLinkedFolder) != 0, (item.flags & kPlainFile) != 0,
          (item.flags & kLink) != 0};
}

}  // namespace platform
