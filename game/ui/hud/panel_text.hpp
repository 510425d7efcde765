#pragma once
// Small text helpers the HUD panels share: a localised text with its English
// fallback, and replacing every occurrence of a placeholder.
#include <string>
#include <string_view>

namespace ui {
struct UiState;
}

namespace ui::hud {

// The localised text of `key`, or `fallback` when the loaded strings lack it.
std::string panel_localized(const UiState& state, std::string_view key, std::string_view fallback);

// Every occurrence of `from` in `text` becomes `to` (replacements are not scanned again).
void replace_every(std::string& text, std::string_view from, std::string_view to);

}  // namespace ui::hud
