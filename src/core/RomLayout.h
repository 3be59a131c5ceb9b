// What a ROM image's header says of the image beyond its sizes: whether the
// header is intact (its CRC-16), where the parts it points at lie, whether
// the card keeps its save behind the game, and where the download-play
// signature is. The trims ask it before they cut anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace rom {

constexpr size_t kHeaderChecksum = 0x15E;  // CRC-16 of bytes 0x000..0x15D
constexpr size_t kNandRomEnd = 0x94;       // halfwords: non-zero where the card
constexpr size_t kNandRwStart = 0x96;      // keeps writable data behind the game
constexpr int64_t kSignatureSize = 0x88;   // download play's, right at the used size

// CRC-16/MODBUS (polynomial 0xA001 reflected, starting at 0xFFFF), the
// checksum of DS headers.
uint16_t Crc16(const uint8_t* data, size_t count, uint16_t crc = 0xFFFF);
// The checksum the header's bytes give, and the one it stores.
uint16_t HeaderChecksum(const uint8_t* header);
uint16_t StoredHeaderChecksum(const uint8_t* header);
// Why a file with this header is no ROM image: the two checksums differ.
// Empty when they match.
std::string HeaderChecksumRefusal(const uint8_t* header);

// Whether the card keeps writable save data inside the image, behind the
// game, where it looks like padding.
bool KeepsSaveInImage(const uint8_t* header);
extern const char kSaveInImageMessage[];

// Reads up to count bytes of the image at offset; fewer at its end.
using ReadAt = std::function<size_t(int64_t offset, void* buffer, size_t count)>;

// Why an image with this header (512 bytes) must not be cut at kept: a part
// the header points at (the binaries, the file tables and every file they
// list, the overlay tables, the banner, the DSi parts) ends past it, so the
// used size in the header is wrong for this image. Reads only what it must:
// the words that tell whether a footer follows the ARM9 binary, the
// banner's version and the file allocation table. usedSize and secure
// only word the message. Empty when every part lies inside.
std::string LayoutRefusal(const uint8_t* header, int64_t kept, int64_t usedSize, bool secure,
                          const ReadAt& read);

// Whether these bytes are fill: all 0x00 or all 0xFF.
bool IsFill(const uint8_t* data, size_t count);

}  // namespace rom
