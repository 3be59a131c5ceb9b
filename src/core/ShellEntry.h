// The "Trim this ROM" entry for .nds files in the file manager's menu.
#pragma once

// Registers the verb for .nds files with this program (true), or removes it
// (false). Returns the outcome of the register or unregister call; refused
// changes raise ERegistryException.
bool SetContextMenuEntry(bool enable);
// Whether the verb is registered for .nds files.
bool ContextMenuEntryExists();
