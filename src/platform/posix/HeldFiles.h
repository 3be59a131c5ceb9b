// Files this process holds open with a deny-write share mode, by identity.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::posix {

enum class HoldKind { kReader, kWriter };

// False when the hold conflicts with one already taken (a writer excludes
// every other hold; readers share).
bool TryHold(dev_t dev, ino_t ino, HoldKind kind);
void Release(dev_t dev, ino_t ino, HoldKind kind);
bool IsHeld(dev_t dev, ino_t ino);
// Whether another process holds an advisory lock on the file.
bool LockedElsewhere(const std::string& path);

}  // namespace platform::posix
