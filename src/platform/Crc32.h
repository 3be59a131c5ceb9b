// CRC-32 as zip, PNG and DAT files give it: polynomial 0x04C11DB7, bits
// reflected, the register inverted before and after.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The CRC of the bytes fed so far followed by these `count` bytes; 0 starts
// a new one. Pieces of any size, at any address, give what one call gives.
uint32_t Crc32(uint32_t crc, const void* data, size_t count);

// The same by the tables alone, as processors without carry-less
// multiplication work it out: for the tests, which have one.
uint32_t Crc32ByTables(uint32_t crc, const void* data, size_t count);

// The CRC of the bytes fed so far followed by count bytes of the value byte
// (0xFF fill), in a time that grows with the number of digits of count.
uint32_t Crc32Fill(uint32_t crc, unsigned char byte, uint64_t count);

}  // namespace platform
