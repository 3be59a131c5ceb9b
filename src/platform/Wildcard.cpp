#include "platform/FindFiles.h"

namespace platform {

namespace {

char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool Match(const char* n, const char* end, const char* m) {
  // Iterative '*' backtracking: linear in practice, no recursion depth.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (n != end) {
    if (*m == '*') {
      star = m++;
      resume = n;
    } else if (*m == '?' || (*m && Fold(*m) == Fold(*n))) {
      ++m;
      ++n;
    } else if (star) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == 0;
}

}  // namespace

bool MatchesMask(std::string_view name, const std::string& mask) {
  const size_t m = mask.size();
  if (m > 0 && mask[0] == '*') {
    if (m == 1 || (m == 3 && mask[1] == '.' && mask[2] == '*')) return true;
    // "*.nds", the mask of every search: the end of the name compared once,
    // where the general match would try each place the star could stop.
    size_t k = 1;
    while (k < m && mask[k] != '*' && mask[k] != '?') ++k;
    if (k == m) {
      const size_t tail = m - 1;
      if (name.size() < tail) return false;
      const char* n = name.data() + name.size() - tail;
      for (size_t i = 0; i < tail; ++i)
        if (Fold(n[i]) != Fold(mask[i + 1])) return false;
      return true;
    }
  }
  return Match(name.data(), name.data() + name.size(), mask.c_str());
}

}  // namespace platform
