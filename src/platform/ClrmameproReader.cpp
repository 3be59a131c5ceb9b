#include "platform/ClrmameproReader.h"

#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"

namespace platform {

namespace {

constexpr size_t kPiece = 64 * 1024;

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A key as an error message shows it: the start of a long one.
std::string Shown(const std::string& key) {
  constexpr size_t kShown = 40;
  if (key.size() <= kShown) return key;
  size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
  return key.substr(0, cut) + "...";
}

void MakeUtf8(std::string& text) {
  if (!IsValidUtf8(text)) text = Cp1252ToUtf8(text);
}

}  // namespace

struct TClrmameproReader::Impl {
  enum class Token { kEnd, kOpen, kClose, kWord, kString };

  explicit Impl(TClrmameproSource s) : source(std::move(s)) {}

  TClrmameproSource source;
  std::unique_ptr<char[]> buffer{new char[kPiece]};
  size_t pos = 0, end = 0;
  bool sourceEnded = false;
  bool afterCr = false;
  long line = 1;

  Item kind = Item::kValue;
  int depth = 0;
  std::string key, value;
  long itemLine = 1;
  // Inside a group words and strings pair up as keys and values: a key
  // waits here for its value.
  bool keyPending = false;
  long keyLine = 1;
  std::string token;
  // The token after a value, looked at to see whether it opens a group.
  bool ahead = false;
  Token aheadToken = Token::kEnd;
  std::string aheadText;
  long aheadLine = 1;
  // The open groups, outermost first: where each began, for the error when
  // one is never closed.
  struct Open {
    long line;
    std::string what;  // as an error shows it
  };
  std::vector<Open> open;

  [[noreturn]] void Fail(const std::string& why, long at) const {
    throw EConvertError("not a DAT: " + why + " (line " + std::to_string(at) + ")");
  }

  size_t Pull(char* to, size_t size) {
    const size_t n = source(to, size);
    if (n > size) throw EConvertError("the DAT source gave more than it was asked for");
    if (n == 0) sourceEnded = true;
    return n;
  }

  // The next byte, -1 at the end; CR, LF and CR LF each end a line.
  int Take() {
    if (pos == end) {
      if (sourceEnded) return -1;
      pos = 0;
      end = Pull(buffer.get(), kPiece);
      if (end == 0) return -1;
    }
    const int c = static_cast<unsigned char>(buffer[pos++]);
    if (c == '\r' || (c == '\n' && !afterCr)) ++line;
    afterCr = c == '\r';
    return c;
  }

  void Begin() {
    while (end < 3 && !sourceEnded) end += Pull(buffer.get() + end, kPiece - end);
    if (end >= 3 && buffer[0] == '\xEF' && buffer[1] == '\xBB' && buffer[2] == '\xBF') pos = 3;
  }

  // The next token into text; at is the line it begins on.
  Token NextToken(std::string& text, long& at) {
    int c;
    do c = Take();
    while (IsBlank(c));
    at = line;
    text.clear();
    if (c < 0) return Token::kEnd;
    if (c == '"') {
      for (;;) {
        c = Take();
        if (c == '"') return Token::kString;
        // Strings end on their line, so an unterminated one is caught
        // where it is, not at some later quote.
        if (c < 0 || c == '\n' || c == '\r') Fail("a string that does not end on its line", at);
        text.push_back(static_cast<char>(c));
        if (text.size() > kMaxTokenSize) Fail("a string longer than 1 MiB", at);
      }
    }
    for (; c >= 0 && !IsBlank(c); c = Take()) {
      text.push_back(static_cast<char>(c));
      if (text.size() > kMaxTokenSize) Fail("a word longer than 1 MiB", at);
    }
    if (text == "(") return Token::kOpen;
    if (text == ")") return Token::kClose;
    return Token::kWord;
  }

  bool Next() {
    for (;;) {
      long at = aheadLine;
      Token next = aheadToken;
      if (ahead) {
        token.swap(aheadText);
        ahead = false;
      } else {
        next = NextToken(token, at);
      }
      switch (next) {
        case Token::kEnd:
          if (!open.empty())
            Fail(open.front().what + " is not closed: the text ends before its ')'",
                 open.front().line);
          if (keyPending)
            Fail("the text ends where the value of " + Shown(key) + " belongs", keyLine);
          return false;
        case Token::kClose:
          if (open.empty()) Fail("')' that closes no group", at);
          open.pop_back();
          // A key without a value is dropped, as other keys not known are.
          keyPending = false;
          kind = Item::kGroupEnd;
          depth = static_cast<int>(open.size());
          key.clear();
          value.clear();
          itemLine = at;
          return true;
        case Token::kOpen:
          if (!keyPending) {
            key.clear();
            keyLine = at;
          }
          keyPending = false;
          if (open.size() >= static_cast<size_t>(kMaxDepth))
            Fail("groups nested deeper than " + std::to_string(kMaxDepth) + " levels", at);
          kind = Item::kGroup;
          depth = static_cast<int>(open.size());
          value.clear();
          itemLine = keyLine;
          open.push_back({itemLine, key.empty() ? "'('" : "\"" + Shown(key) + " (\""});
          return true;
        case Token::kWord:
        case Token::kString:
          MakeUtf8(token);
          if (!keyPending) {
            key.swap(token);
            keyPending = true;
            keyLine = at;
            continue;
          }
          // A word right before "(" keys that group, and the key before it
          // had no value.
          if (next == Token::kWord) {
            aheadToken = NextToken(aheadText, aheadLine);
            ahead = true;
            if (aheadToken == Token::kOpen) {
              key.swap(token);
              keyLine = at;
              continue;
            }
          }
          value.swap(token);
          keyPending = false;
          kind = Item::kValue;
          depth = static_cast<int>(open.size());
          itemLine = keyLine;
          return true;
      }
    }
  }
};

TClrmameproReader::TClrmameproReader(TClrmameproSource source)
    : impl_(std::make_unique<Impl>(std::move(source))) {
  impl_->Begin();
}

TClrmameproReader::~TClrmameproReader() = default;

bool TClrmameproReader::Next() {
  return impl_->Next();
}

TClrmameproReader::Item TClrmameproReader::Kind() const {
  return impl_->kind;
}

int TClrmameproReader::Depth() const {
  return impl_->depth;
}

const std::string& TClrmameproReader::Key() const {
  return impl_->key;
}

const std::string& TClrmameproReader::Value() const {
  return impl_->value;
}

void TClrmameproReader::Refuse(const std::string& why) const {
  impl_->Fail(why, impl_->itemLine);
}

}  // namespace platform
