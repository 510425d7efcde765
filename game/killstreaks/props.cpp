/*
 * Gives the hands a laptop or phone while a call-in's item is up. Building looks up a row of bone
 * names by weapon, hides a bone, then spawns an anchor under the parent bone and the prop model
 * under that anchor. The anchor is spawned at the identity; the per-frame step gives it its real
 * pose from the followed bone and the tunables, so tuning changes show on props already in the
 * hands. The laptop's screen is a separate quad placed in the anchor's frame.
 */
#include "game/killstreaks/props.hpp"

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/render/mesh.hpp"
#include "game/killstreaks/tunables.hpp"
#include "game/tune/store.hpp"

namespace killstreaks::hands {

namespace {

constexpr float kInch = 0.0254f;
constexpr float kDeg = 0.017453292f;

// The placement keys of the laptop and of the phone.
struct PropKeys {
  // References, not values: the tables can be constexpr while tune::get still reads the current
  // setting at each call.
  const tune::Tunable &x, &y, &z, &yaw, &pitch, &roll, &scale;
};
constexpr PropKeys kLaptopKeys{tunable::kHandsLaptopX,     tunable::kHandsLaptopY,    tunable::kHandsLaptopZ,
                               tunable::kHandsLaptopYaw,   tunable::kHandsLaptopPitch, tunable::kHandsLaptopRoll,
                               tunable::kHandsLaptopScale};
constexpr PropKeys kPhoneKeys{tunable::kHandsPhoneX,   tunable::kHandsPhoneY,    tunable::kHandsPhoneZ,
                              tunable::kHandsPhoneYaw, tunable::kHandsPhonePitch, tunable::kHandsPhoneRoll,
                              tunable::kHandsPhoneScale};

}  // namespace

// Unlisted weapon names fall through to the phone row, so a new laptop item needs its own line
// here.
PropRow prop_row(std::string_view item_weapon) {
  if (item_weapon == "briefcase_bomb_mp") return {"j_gun", "tag_weapon", "j_gun", "com_laptop_2_open", true};
  if (item_weapon == "airstrike_mp") return {"tag_clip2", "j_gun", "tag_clip2", "com_laptop_2_open", true};
  return {"tag_clip2", "j_gun", "tag_clip2", "com_cellphone_on", false};
}

eng::Transform anchor_transform(const eng::Transform* base, bool laptop) {
  const PropKeys& k = laptop ? kLaptopKeys : kPhoneKeys;
  const float x = tune::get(k.x), y = tune::get(k.y), z = tune::get(k.z);
  const float yaw = tune::get(k.yaw), pitch = tune::get(k.pitch), roll = tune::get(k.roll), scale = tune::get(k.scale);
  // Swaps the tunables' axes for the engine's: z becomes height and y is negated into depth. With
  // x = 0, y = 0.5, z = -2 the offset is (0, -0.0508, -0.0127) m.
  const glm::vec3 offset = kInch * glm::vec3(x, z, -y);
  // Roll applies first, then pitch, then yaw; changing the order changes the pose as soon as two
  // of the angles are set.
  const glm::quat turn = glm::angleAxis(yaw * kDeg, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch * kDeg, glm::vec3(1, 0, 0)) *
                         glm::angleAxis(roll * kDeg, glm::vec3(0, 0, 1));
  const glm::quat base_rotation = base ? base->rotation : glm::quat(1, 0, 0, 0);
  const glm::vec3 base_translation = base ? base->translation : glm::vec3(0);
  eng::Transform out;
  // The base rotation turns the offset too, so the prop keeps its place in the hand as the bone
  // turns. The base's scale is left out.
  out.translation = base_translation + base_rotation * offset;
  out.rotation = base_rotation * turn;
  out.scale = glm::vec3(scale);
  return out;
}

eng::Transform laptop_screen_transform() {
  // The lid leans back 14.962 degrees; its centre is at (-7.35, 8.4, 0.05) inches in the anchor's frame.
  constexpr float c = 0.9660966f, s = 0.2581809f;
  // In the anchor's xy plane, off runs along (c, s), out of the lid, and up along (-s, c), so the
  // two tunables stay independent. With both at 0 the screen sits on the lid's centre.
  const float off = tune::get(tunable::kHandsScreenOff), up = tune::get(tunable::kHandsScreenUp);
  eng::Transform t;
  t.translation = kInch * glm::vec3(c * off - 7.35f - s * up, s * off + 8.4f + c * up, 0.05f);
  // Turns the quad's +z normal to (c, s, 0) and its +y to (-s, c, 0), the same two directions as
  // above. A new lid angle must change c, s and this quaternion together.
  t.rotation = glm::quat(0.7010878f, -0.0920644f, 0.7010878f, 0.0920644f);  // w, x, y, z
  return t;
}

glm::vec2 laptop_screen_size() {
  return kInch * glm::vec2(tune::get(tunable::kHandsScreenW), tune::get(tunable::kHandsScreenH));
}

void build_hardpoint_hand_props(eng::Commands& commands, content::Content& content, models::ModelAssets assets,
                                models::Skeleton& skeleton, std::string_view item_weapon,
                                const eng::RenderLayers& layers, std::optional<eng::render::ImageId> screen_image) {
  const PropRow row = prop_row(item_weapon);
  // Comes before the checks, so the bone is hidden even when there is no prop to show.
  models::skeleton_hide_bone(skeleton, row.hidden);
  auto model = models::spawn_zone_model(content, row.model, assets);
  const auto parent = models::skeleton_bone_entity(skeleton, row.parent);
  if (!model || !parent) {
    eng::log::warn("hardpoint hands: no {} (or no {}) to hold", row.model, row.parent);
    return;
  }
  // A missing follow bone is not fatal: the null entity makes follow_prop_anchors use the identity
  // as base.
  const auto follow = models::skeleton_bone_entity(skeleton, row.follow);
  const eng::Entity anchor =
      commands.spawn(PropAnchor{follow.value_or(eng::Entity{}), row.laptop}, eng::Transform{}, eng::Visibility::Inherited,
                     eng::Name{"hand prop"}, eng::ChildOf{*parent})
          .id();
  models::Skeleton prop;
  models::SkeletonSpawnRequest req;
  req.render_layers = std::vector<std::uint64_t>{layers.mask};
  req.model = model;
  req.parent = anchor;
  req.casts_shadows = false;
  models::spawn_skeleton(commands, prop, req);
  if (row.laptop && screen_image)
    spawn_laptop_prop_screen(commands, anchor, *screen_image, layers, assets.meshes, assets.materials);
}

eng::Entity spawn_laptop_prop_screen(eng::Commands& commands, eng::Entity anchor, eng::render::ImageId image,
                                     const eng::RenderLayers& layers, eng::Assets<eng::Mesh>& meshes,
                                     eng::Assets<eng::StandardMaterial>& materials) {
  const glm::vec2 size = laptop_screen_size();
  eng::StandardMaterial screen;
  // White with unlit shows the image's own colours, untouched by scene lighting.
  screen.base_color = glm::vec4(1.0f);
  screen.base_color_texture = eng::ImageRef(image);
  screen.unlit = true;
  return commands
      .spawn(LaptopScreen{size.x, size.y}, eng::Mesh3d{meshes.add(eng::Mesh::quad(size.x, size.y))},
             eng::MeshMaterial3d{materials.add(std::move(screen))}, laptop_screen_transform(), eng::NotShadowCaster{},
             layers, eng::Name{"laptop prop screen"}, eng::ChildOf{anchor})
      .id();
}

void follow_prop_anchors(eng::World& world) {
  // New poses are gathered first and written after the query, so the loop does not change
  // transforms it is iterating over.
  std::vector<std::pair<eng::Entity, eng::Transform>> writes;
  for (auto [e, anchor, tf] : world.query<PropAnchor, eng::Transform>()) {
    std::optional<eng::Transform> base;
    if (world.is_alive(anchor.follow))
      if (const auto* b = world.get<eng::Transform>(anchor.follow)) {
        // The bone's own Transform is taken without any change of frame, so the result fits a
        // followed bone that hangs from the anchor's parent bone.
        eng::Transform t;
        t.translation = b->translation;
        t.rotation = b->rotation;
        base = t;
      }
    const eng::Transform want = anchor_transform(base ? &*base : nullptr, anchor.laptop);
    // An anchor whose bone and tunables have not moved is not written at all.
    if (!(want == tf)) writes.emplace_back(e, want);
  }
  for (auto& [e, t] : writes)
    if (auto* tf = world.get_mut<eng::Transform>(e)) *tf = t;
}

}  // namespace killstreaks::hands
