// Names made from a ROM's data: the banner title made safe for a file name,
// the region letter of the game code, and the title name they compose.
#pragma once

#include <cstdint>
#include <string>

class TNDSRom;

// The banner title in the language, made safe for a file name; English when
// that slot is empty. A title ends at its first code unit 0x0000 or 0xFFFF
// (slots are padded with either). Empty without a ROM. Without unicode only printable
// ASCII is kept; with it every character a file name on Windows and on FAT
// cards may hold, as UTF-8, with trailing dots and blanks trimmed.
std::string GetGameTitle(const TNDSRom* rom, const std::string& language, bool unicode = false);
// Whether the title GetGameTitle reads holds nothing but blanks and
// control characters (or there is no ROM).
bool TitleIsBlank(const TNDSRom* rom, const std::string& language);
// A name given as text, such as a dump database's game name, made safe for
// a file name by the rules of titles: printable ASCII only, or with unicode
// every character a name on Windows and FAT cards may hold (invisible ones
// dropped); blanks trimmed, and with unicode trailing dots too.
std::string NameFromText(const std::string& utf8, bool unicode);
// The region letter for a game code ("U" for ...E); empty for an empty code.
std::string GetRomLanguage(const std::string& gameCode);
// The low byte of each UTF-16LE code unit: size/2 characters.
std::string NarrowWideText(const uint8_t* field, size_t size);
// The file name without folder and extension.
std::string ExtractBaseName(const std::string& path);

// The ROM's new name: title + ".nds", or title + " (" + letter + ").nds".
std::string ComposeTitleName(const std::string& title, const std::string& letter, bool appendLang);

// The title cut at a character boundary so that title + tail is at most
// limit long, as platform::NameLength counts; the blanks and dots a cut
// leaves at its end go too, as Windows would drop them. Empty when not even
// one character fits.
std::string FitTitle(const std::string& title, const std::string& tail, size_t limit);
