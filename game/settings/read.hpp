#pragma once
// The three ways a setting's text is read.
#include <string_view>

#include "game/settings/settings.hpp"

namespace settings {

// False when missing, empty, exactly "0" or "off" in any ASCII case; true
// for every other text (no trimming).
bool setting_enabled(const Settings& s, std::string_view name);
// The text trimmed of Unicode white space, read as a decimal number
// (infinity and not-a-number included); 0 when missing or unreadable.
float setting_f32(const Settings& s, std::string_view name);
// The same two rules on a stored text (null: missing).
bool text_enabled(const std::string* text);
float text_number(const std::string* text);
// The stored text, or empty when missing.
std::string_view setting_text(const Settings& s, std::string_view name);

}  // namespace settings
