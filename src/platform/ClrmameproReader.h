// A pull reader for the clrmamepro text format of DATs, the same code on
// every system, beside the XML one. The text is a list of items, each a key
// and its value; a value is a word, a string in double quotes, or a group of
// items in "(" and ")":
//
//   clrmamepro ( name "Nintendo - Nintendo DS" version 20240101 )
//   game ( name "Title (USA)" rom ( name "Title (USA).nds" size 16 crc 1A2B3C4D ) )
//
// Tokens are separated by white space. A string may hold blanks and
// parentheses but ends on its line; there are no escapes. In each group words
// and strings pair up as key and value, and a "(" is the value of the word
// right before it (or of no key); a key left without a value, before a ")" or
// a group's key, is dropped. A group of any other shape is still read, and
// can be skipped whole. It reads
// the text in pieces and builds no tree, so its memory does not grow with the
// text: one piece, the item at hand, and the line and key of each open group.
// Text is UTF-8 (a byte-order mark is skipped); a key or value that is not is
// read as Windows-1252, as older DATs were written. A string or group left
// open, a ")" that closes nothing, and text beyond the limits are refused
// with the reason and the line.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// Fills buffer with up to size bytes of the text and returns how many; 0 at
// its end. It may raise, which ends the reading.
using TClrmameproSource = std::function<size_t(char* buffer, size_t size)>;

class TClrmameproReader {
 public:
  // Limits that keep hostile text from taking the memory; DATs within them
  // are read whole.
  static constexpr int kMaxDepth = 256;
  static constexpr size_t kMaxTokenSize = size_t{1} << 20;

  enum class Item {
    kValue,     // a key and its word or string
    kGroup,     // a key whose value is a group: its items follow, one deeper
    kGroupEnd,  // the ")" of the group opened at this depth
  };

  explicit TClrmameproReader(TClrmameproSource source);
  ~TClrmameproReader();
  TClrmameproReader(const TClrmameproReader&) = delete;
  TClrmameproReader& operator=(const TClrmameproReader&) = delete;

  // Moves to the next item, in the order of the text. False once the text
  // has ended with every group closed. Raises EConvertError
  // "not a DAT: <why> (line N)".
  bool Next();

  Item Kind() const;
  // 0 for the items outside any group; a group's end has its key's depth.
  int Depth() const;
  // The key; empty at a group's end and for a group without one. Valid
  // until the next call of Next.
  const std::string& Key() const;
  // The word or string (without its quotes) of a kValue; empty otherwise.
  const std::string& Value() const;
  // Raises the reader's error for the item at hand, on its line.
  [[noreturn]] void Refuse(const std::string& why) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
