#include "game/ui/hud/panel_text.hpp"

#include "game/ui/state.hpp"

namespace ui::hud {

std::string panel_localized(const UiState& state, std::string_view key, std::string_view fallback) {
  if (!state.content) return std::string(fallback);
  std::string text = localize_text(*state.content, "@" + std::string(key));
  return text == key ? std::string(fallback) : text;
}

void replace_every(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace ui::hud
