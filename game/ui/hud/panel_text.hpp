#pragma once
// The HUD panels' localised texts with their English fallbacks.
#include <string>
#include <string_view>

#include "game/ui/assets/handle.hpp"

namespace ui::hud {

// The localised text of `key`, or `fallback` when the loaded strings lack it.
std::string panel_localized(const assets::ContentHandle& content, std::string_view key, std::string_view fallback);

}  // namespace ui::hud
