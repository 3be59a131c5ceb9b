/*
 * Reads and writes whole files in binary mode; a file that cannot be opened reads as an empty
 * string.
 */
#include <fstream>
#include <sstream>

#include "support/TestDir.h"

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  return static_cast<bool>(out);
}
