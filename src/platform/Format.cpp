/*
 * Builds a text from a pattern and a list of typed arguments in one pass from left to right.
 * Literal characters go straight to the result; a placeholder is read as index, minus sign, width,
 * precision and type, takes one argument, and has its text zero-extended or cut before it is
 * padded with spaces. The argument position carries over from one placeholder to the next. Bad
 * patterns, unsuitable arguments and oversized results end in EConvertError, so a caller gets no
 * partial text.
 */
#include "platform/Format.h"

#include <algorithm>

#include "platform/Errors.h"

namespace platform {

namespace {

[[noreturn]] void Invalid(const std::string& format) {
  throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

[[noreturn]] void Missing(const std::string& format) {
  throw EConvertError("No argument for format '" + format + "'");
}

[[noreturn]] void TooLong(const std::string& format) {
  throw EConvertError("Format '" + format.substr(0, 200) + (format.size() > 200 ? "..." : "") +
                      "' gives a text longer than " + std::to_string(kMaxFormatResult) +
                      " characters");
}

// Reads a decimal number; false when there is none.
bool ReadNumber(const std::string& f, size_t& i, int64_t& value) {
  size_t start = i;
  // Without digits value still becomes 0 and i stays put, so callers must go by the return value.
  value = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    value = value * 10 + (f[i] - '0');
    if (value > 1000000) value = 1000000;  // widths beyond this are nonsense
    ++i;
  }
  return i > start;
}

std::string Pad(const std::string& text, int64_t width, bool left) {
  // A negative width means none was given. The width is a minimum: longer text is never cut.
  if (width < 0 || static_cast<int64_t>(text.size()) >= width) return text;
  std::string fill(static_cast<size_t>(width) - text.size(), ' ');
  return left ? text + fill : fill + text;
}

std::string ToHex(uint64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  // The body runs before the test so that zero gives "0" and not an empty text.
  do {
    s.insert(s.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  return s;
}

// Leading zeros up to the precision, after any minus sign.
std::string ZeroExtend(std::string digits, int64_t precision) {
  // The sign is set aside because precision counts digits alone: "-5" with precision 3 becomes
  // "-005".
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  if (precision > static_cast<int64_t>(digits.size()))
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string Format(const std::string& format, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;  // argument taken by a placeholder without an index
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= format.size()) Invalid(format);
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    int64_t number = 0;
    bool haveNumber = ReadNumber(format, i, number);
    // The first number is an index when ':' follows, otherwise the width: "%1:8d" takes argument 1
    // at width 8, "%8d" the next argument.
    if (haveNumber && i < format.size() && format[i] == ':') {
      // Later placeholders without an index go on from here: "%0:d %d" uses arguments 0 and 1,
      // wherever the position stood before.
      next = static_cast<size_t>(number);
      ++i;
      haveNumber = false;
    }
    bool left = false;
    if (!haveNumber && i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    int64_t width = -1;
    if (haveNumber) {
      width = number;
    } else if (ReadNumber(format, i, number)) {
      width = number;
    }
    int64_t precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A dot needs digits after it. Without a dot precision stays -1, which differs from an
      // explicit 0: "%.0s" gives an empty text.
      if (!ReadNumber(format, i, precision)) Invalid(format);
    }
    if (i >= format.size()) Invalid(format);
    char type = static_cast<char>(format[i] | 0x20);  // d, u, x, s in either case
    ++i;
    if (type != 'd' && type != 'u' && type != 'x' && type != 's') Invalid(format);
    if (next >= args.size()) Missing(format);
    const FormatArg& arg = args[next++];

    std::string text;
    if (type == 's') {
      const std::string* s = std::get_if<std::string>(&arg);
      if (!s) Invalid(format);
      // For strings precision is a maximum in bytes: "%.3s" turns "abcdef" into "abc".
      text = (precision >= 0 && precision < static_cast<int64_t>(s->size()))
                 ? s->substr(0, static_cast<size_t>(precision))
                 : *s;
    } else {
      const int64_t* v = std::get_if<int64_t>(&arg);
      if (!v) Invalid(format);
      if (type == 'd') {
        text = ZeroExtend(std::to_string(*v), precision);
      } else if (type == 'u') {
        // Integers are 32-bit in the original routine: negatives wrap.
        uint64_t u = *v < 0 ? static_cast<uint32_t>(*v) : static_cast<uint64_t>(*v);
        text = ZeroExtend(std::to_string(u), precision);
      } else {
        // Negatives wrap as for 'u', so -1 gives "FFFFFFFF"; positive values keep all 64 bits.
        uint64_t u = *v < 0 ? static_cast<uint32_t>(*v) : static_cast<uint64_t>(*v);
        text = ZeroExtend(ToHex(u), precision);
      }
    }
    // The whole text is bounded, not only each placeholder: a pattern from a
    // file must not build megabytes per call.
    if (out.size() + std::max<size_t>(text.size(), width < 0 ? 0 : static_cast<size_t>(width)) >
        kMaxFormatResult)
      TooLong(format);
    out += Pad(text, width, left);
  }
  // The check in the loop runs only at placeholders, so literal text after the last one is
  // measured here.
  if (out.size() > kMaxFormatResult) TooLong(format);
  return out;
}

}  // namespace platform
