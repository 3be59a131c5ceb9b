// The platform's format routine. Patterns are user text (name patterns,
// language files), so they are parsed here and never reach printf.
//
//   "%" [index ":"] ["-"] [width] ["." precision] type     type: d u x s
//   "%%" gives one "%".
//
// A placeholder that does not fit its argument, an unknown type, a missing
// argument or a result longer than kMaxFormatResult raises EConvertError
// quoting the format.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// Status lines and file names; far more than either ever needs.
constexpr size_t kMaxFormatResult = 64 * 1024;

using FormatArg = std::variant<int64_t, std::string>;

std::string Format(const std::string& format, const std::vector<FormatArg>& args);

}  // namespace platform
