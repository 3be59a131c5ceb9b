// Our action in Thunar's custom actions (uca.xml), which also holds the
// user's own: the file is edited as text, so every byte outside our
// <action> element stays as it is. Ours is the action whose <unique-id> is
// our id. A text that is not well-formed XML, or whose root is not
// <actions>, raises EConvertError saying why; nothing is changed then.
#pragma once

#include <string>

namespace platform {

bool HasThunarAction(const std::string& xml, const std::string& id);
// Our action (one <action> element) in place of the first earlier one and
// the others gone; else added at the end, before </actions>.
std::string WithThunarAction(const std::string& xml, const std::string& id,
                             const std::string& action);
// The text without our action; undoes what WithThunarAction added.
std::string WithoutThunarAction(const std::string& xml, const std::string& id);

}  // namespace platform
