/*
 * Asks the platform layer for folder paths; an unknown program path gives an empty folder, not an
 * error.
 */
#include "core/KnownFolders.h"

#include "platform/Paths.h"
#include "platform/System.h"

std::string GetSpecialFolderPath(void* owner, int folder) {
  return platform::SpecialFolderPath(owner, folder);
}

std::string ProgramFolder() {
  const std::string program = platform::ProgramFileName();
  if (program.empty()) return std::string();
  return platform::ExtractFilePath(program);
}
