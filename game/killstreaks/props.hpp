#pragma once
// What the hands hold while a call-in's item is up: the item's own view
// model has no phone or laptop, so one of its parts is hidden and a world
// model (the phone or the open laptop) hangs from an anchor that follows a
// bone of the hands' rig every frame, with a tunable offset.
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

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

// On the laptop prop's flat screen: its size in metres. The screen shows the
// laptop screen image.
struct LaptopScreen {
  float width = 0;
  float height = 0;
};

// The screen's placement relative to the anchor, from the tunables
// hands.screen.off (out of the lid) and hands.screen.up (along it).
eng::Transform laptop_screen_transform();
// The screen's width and height in metres (hands.screen.w and .h, inches).
glm::vec2 laptop_screen_size();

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
// model or the parent bone is missing. The laptop also gets its screen,
// showing `screen_image`, once that image exists.
void build_hardpoint_hand_props(eng::Commands& commands, content::Content& content, models::ModelAssets assets,
                                models::Skeleton& skeleton, std::string_view item_weapon,
                                const eng::RenderLayers& layers,
                                std::optional<eng::render::ImageId> screen_image = std::nullopt);

// The laptop's flat screen under `anchor`: a quad of the screen's size with
// an unlit material showing `image`, casting no shadow.
eng::Entity spawn_laptop_prop_screen(eng::Commands& commands, eng::Entity anchor, eng::render::ImageId image,
                                     const eng::RenderLayers& layers, eng::Assets<eng::Mesh>& meshes,
                                     eng::Assets<eng::StandardMaterial>& materials);

// Each frame: every anchor takes its followed bone's pose plus the offset.
void follow_prop_anchors(eng::World& world);

}  // namespace killstreaks::hands
