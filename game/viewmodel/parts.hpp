#pragma once
// The revolver's reload-only parts (speed loader, rounds, spent cases) are
// hidden on the view model except while it reloads.
#include <string_view>

#include "engine/core/app.hpp"
#include "game/models/skeleton.hpp"

namespace viewmodel {

// Whether the weapon is the revolver: its name, leading "ulkor_"s removed, begins with "357magnum".
bool has_reload_parts(std::string_view weapon_name);
// Shows (reloading) or hides the reload tags the skeleton has.
void set_reload_parts(models::Skeleton& skeleton, bool reloading);

void view_model_parts(eng::World& world);

struct ViewModelPartsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace viewmodel
