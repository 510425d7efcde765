/*
 * Looks settings up by name and turns their stored text into a flag, a number or a view.
 */
#include "game/settings/read.hpp"

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"

namespace settings {

bool text_enabled(const std::string* v) {
  if (!v || v->empty() || *v == "0") return false;
  // The length is tested first, so longer texts are never lower-cased: "OFF" is false, "off " is
  // true.
  return !(v->size() == 3 && base::to_ascii_lower(*v) == "off");
}

float text_number(const std::string* v) {
  if (!v) return 0.0f;
  return base::parse_f32(base::trim_unicode(*v)).value_or(0.0f);
}

bool setting_enabled(const Settings& s, std::string_view name) { return text_enabled(s.find(name)); }
float setting_f32(const Settings& s, std::string_view name) { return text_number(s.find(name)); }

// The view points into the record, so it must not outlive the stored text.
std::string_view setting_text(const Settings& s, std::string_view name) {
  const std::string* v = s.find(name);
  return v ? std::string_view(*v) : std::string_view{};
}

}  // namespace settings
