/*
 * Ties one fixed extension, verb and caption to the platform's shell-verb calls; adding, removing
 * and looking up use the same extension and verb, so they concern one entry.
 */
#include "core/ShellEntry.h"

#include "platform/ShellVerb.h"
#include "platform/System.h"

namespace {

const char kExtension[] = "nds";
const char kVerb[] = "TrimWithKavrel";
const char kCaption[] = "Trim this ROM";

}  // namespace

bool SetContextMenuEntry(bool enable) {
  if (enable)
    return platform::RegisterShellVerb(kExtension, kVerb, kCaption, platform::ProgramFileName());
  return platform::UnregisterShellVerb(kExtension, kVerb);
}

bool ContextMenuEntryExists() {
  return platform::ShellVerbExists(kExtension, kVerb);
}
