/*
 * Looks up a panel's text by key in the loaded strings.
 */
#include "game/ui/hud/panel_text.hpp"

#include "game/ui/assets/ui_content.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::hud {

std::string panel_localized(const assets::ContentHandle& content, std::string_view key, std::string_view fallback) {
  if (!content) return std::string(fallback);
  std::string text = localize_text(*content, "@" + std::string(key));
  // A result equal to the key counts as missing, so the fallback shows.
  return text == key ? std::string(fallback) : text;
}

}  // namespace ui::hud
