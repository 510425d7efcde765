/*
 * Decides which bodies each local slot's camera draws, and moves a third-person slot's camera
 * behind the shoulder. The per-slot flags in ThirdPersonView drive it: toggle_view flips them and
 * the other systems read them. The layer functions form one numbering scheme shared by the bodies
 * and the split-screen cameras, so a number changed on one side must change on the other. Camera
 * placement takes the camera's current position as the eye, so the first-person position must be
 * written before it in each frame.
 */
#include "game/wardrobe/camera.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/cover/camera.hpp"
#include "game/cover/cover.hpp"
#include "game/killcam/killcam.hpp"
#include "game/loadout/loadout.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/match_config.hpp"
#include "game/match/roster.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/camera.hpp"

namespace wardrobe::camera {
namespace {

constexpr std::uint32_t kSolidWorld = collision::kMaskWorld;

bool spectator_match(const eng::World& world) {
  return world.has_resource<match::SpectatorMode>() || world.has_resource<state::SpectateRequest>();
}

eng::RenderLayers layers_of(const std::set<unsigned>& set) {
  eng::RenderLayers out = eng::RenderLayers::none();
  for (unsigned l : set) out = out.with(l);
  return out;
}

// What show_local_bodies applied last, per slot.
struct Applied {
  std::array<bool, 4> awaiting{}, killcam{};
};

}  // namespace

ThirdPersonView third_person_view_from_env() {
  const bool on = base::env_present("TARNWICK_THIRDPERSON");
  return ThirdPersonView{{on, on, on, on}};
}

// In split screen slots 0 to 3 get layers 31 to 34 and higher slots share 34; the view is ignored
// there, because slot_camera_layer_set decides which cameras draw the layer. A lone player's body
// is on layer 2 in first person and on the default layer 0 otherwise.
unsigned local_body_layer_for(std::uint64_t slot, std::uint32_t local_players, bool third_person,
                              bool killcam_playing) {
  if (local_players > 1) return static_cast<unsigned>(31 + std::min<std::uint64_t>(slot, 3));
  return !third_person && !killcam_playing ? 2u : 0u;
}

// Each mask has a layer of its own, so a camera can leave out exactly the bodies hidden from its
// slot. Masks 1 to 15 give layers 45 to 59; a body hidden from slots 0 and 2 has mask 5 and layer
// 49.
unsigned watched_body_layer(std::uint8_t hidden) { return 44u + (hidden & 15u); }

// Slot 0 of two in first person gets 0, 40, 35 and the other body's 32, plus 46, 48 and so on to
// 58 for the masks without bit 0. In third person it loses 35 and gains its own body's 31.
std::set<unsigned> slot_camera_layer_set(std::uint64_t slot, std::uint32_t local_players, bool third_person) {
  const auto c = static_cast<unsigned>(slot);
  std::set<unsigned> out = {0, 40 + c};
  if (!third_person) out.insert(35 + c);
  for (unsigned i = 0; i < local_players; ++i)
    if (i != c || third_person) out.insert(31 + i);
  // A slot above 3 has no bit in the mask and so draws all the watched layers; testing that first
  // also keeps the shift in range.
  for (unsigned hidden = 1; hidden < 16; ++hidden)
    if (c > 3 || !(hidden & (1u << c))) out.insert(watched_body_layer(static_cast<std::uint8_t>(hidden)));
  return out;
}

std::string view_log_line(std::uint64_t slot, bool third_person) {
  return fmt::format("view: {}{}", third_person ? "third person" : "first person",
                     slot == 0 ? std::string() : fmt::format(" (player {})", slot + 1));
}

// Shortens the offset along its own line, so a wall pulls the camera toward the eye without
// changing the direction. Of the full 2.345, a hit at 0.5 leaves 0.3476 and a hit at 0.1 is
// clamped to 0, at the eye itself.
glm::vec3 shoulder_camera_position(glm::vec3 eye, glm::quat rotation, std::optional<float> wall_hit) {
  const glm::vec3 o = rotation * kShoulderOffset;
  const float d = glm::length(o);
  if (!(d > 0)) return eye;
  float distance = d;
  if (wall_hit) distance = std::min(d, std::max(*wall_hit - kWallMargin, 0.0f));
  return eye + o / d * distance;
}

void toggle_view(eng::World& world) {
  if (spectator_match(world)) return;
  std::vector<std::uint64_t> flips;
  for (auto [e, slot, input] : world.query<splitscreen::LocalSlot, splitscreen::PlayerInput>())
    if (input.device == splitscreen::kKeyboardMouse && input.key_pressed(eng::KeyCode::F5) && slot.slot <= 3)
      flips.push_back(slot.slot);
  // Returning before resource_mut leaves the view untouched when no key was pressed;
  // show_local_bodies applies every body again whenever the view counts as changed.
  if (flips.empty()) return;
  auto& view = world.resource_mut<ThirdPersonView>();
  for (std::uint64_t s : flips) {
    view.flags[s] = !view.flags[s];
    spdlog::info("{}", view_log_line(s, view.flags[s]));
  }
}

void show_local_bodies(eng::World& world) {
  const auto* view = world.try_resource<ThirdPersonView>();
  if (view == nullptr) return;
  const bool view_changed = world.resource_changed<ThirdPersonView>();
  // Only a replay on screen shows the body to its owner: while one waits to
  // start, the dead player's own camera lies at the body.
  const bool killcam = killcam::killcam_replay_showing(world);
  const std::uint32_t n = splitscreen::local_player_count(world);
  std::array<std::optional<bool>, 4> awaiting;
  for (auto [e, slot, waits] : world.query<splitscreen::LocalSlot, const player::AwaitingClass*>()) {
    const std::size_t s = std::min<std::uint64_t>(slot.slot, 3);
    if (!awaiting[s]) awaiting[s] = waits != nullptr;
  }
  Applied& memory = world.local<Applied>();
  // The loop compares with this copy, since it overwrites the memory as it goes: two bodies in one
  // slot must both see the change.
  const Applied before = memory;
  struct Apply {
    eng::Entity body;
    std::vector<eng::Entity> meshes;
    unsigned layer;
    bool hidden;
  };
  std::vector<Apply> applies;
  for (auto [e, local] : world.query<LocalBody>()) {
    const std::size_t s = std::min<std::uint64_t>(local.slot, 3);
    const bool waits = awaiting[s].value_or(false);
    memory.awaiting[s] = waits;
    memory.killcam[s] = killcam;
    // Meshes are written only on a change, so a layer that hide_watched_bodies gave them is not
    // overwritten each frame.
    const bool apply = view_changed || waits != before.awaiting[s] || killcam != before.killcam[s] ||
                       world.is_changed<LocalBody>(e);
    if (apply) applies.push_back({e, local.meshes, local_body_layer_for(s, n, view->third(s), killcam), waits});
  }
  if (!applies.empty()) {
    auto cmds = world.commands();
    for (const Apply& a : applies) {
      for (eng::Entity m : a.meshes)
        if (world.is_alive(m)) cmds.entity(m).insert(eng::RenderLayers::layer(a.layer));
      cmds.entity(a.body).insert(a.hidden ? eng::Visibility::Hidden : eng::Visibility::Inherited);
    }
  }

  if (n < 2) return;
  std::vector<std::pair<eng::Entity, eng::RenderLayers>> wanted;
  for (auto [e, cam] : world.query<splitscreen::SlotCamera>())
    wanted.emplace_back(e, layers_of(slot_camera_layer_set(cam.slot, n, view->third(cam.slot))));
  for (const auto& [e, want] : wanted) {
    if (world.has<eng::RenderLayers>(e))
      world.set_if_changed(e, want);
    else
      world.commands().insert(e, want);
  }
}

void hide_watched_bodies(eng::World& world) {
  const auto* view = world.try_resource<ThirdPersonView>();
  // Slots in first person that follow a teammate, by the teammate's pawn.
  std::map<eng::Entity, std::uint8_t> watchers;
  for (auto [e, slot, watching] : world.query<const splitscreen::LocalSlot, const player::Spectating>())
    if (slot.slot <= 3 && !(view && view->third(slot.slot)) && world.is_alive(watching.target))
      watchers[watching.target] |= static_cast<std::uint8_t>(1u << slot.slot);

  struct Hidden {
    std::map<eng::Entity, std::uint8_t> roots;  // body root: the slots it was left out of
  };
  Hidden& memory = world.local<Hidden>();
  const std::uint32_t n = splitscreen::local_player_count(world);
  const bool killcam = killcam::killcam_replay_showing(world);
  struct Apply {
    std::vector<eng::Entity> meshes;
    std::optional<eng::RenderLayers> layers;  // none: the default layer
  };
  std::vector<Apply> applies;
  std::map<eng::Entity, std::uint8_t> now;
  for (auto [root, owner, local, held] :
       world.query<const thirdperson::BodyOwner, const LocalBody*, const thirdperson::HeldGun*>()) {
    const auto w = watchers.find(owner.pawn);
    const auto before = memory.roots.find(root);
    // Only bodies watched now or left out last frame go on; the second kind need their own layer
    // back.
    if (w == watchers.end() && before == memory.roots.end()) continue;
    // The body's meshes: its own and those of the gun in its hand.
    std::vector<eng::Entity> meshes;
    if (local) {
      meshes = local->meshes;
    } else {
      for (eng::Entity d : eng::descendants_of(world, root))
        if (world.has<eng::Mesh3d>(d)) meshes.push_back(d);
      if (held) meshes.insert(meshes.end(), held->meshes.begin(), held->meshes.end());
    }
    if (w != watchers.end()) {
      // The watched layer replaces the body's slot layer, so the owner's bit must be carried in
      // the mask: slot 0 following slot 1's body, both in first person, gives 1 | 2 = 3 and layer
      // 47.
      std::uint8_t hidden = w->second;
      // A split-screen player's own body stays out of its own first-person view too.
      if (local && n > 1 && local->slot <= 3 && !(view && view->third(local->slot)))
        hidden |= static_cast<std::uint8_t>(1u << local->slot);
      now[root] = hidden;
      applies.push_back({std::move(meshes), eng::RenderLayers::layer(watched_body_layer(hidden))});
    } else if (local) {
      const std::uint64_t s = std::min<std::uint64_t>(local->slot, 3);
      applies.push_back({std::move(meshes), eng::RenderLayers::layer(local_body_layer_for(
                                                s, n, view && view->third(s), killcam))});
    } else {
      applies.push_back({std::move(meshes), std::nullopt});
    }
  }
  // Stored before the early return, so a root that has vanished is forgotten even when there is
  // nothing to apply.
  memory.roots = std::move(now);
  if (applies.empty()) return;
  auto cmds = world.commands();
  for (const Apply& a : applies)
    for (eng::Entity m : a.meshes) {
      if (!world.is_alive(m)) continue;
      const auto* has = world.get<eng::RenderLayers>(m);
      if (a.layers && (!has || !(*has == *a.layers))) cmds.entity(m).insert(*a.layers);
      else if (!a.layers && has) cmds.entity(m).remove<eng::RenderLayers>();
    }
}

// Reads the eye from the transform it then overwrites, so a second run without the eye being
// restored would move the camera back twice.
void place_third_person_camera(eng::World& world) {
  if (spectator_match(world)) return;
  const auto* view = world.try_resource<ThirdPersonView>();
  if (view == nullptr) return;
  std::array<bool, 4> has_pawn{};
  for (auto [e, slot] : world.query<splitscreen::LocalSlot>())
    if (slot.slot <= 3) has_pawn[slot.slot] = true;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto* cover_view = world.try_resource<cover::CoverView>();
  const bool cover_camera = cover::cover_enabled(world);
  const bool killcam = killcam::killcam_replay_showing(world);
  for (auto [e, cam, tf] : world.query<splitscreen::SlotCamera, eng::Mut<eng::Transform>>()) {
    const std::uint64_t s = cam.slot;
    if (s > 3 || !view->third(s) || !has_pawn[s]) continue;
    if (s == 0 && killcam) continue;
    const glm::vec3 eye = tf.translation;
    // Cover takes over completely: with no CoverView the camera stays at the eye and gets no
    // shoulder offset.
    if (cover_camera) {
      if (cover_view) tf.translation = cover::cover_camera_offset(spatial.world(), eye, tf.rotation, s, *cover_view);
      continue;
    }
    const glm::vec3 o = tf.rotation * kShoulderOffset;
    const float d = glm::length(o);
    // The ray reaches one margin past the full offset, so a wall just behind the final spot still
    // counts: a hit at 2.40 puts the camera at 2.2476 instead of 2.345.
    std::optional<float> hit;
    if (d > 0)
      if (auto h = spatial.cast_ray(eng::physics::Ray{eye, o / d, d + kWallMargin, true},
                                    eng::physics::QueryFilter::layers(kSolidWorld)))
        hit = h->distance;
    tf.translation = shoulder_camera_position(eye, tf.rotation, hit);
  }
}

}  // namespace wardrobe::camera
