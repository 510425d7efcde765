#pragma once
// The classic custom camo screens, built anew at every opening on the
// challenges-page look: the list "tarnwick_camo_picker" (eight slots and the
// create, edit, delete and remove buttons) and the editor
// "tarnwick_camo_editor" (a choice row per camo field, the name field, save,
// cancel and the 24 palette swatches). Their buttons run the "ccamo..."
// commands of custom_camo.hpp.
#include <memory>
#include <optional>
#include <string_view>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::camos {

// The reticle editor "tarnwick_reticle" (shape, colour and size rows, save
// and reset): `existing` when there is one, none for another name, else built.
std::shared_ptr<const drelk::zone::generic::Menu> reticle_menu_build(
    std::shared_ptr<const drelk::zone::generic::Menu> existing, const assets::ContentHandle& content,
    std::string_view name);

// The built menu for those two names (lower-cased), none for any other.
std::optional<drelk::zone::generic::Menu> build_custom_camo_menus(const MenuCore& core, const StatsStore& stats,
                                                                  const assets::ContentHandle& content,
                                                                  std::string_view name);

}  // namespace ui::camos
