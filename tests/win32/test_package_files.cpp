// What the Windows packages carry, read back from the built files as
// Windows reads them: the icons of both programs and of the setup, and the
// setup's manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/win32/Unicode.h"
#include "support/RunProgram.h"

namespace {

using platform::win32::Widen;

const std::vector<int> kIconSizes = {16, 20, 24, 32, 40, 48, 64, 256};

class ResourceFile {
 public:
  explicit ResourceFile(const std::string& path)
      : module_(LoadLibraryExW(Widen(path).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceFile() {
    if (module_) FreeLibrary(module_);
  }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;
  bool ok() const { return module_ != nullptr; }

  std::string Data(LPCWSTR name, LPCWSTR type) const {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return "";
    const void* data = LockResource(LoadResource(module_, found));
    return std::string(static_cast<const char*>(data), SizeofResource(module_, found));
  }
  // The first icon group: the one Explorer shows for the file.
  std::string FirstIconGroup() const {
    std::string group;
    EnumResourceNamesW(
        module_, RT_GROUP_ICON,
        [](HMODULE m, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
          HRSRC found = FindResourceW(m, name, RT_GROUP_ICON);
          const void* data = LockResource(LoadResource(m, found));
          *reinterpret_cast<std::string*>(out) =
              std::string(static_cast<const char*>(data), SizeofResource(m, found));
          return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&group));
    return group;
  }

 private:
  HMODULE module_;
};

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

std::vector<IconGroupEntry> Entries(const std::string& group) {
  std::vector<IconGroupEntry> entries;
  if (group.size() < 6) return entries;
  const size_t count = *reinterpret_cast<const WORD*>(group.data() + 4);
  for (size_t i = 0; i < count && 6 + (i + 1) * sizeof(IconGroupEntry) <= group.size(); ++i)
    entries.push_back(*reinterpret_cast<const IconGroupEntry*>(group.data() + 6 + i * 14));
  return entries;
}

uint32_t BigEndian(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The pixel size an icon image is stored at: a PNG's header, or a DIB's
// (whose height counts the mask too).
SIZE StoredSize(const std::string& image) {
  if (image.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0 && image.size() >= 24)
    return {static_cast<LONG>(BigEndian(image, 16)), static_cast<LONG>(BigEndian(image, 20))};
  if (image.size() >= sizeof(BITMAPINFOHEADER)) {
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    return {info->biWidth, info->biHeight / 2};
  }
  return {0, 0};
}

// Each program and the setup carry the icon at every size Windows asks for,
// each an image of its own stored at that size, and Windows picks that
// image and decodes it at that size.
TEST(PackageIcons, EverySizeHasItsOwnImage) {
  for (const char* file : {"../ndstolvane.exe", "../ndstolvane-cli.exe", NDSTOLVANE_SETUP}) {
    SCOPED_TRACE(file);
    ResourceFile exe(ProgramBesideTests(file));
    ASSERT_TRUE(exe.ok());
    std::string group = exe.FirstIconGroup();
    const std::vector<IconGroupEntry> entries = Entries(group);
    std::vector<int> sizes;
    for (const IconGroupEntry& e : entries) {
      const int size = e.width ? e.width : 256;
      sizes.push_back(size);
      EXPECT_EQ(e.width, e.height);
      EXPECT_EQ(e.bits, 32) << size;
      const std::string image = exe.Data(MAKEINTRESOURCEW(e.id), RT_ICON);
      ASSERT_FALSE(image.empty()) << size;
      const SIZE stored = StoredSize(image);
      EXPECT_EQ(stored.cx, size);
      EXPECT_EQ(stored.cy, size);

      const int picked = LookupIconIdFromDirectoryEx(reinterpret_cast<BYTE*>(&group[0]), TRUE, size,
                                                     size, LR_DEFAULTCOLOR);
      EXPECT_EQ(picked, e.id) << "Windows picks another image at " << size;
      HICON icon = CreateIconFromResourceEx(
          reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
          static_cast<DWORD>(image.size()), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
      ASSERT_NE(icon, nullptr) << size;
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP bitmap{};
      GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
      DestroyIcon(icon);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, kIconSizes);
  }
}

// Declares itself aware of the monitor's DPI, so that Windows does not
// stretch its pages. (Wine treats every program as aware: the manifest is
// what tells.)
void ExpectDpiAware(const std::string& file) {
  ResourceFile exe(file);
  ASSERT_TRUE(exe.ok()) << file;
  const std::string manifest = exe.Data(MAKEINTRESOURCEW(1), RT_MANIFEST);
  EXPECT_TRUE(std::regex_search(manifest, std::regex("<dpiAware[^>]*>\\s*true\\s*</dpiAware>")))
      << file << ":\n"
      << manifest;
}

TEST(PackageManifest, SetupIsDpiAware) {
  ExpectDpiAware(ProgramBesideTests(NDSTOLVANE_SETUP));
}

}  // namespace
