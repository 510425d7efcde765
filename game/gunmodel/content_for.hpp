#pragma once
// The gun content a weapon's model is built from, chosen by the weapon
// name's prefix: an optional game's (once its loader has finished) or the
// base game's.
#include <string_view>

#include "engine/core/world.hpp"
#include "game/content/content.hpp"

namespace eng {
class SystemConfig;
}

namespace gunmodel {

// The optional game's content for its weapons (null while it is not loaded
// or not installed); `base` for the base game's.
content::Content* gun_content_for(eng::World& world, std::string_view weapon, content::Content* base);
// Whether the weapon's optional game is still loading its gun content (its
// loader runs): gun_content_for gives null now and the content later.
bool gun_content_loading(eng::World& world, std::string_view weapon);
// Declares on `systems` the optional games' content slots gun_content_for
// looks into and starts loading.
eng::SystemConfig& writes_gun_contents(eng::SystemConfig& systems);

}  // namespace gunmodel
