#pragma once
// What the hands hold while a call-in's item is up: the item's own view
// model has no phone or laptop, so one of its parts is hidden and a world
// model (the phone or the open laptop) hangs from an anchor that follows a
// bone of the hands' rig every frame, with a tunable offset.
#include <string_view>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"

namespace killstreaks::hands {

// On the anchor entity: the rig bone it follows and whether it holds the laptop.
struct PropAnchor {
  eng::Entity follow;
  bool laptop = false;
};

// Which bones an item uses and what it holds.
struct PropRow {
  std::string_view hidden;  // the rig bone hidden
  std::string_view parent;  // the anchor's parent bone
  std::string_view follow;  // the bone the anchor follows
  std::string_view model;   // the prop model
  bool laptop = false;
};
PropRow prop_row(std::string_view item_weapon);

// The anchor's local transform: the followed bone's rotation and
// translation (`base`, none for the identity) followed by the tunable offset
// of the phone or the laptop.
eng::Transform anchor_transform(const eng::Transform* base, bool laptop);

// Hides the item's part, then spawns the anchor and the prop under the
// parent bone on the view model's layers; logs and stops when the prop
// model or the parent bone is missing.
void build_hardpoint_hand_props(eng::Commands& commands, content::Content& content, models::ModelAssets assets,
                                models::Skeleton& skeleton, std::string_view item_weapon,
                                const eng::RenderLayers& layers);

// Each frame: every anchor takes its followed bone's pose plus the offset.
void follow_prop_anchors(eng::World& world);

}  // namespace killstreaks::hands
