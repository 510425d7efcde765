// The weapon effects of every shot: the muzzle flash and shell ejection on
// the gun in view or in the world, the shell landing on the floor, the
// impact where the bullet stopped, and the exit effect and blood splat of a
// killing hit.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "drelk/fx/convert.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/fx/runtime.hpp"
#include "game/fx/tunables.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/match_random.hpp"
#include "game/terrain/surfaces.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/tune/store.hpp"

namespace fx {
namespace {

// Compared with an asset's type number when weapon_effect_names searches the zones for a weapon.
constexpr std::uint32_t kWeaponAssetType = 23;
constexpr std::uint32_t kImpactTableAssetType = 26;
constexpr std::uint32_t kWorldMask = collision::kMaskWorld;
constexpr float kTwoPi = 6.2831853f;

// The effects' spins about their axis: cosmetic streams of the match, one
// for the shots' effects and one for the bullets' impacts.
constexpr std::uint64_t kShotSpinSalt = 0x73686f747370696eull;
constexpr std::uint64_t kImpactSpinSalt = 0x696d706163747370ull;

float random_spin(base::ChaCha12Rng& rng) { return kTwoPi * rng.uniform_float(); }

// Empty for a vector too short to have a direction, and for NaN or infinite lengths. The negated
// comparison is what catches NaN, since l <= 1e-12f would be false for it. Callers chain value_or
// to pick their own fallback direction.
std::optional<glm::vec3> normalized(glm::vec3 v) {
  const float l = glm::length(v);
  if (!(l > 1e-12f) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

// The last candidate weapon_effect_names tries, when neither the weapon's own name nor its base
// name is found in the zones.
const char* class_fallback(std::int32_t weapon_class) {
  switch (weapon_class) {
    case 1: return "rpd_mp";
    case 2: return "mp5_mp";
    case 3: return "winchester1200_mp";
    case 4: return "colt45_mp";
    default: return "ak47_mp";
  }
}

// Rotation of the view: yaw about Y, then pitch about X (radians; forward -Z).
glm::quat view_rotation(const movement::ViewAngles& a) {
  // The right-hand factor acts on a vector first, so pitch tilts before yaw turns and the view
  // gets no roll. Positive pitch looks up and positive yaw turns towards -X.
  return glm::angleAxis(a.yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(a.pitch, glm::vec3(1, 0, 0));
}

// Takes an optional model so that callers can pass on a gun that was not found. A missing model,
// skeleton or bone gives an empty result, and the effect is then skipped.
std::optional<eng::Entity> bone_of(const eng::World& world, std::optional<eng::Entity> model, std::string_view name) {
  if (!model) return std::nullopt;
  const auto* sk = world.get<models::Skeleton>(*model);
  return sk ? models::skeleton_bone_entity(*sk, name) : std::nullopt;
}

std::optional<glm::vec3> world_position(const eng::World& world, std::optional<eng::Entity> e) {
  if (!e) return std::nullopt;
  const auto* g = world.get<eng::GlobalTransform>(*e);
  return g ? std::optional(g->translation()) : std::nullopt;
}

void queue_world(FxState& state, base::ChaCha12Rng& spin, const std::optional<std::string>& name, glm::vec3 at,
                 glm::vec3 forward, std::uint8_t view = 0, std::uint8_t slot = 0) {
  // An empty name draws nothing from the random stream, so later spins depend on which effects
  // were really queued.
  if (name) fx_queue_play(state, *name, effect_transform(at, forward, random_spin(spin)), view, slot);
}

// Two kinds of nothing come back: nullptr when the index is past the list, and a pointer to an
// empty optional when the slot exists but names no effect. Callers that want a fallback must test
// both. The pointer refers into the list, so it must not outlive it.
const std::optional<std::string>* element(const std::vector<std::optional<std::string>>& list, std::size_t i) {
  return i < list.size() ? &list[i] : nullptr;
}

struct WispSettings {
  bool on = false;
  std::uint32_t shots = 3;
  float size = 0.12f, grey = 0.8f;
};

WispSettings wisp_settings() {
  WispSettings w;
  w.on = tune::get(tunable::kFxWisp) > 0.0f;
  // The clamp comes before the cast because converting a negative or too large float to an
  // unsigned integer is undefined, and because a result of 0 would later be used as a divisor.
  w.shots = static_cast<std::uint32_t>(std::clamp(tune::get(tunable::kFxWispShots), 1.0f, 1.0e6f));
  w.size = std::max(tune::get(tunable::kFxWispSize), 0.01f);
  w.grey = std::max(tune::get(tunable::kFxWispGrey), 0.0f);
  return w;
}

// A thin smoke wisp rising from the muzzle, tinted grey and shrunk.
void queue_wisp(FxState& state, base::ChaCha12Rng& spin, const WispSettings& w, glm::vec3 at) {
  // The request is built by hand instead of through fx_queue_play so that its tint and scale can
  // be set before it is queued.
  FxRequest r = request_at("smoke/thin_light_smoke_m", effect_transform(at, {0, 1, 0}, random_spin(spin)), 0, 0);
  r.tint = glm::vec3(w.grey);
  r.scale = w.size;
  state.requests.push_back(std::move(r));
}

}  // namespace

// Maps a weapon's impact type to two indices into the impact table: the entry for the hit itself
// and the entry that play_kill_splats uses for the exit. Types 3 and 4 are crossed, giving 6, 7
// and 4, 5. Types 5 to 8 use one entry for both, so 5 gives 8, 8 and 8 gives 11, 11. Other types
// have no effects.
std::optional<std::pair<std::size_t, std::size_t>> impact_entries(std::int32_t impact_type) {
  switch (impact_type) {
    case 1: return std::pair<std::size_t, std::size_t>{0, 1};
    case 2: return std::pair<std::size_t, std::size_t>{2, 3};
    case 3: return std::pair<std::size_t, std::size_t>{6, 7};
    case 4: return std::pair<std::size_t, std::size_t>{4, 5};
    default:
      if (impact_type >= 5 && impact_type <= 8)
        return std::pair<std::size_t, std::size_t>{std::size_t(impact_type + 3), std::size_t(impact_type + 3)};
      return std::nullopt;
  }
}

// Searches the zones once and keeps the converted table in the state; the returned pointer refers
// to that copy. The tried flag is set only when content is present, so calls made before then do
// not use up the search. Null means that there is no table.
const drelk::fx::ImpactTable* fx_impact_table(FxState& state, const content::Content* content) {
  if (!state.impact_table_tried && content) {
    state.impact_table_tried = true;
    for (std::size_t z = 0; z < content->zone_count() && !state.impact_table; ++z)
      for (const auto& a : content->zone(z).assets)
        if (a.type == kImpactTableAssetType)
          if (const auto* g = std::get_if<drelk::GenericAsset>(&a.value)) {
            // The break leaves only the loop over this zone's assets; the outer loop stops through
            // its own test of state.impact_table.
            state.impact_table = drelk::fx::convert_fx_impact_table(content->zone(z), g->value);
            break;
          }
  }
  return state.impact_table ? &*state.impact_table : nullptr;
}

// Finds the four effect names of a weapon and caches them under its full name. Candidates run from
// the most specific to the class fallback, and the first one present in a zone wins even if some
// of its effects are empty. For a name such as ak47_silencer_mp the order is ak47_silencer_mp,
// ak47_mp, then the fallback of its class.
WeaponFxNames weapon_effect_names(FxState& state, const content::Content* content, const weapons::WeaponStats& w) {
  if (auto it = state.weapon_fx_names.find(w.name); it != state.weapon_fx_names.end()) return it->second.first;
  // find gives npos when there is no underscore, and the min then turns that into the whole name.
  const std::string base = w.name.substr(0, std::min(w.name.find('_'), w.name.size()));
  std::vector<std::string> candidates;
  if (w.name.find("_silencer") != std::string::npos) candidates.push_back(base + "_silencer_mp");
  candidates.push_back(base + "_mp");
  candidates.push_back(class_fallback(w.weapon_class));
  WeaponFxNames names;
  bool found = false;
  if (content)
    for (const std::string& c : candidates) {
      for (std::size_t z = 0; z < content->zone_count() && !found; ++z) {
        const auto& zone = content->zone(z);
        for (const auto& a : zone.assets)
          if (a.type == kWeaponAssetType && drelk::asset_name(a) == c)
            if (const auto* g = std::get_if<drelk::GenericAsset>(&a.value)) {
              auto read = [&](const char* member) { return drelk::generic_asset_ref_name(zone, g->value, member); };
              names = {read("viewFlashEffect"), read("worldFlashEffect"), read("viewShellEjectEffect"),
                       read("worldShellEjectEffect")};
              found = true;
              break;
            }
      }
      if (found) break;
    }
  // The flag beside the names says whether the first-person effects have been preloaded. It starts
  // false here, and preload_weapons_in_hand sets it.
  state.weapon_fx_names[w.name] = {names, false};
  return names;
}

namespace {

// What one frame's weapon effects look at.
struct ShotContext {
  const content::Content* content = nullptr;
  const wardrobe::camera::ThirdPersonView* tpv = nullptr;
  const eng::physics::SpatialQuery* spatial = nullptr;
  std::uint32_t views = 1;
  double now = 0;
  bool showcase = false;
  WispSettings wisp;
  // Without a third-person resource, or for a slot of 4 and above, the answer is first person, and
  // the resource is not asked.
  base::ChaCha12Rng* spin = nullptr;  // the effects' spins
  // A local slot's view is in first person.
  bool first_person(std::uint64_t slot) const { return !tpv || slot >= 4 || !tpv->third(slot); }
};

// Preloads what the weapons in hand may need: their flash and shell effects
// (the view's for each local view) and their impact type's entries.
void preload_weapons_in_hand(eng::World& world, FxState& state, const ShotContext& ctx) {
  const content::Content* content = ctx.content;
  const std::uint32_t views = ctx.views;
  for (auto [e, ws, local] : world.query<const weapons::WeaponState, const splitscreen::LocalSlot*>()) {
    if (!ws.stats) continue;
    const weapons::WeaponStats& w = *ws.stats;
    const auto it = state.weapon_fx_names.find(w.name);
    // True for a weapon not seen before, and also when a local player holds one whose view effects
    // are still to be preloaded. A weapon first seen in a remote player's hands thus gets its
    // world effects now, and its view effects once a local player takes it up.
    if (it == state.weapon_fx_names.end() || (local && !it->second.second)) {
      const WeaponFxNames n = weapon_effect_names(state, content, w);
      if (n.world_flash) state.preload.push_back({*n.world_flash, 0, 0});
      if (n.world_shell_eject) state.preload.push_back({*n.world_shell_eject, 0, 0});
      if (local) {
        // The view effects are requested once per local slot, with view 1, matching the view and
        // slot that play_shot_at_gun passes for a first-person gun.
        for (std::uint8_t s = 0; s < views; ++s) {
          if (n.view_flash) state.preload.push_back({*n.view_flash, 1, s});
          if (n.view_shell_eject) state.preload.push_back({*n.view_shell_eject, 1, s});
        }
        state.weapon_fx_names[w.name].second = true;
      }
    }
    // Impact types are noted apart from weapon names because several weapons can share one type,
    // whose entries need loading only once.
    if (std::find(state.impact_types_seen.begin(), state.impact_types_seen.end(), w.impact_type) ==
        state.impact_types_seen.end()) {
      state.impact_types_seen.push_back(w.impact_type);
      const auto* table = fx_impact_table(state, content);
      const auto entries = impact_entries(w.impact_type);
      if (table && entries) {
        std::vector<std::string> names;
        for (std::size_t idx : {entries->first, entries->second})
          if (idx < table->entries.size())
            for (const auto* list : {&table->entries[idx].nonflesh, &table->entries[idx].flesh})
              for (const auto& n : *list)
                if (n) names.push_back(*n);
        // Sorted first because std::unique drops only neighbouring duplicates. Repeats are certain
        // for types 5 to 8 when their entry names any effect, as both indices are the same.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (auto& n : names) state.preload.push_back({std::move(n), 0, 0});
      }
    }
  }

}

// One shot's effects at the gun: the flash and shell on the gun in view or
// the body's, the showcase muzzle light, the run of shots ending in a smoke
// wisp, the spent shell resting beside a first-person shooter and the other
// views' flash on the shooter's body.
void play_shot_at_gun(eng::World& world, FxState& state, const ShotContext& ctx, const weapons::ShotFired& shot,
                      const WeaponFxNames& names) {
  const double now = ctx.now;
  const WispSettings& wisp = ctx.wisp;
  const auto* spatial = ctx.spatial;
  const std::uint32_t views = ctx.views;
  const bool showcase = ctx.showcase;
  const auto* local = world.get<splitscreen::LocalSlot>(shot.shooter);
  const auto* body = world.get<thirdperson::Body>(shot.shooter);
  // Picks between the two sets of effects below. A local player in third person is treated like a
  // remote one and uses the body's gun.
  const bool fp = local && ctx.first_person(local->slot);
  std::optional<eng::Entity> gun;
  // These tell the queue who sees the effect: 0 is the world, 1 the first-person gun of the given
  // slot, and 2, used at the end, the shooter's body for the other views.
  std::uint8_t view = 0, slot = 0;
  if (fp) {
    // Takes the first visible view model of the shooter's slot. If none is visible, gun stays
    // empty and the flash and shell below are skipped.
    for (auto [e, sk, vis, vslot] :
         world.query<const models::Skeleton, const eng::InheritedVisibility, const viewmodel::ViewModelSlot>(
             eng::With<viewmodel::ViewModelRoot>{}))
      if (!gun && vis.visible && vslot.slot == local->slot) gun = e;
    view = 1;
    slot = static_cast<std::uint8_t>(local->slot);
  } else if (body && world.is_alive(body->root) && world.has<models::Skeleton>(body->root)) {
    gun = body->root;
  }
  const auto& flash = fp ? names.view_flash : names.world_flash;
  const auto& shell = fp ? names.view_shell_eject : names.world_shell_eject;
  // The pairs hold pointers to the names, which avoids copying the optional strings. The effects
  // are attached to the bone entity and not placed at a fixed point.
  for (const auto& [bone, name] : {std::pair{"tag_flash", &flash}, std::pair{"tag_brass", &shell}})
    if (*name)
      if (auto b = bone_of(world, gun, bone)) fx_queue_play(state, **name, AttachedPlacement{*b}, view, slot);

  const auto* tf = world.get<eng::Transform>(shot.shooter);
  const auto* angles = world.get<movement::ViewAngles>(shot.shooter);
  const auto* mover = world.get<movement::Mover>(shot.shooter);

  // A short light at the muzzle (showcase look).
  if (showcase && tune::get(tunable::kFxMuzzleLight) > 0.0f) {
    // Falls back to the origin of the shot when there is no gun or the gun has no flash bone, so
    // the light still appears.
    const glm::vec3 at = world_position(world, bone_of(world, gun, "tag_flash")).value_or(shot.origin);
    state.muzzle_lights.push_back(
        {now + std::max(tune::get(tunable::kFxMuzzleLightMs), 10.0f), at, view, slot});
  }
  // The run of shots that ends in a smoke wisp.
  {
    // The muzzle comes from the body's flash bone when the shooter is not in first person.
    // Otherwise, or if that bone is missing, it is estimated from the eye: 0.762 forward and
    // 0.1016 to the right. With neither, the shot's origin is used below.
    std::optional<glm::vec3> muzzle;
    if (!fp && body) muzzle = world_position(world, bone_of(world, body->root, "tag_flash"));
    if (!muzzle && tf && angles && mover) {
      const glm::quat rot = view_rotation(*angles);
      muzzle = tf->translation + glm::vec3(0, mover->eye_height, 0) + 0.762f * (rot * glm::vec3(0, 0, -1)) +
               0.1016f * (rot * glm::vec3(1, 0, 0));
    }
    WispBurst& burst = state.wisp_bursts[shot.shooter];
    // Must run before last_ms is updated, as it measures the gap to the previous shot. Shots at
    // 1000, 1100 and 1400 ms count 1, 2 and 1, because the last gap of 300 ms is over 250.
    burst.count = now - burst.last_ms > 250.0 ? 1 : burst.count + 1;
    burst.last_ms = now;
    burst.muzzle = muzzle.value_or(shot.origin);
    burst.view = view;
    burst.slot = slot;
    // With shots at 3, the third, sixth and ninth shots of a run queue a wisp while the firing
    // goes on. close_bursts adds the one at the end.
    if (wisp.on && burst.count >= wisp.shots && burst.count % wisp.shots == 0) {
      const float a1 = random_spin(*ctx.spin), a2 = random_spin(*ctx.spin);
      queue_wisp(state, *ctx.spin, wisp, burst.muzzle + glm::vec3(0.0508f * std::cos(a1), 0.0f, 0.0508f * std::sin(a2)));
    }
  }
  if (fp) {
    // The spent shell lands beside the shooter and rests there.
    if (names.view_shell_eject && tf && angles && mover && spatial) {
      const std::string& v = *names.view_shell_eject;
      // The resting effect's name is derived from the view effect's: everything from "_view" on is
      // cut and "_resting" is added, so a name ending in rifle_view becomes rifle_resting. One
      // ending in saw_view becomes saw_link_resting. A name without "_view" leaves no resting
      // shell.
      if (const std::size_t at = v.find("_view"); at != std::string::npos) {
        std::string world_name = v.substr(0, at);
        if (world_name.ends_with("saw")) world_name += "_link";
        // The clamp keeps the conversion to 32 bits defined. Mixing in the shooter's index
        // separates shooters who fire in the same millisecond. The draws below depend on this seed
        // alone and leave the shared spin stream untouched.
        const std::uint32_t seed = static_cast<std::uint32_t>(std::clamp(now, 0.0, 4294967295.0)) ^
                                   (shot.shooter.index * 7919u);
        const glm::quat rot = view_rotation(*angles);
        const glm::vec3 right = rot * glm::vec3(1, 0, 0);
        const glm::vec3 fwd = rot * glm::vec3(0, 0, -1);
        // The forward direction flattened to the ground. Looking straight up or down leaves
        // nothing to normalize, so the shell gets no forward offset.
        const glm::vec3 h = normalized({fwd.x, 0.0f, fwd.z}).value_or(glm::vec3(0.0f));
        // A draw of 0.5 gives 42.5 inches sideways here and 6 inches backward on the next line.
        const float d = (30.0f + 25.0f * fx_draw(seed, 0x9e3779b9)) * kInch;
        const float b = 12.0f * fx_draw(seed, 0x3c6ef372) * kInch;
        const glm::vec3 probe = tf->translation + glm::vec3(0, mover->eye_height, 0) + right * (0.2032f + d) +
                                h * (0.254f - b) + glm::vec3(0, -0.0508f, 0);
        // Looks straight down for world geometry within 4.064 units of the landing spot. If there
        // is none, the shell is dropped and makes no sound. The stored time delays the effect by
        // 450 ms plus the draw, and land_shells plays it when due.
        if (auto hit = spatial->cast_ray({probe, {0, -1, 0}, 4.064f}, eng::physics::QueryFilter::layers(kWorldMask)))
          state.resting_effects.push_back(
              {now + 450.0 + 200.0 * fx_draw(seed, 0xdaa66d2b), hit->point + glm::vec3(0, 0.0127f, 0), world_name + "_resting"});
      }
    }
    // The other views see the flash on the shooter's body.
    if (body && views >= 2 && names.world_flash)
      if (auto b = bone_of(world, body->root, "tag_flash"))
        fx_queue_play(state, *names.world_flash, AttachedPlacement{*b}, 2, slot);
  }

}

// The impact where the bullet stopped: the surface's effect for a world hit;
// for a body hit the flesh effect (the head's for a head hit) and a pending
// hit whose kill plays the exit and splat, none for a teammate or for the
// only view's own first-person pawn; the "other" entry for a hit box whose
// pawn is gone.
void play_shot_impact(eng::World& world, FxState& state, const ShotContext& ctx, const weapons::ShotFired& shot,
                      const weapons::WeaponStats& weapon) {
  const auto* spatial = ctx.spatial;
  const double now = ctx.now;
  const auto* table = fx_impact_table(state, ctx.content);
  const auto entries = impact_entries(weapon.impact_type);
  if (!table || !entries) return;
  const glm::vec3 along = shot.impact - shot.origin;
  // The effect faces along the surface normal. Without a usable normal it faces back towards the
  // shooter, and if the shot has no length either, it faces up.
  const glm::vec3 dir =
      normalized(shot.normal).value_or(normalized(-along).value_or(glm::vec3(0, 1, 0)));
  if (entries->first >= table->entries.size()) return;
  const drelk::fx::ImpactEntry& entry = table->entries[entries->first];
  auto flesh = [&](std::size_t i) { return element(entry.flesh, i); };
  if (shot.hit_world) {
    const auto surface = spatial ? impact_surface(*spatial, world, shot.origin, shot.impact) : std::nullopt;
    const std::optional<std::string>* name = nullptr;
    // The surface number indexes the non-flesh list directly. A surface that is out of range or
    // has no effect uses slot 5, while an impact whose surface could not be determined uses slot
    // 6.
    if (surface) {
      name = element(entry.nonflesh, *surface);
      if (!name || !*name) name = element(entry.nonflesh, 5);
    } else {
      name = element(entry.nonflesh, 6);
    }
    if (name) queue_world(state, *ctx.spin, *name, shot.impact, dir);
  } else if (shot.hit_body) {
    const float len = glm::length(along);
    // Guards the division by len below. A shot of zero length has no direction to cast along, so
    // it gets the general flesh effect and no pending hit.
    if (!(len > 0.0f)) {
      if (auto* n = flesh(0)) queue_world(state, *ctx.spin, *n, shot.impact, dir);
      return;
    }
    // The event tells that a body was hit but this code needs to know whose and where, so the shot
    // is cast again against the hit boxes.
    std::optional<combat::Hitbox> hit;
    if (spatial) {
      eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(combat::kHitboxLayer);
      const eng::Entity shooter = shot.shooter;
      // Skips the shooter's own hit boxes, which the ray could meet first as it starts at the
      // shot's origin.
      filter.predicate = [&world, shooter](eng::physics::BodyEntity b) {
        const auto* hb = world.get<combat::Hitbox>(b);
        return hb && hb->pawn != shooter;
      };
      // The ray runs 0.1016 past the recorded impact so that a box lying right at that point is
      // still reached.
      if (auto h = spatial->cast_ray({shot.origin, along / len, len + 0.1016f}, filter))
        if (const auto* hb = world.get<combat::Hitbox>(h->entity)) hit = *hb;
    }
    if (!hit) {
      if (auto* n = flesh(0)) queue_world(state, *ctx.spin, *n, shot.impact, dir);
      return;
    }
    const eng::Entity owner = hit->pawn;
    // Must come before the team test, which reads the owner's pawn without checking it for null.
    if (!world.is_alive(owner) || !world.has<combat::Pawn>(owner)) {
      if (auto* n = element(entry.nonflesh, 13)) queue_world(state, *ctx.spin, *n, shot.impact, dir);
      return;
    }
    if (const auto* ol = world.get<splitscreen::LocalSlot>(owner);
        ol && world.has<weapons::WeaponState>(owner) && ctx.first_person(ol->slot) && ctx.views == 1)
      return;
    // Returning here also keeps the hit out of the pending list, so a teammate's death gets no
    // exit effect from it. A shooter without a pawn has no team to compare and passes.
    if (const auto* sp_pawn = world.get<combat::Pawn>(shot.shooter);
        sp_pawn && sp_pawn->team == world.get<combat::Pawn>(owner)->team)
      return;
    const bool head = hit->location == combat::HitLocation::Head;
    if (auto* n = flesh(head ? 2 : 0)) queue_world(state, *ctx.spin, *n, shot.impact, dir);
    // Kept for 300 ms in case the kill is reported after the hit. The head flag goes along so that
    // play_kill_splats can choose the matching exit effect.
    state.pending_flesh_hits.push_back({owner, shot.shooter, now + 300.0, shot.impact, along / len,
                                        weapon.impact_type, head});
  }
}

// Shells that have landed: their resting effect and sound.
void land_shells(FxState& state, base::ChaCha12Rng& spin, double now) {
  // The due entries are moved to a list of their own first, so resting_effects is not being walked
  // while the play calls change the state. An entry due exactly now is played.
  std::vector<RestingEffect> due;
  std::erase_if(state.resting_effects, [&](const RestingEffect& r) {
    if (r.due_ms > now) return false;
    due.push_back(r);
    return true;
  });
  for (const RestingEffect& r : due) {
    fx_queue_play(state, r.name, effect_transform(r.position, {0, 1, 0}, random_spin(spin)));
    state.sounds.push_back({r.name.find("pistol") != std::string::npos ? "shell_eject_pistol" : "shell_eject_rifle",
                            r.position});
  }

}

// Bursts that ended: their closing wisp.
void close_bursts(FxState& state, base::ChaCha12Rng& spin, const WispSettings& wisp, bool showcase, double now) {
  if (wisp.on && showcase) {
    for (auto it = state.wisp_bursts.begin(); it != state.wisp_bursts.end();) {
      // A burst counts as over once more than 150 ms have passed since its last shot. With shots
      // at 3, a burst of two ends without a wisp, and one of four gets a wisp at its third shot
      // and another here.
      if (now - it->second.last_ms <= 150.0) {
        ++it;
        continue;
      }
      if (it->second.count >= wisp.shots) queue_wisp(state, spin, wisp, it->second.muzzle);
      // erase returns the next element, so the iterator must not be advanced as well; the branch
      // above advances it by hand.
      it = state.wisp_bursts.erase(it);
    }
  } else {
    // Shots are counted even while wisps or the showcase look are off, so the map is emptied here
    // to keep it from growing.
    state.wisp_bursts.clear();
  }

}

// Kills that a pending flesh hit led to: the exit effect and the splat, for
// the hit's own shooter while it is pending.
void play_kill_splats(eng::World& world, FxState& state, base::ChaCha12Rng& spin, const content::Content* content,
                      double now) {
  for (const combat::Killed& k : world.read<combat::Killed>()) {
    if (!k.attacker) continue;
    auto& hits = state.pending_flesh_hits;
    // Walks backwards so that hits added later tend to be found first. The test decrements after
    // comparing, which lets the unsigned index stop cleanly at 0.
    for (std::size_t i = hits.size(); i-- > 0;) {
      if (hits[i].victim != k.victim || hits[i].shooter != *k.attacker) continue;
      // Copied before its slot is overwritten by the last element. This removal changes the order
      // of the list, and the break below ends the walk right after it. One kill uses up one hit.
      const PendingFleshHit h = hits[i];
      hits[i] = hits.back();
      hits.pop_back();
      // Moves the effect 0.2032 along the bullet's path, towards the side where it leaves the
      // body.
      const glm::vec3 at = h.point + 0.2032f * h.direction;
      const glm::vec3 fwd = normalized(h.direction).value_or(glm::vec3(0, 1, 0));
      const auto* table = fx_impact_table(state, content);
      if (const auto entries = impact_entries(h.impact_type); table && entries && entries->second < table->entries.size())
        if (auto* n = element(table->entries[entries->second].flesh, 2 * h.head + 1)) queue_world(state, spin, *n, at, fwd);
      // Queued even when the impact table or its entry is missing; only the exit effect depends on
      // those.
      fx_queue_play(state, "impacts/flesh_hit_splat_large", effect_transform(at, fwd, random_spin(spin)));
      break;
    }
  }
  // Expired hits go after the kills are matched, so a hit whose time runs out in this frame can
  // still find its kill.
  std::erase_if(state.pending_flesh_hits, [&](const PendingFleshHit& h) { return h.expires_ms <= now; });
}

}  // namespace

// Runs one frame of weapon effects. Preloading comes first, then the gun and impact effects of the
// shots, then the effects that wait on time. Kills come last so that a hit recorded by a shot in
// this frame can already be matched. Without an effect state nothing happens.
void play_weapon_effects(eng::World& world) {
  auto* sp = world.try_resource_mut<FxState>();
  if (!sp) return;
  FxState& state = *sp;
  ShotContext ctx;
  ctx.content = world.try_resource<content::Content>();
  ctx.tpv = world.try_resource<wardrobe::camera::ThirdPersonView>();
  ctx.spatial = &world.resource<eng::physics::SpatialQuery>();
  // Kept within 1 to 4, so the one-view rules still hold when no local player is counted.
  ctx.views = std::clamp<std::uint32_t>(splitscreen::local_player_count(world), 1, 4);
  ctx.now = state.now_ms;
  ctx.showcase = fx_showcase_on(world);
  ctx.wisp = wisp_settings();
  base::ChaCha12Rng& spin =
      world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kShotSpinSalt);
  ctx.spin = &spin;

  preload_weapons_in_hand(world, state, ctx);
  // The events are copied out because the helpers below take the world as mutable while the loop
  // is running.
  std::vector<weapons::ShotFired> shots;
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) shots.push_back(s);
  for (const weapons::ShotFired& shot : shots) {
    if (!world.is_alive(shot.shooter) || !world.has<weapons::WeaponState>(shot.shooter)) continue;
    // The weapon recorded with the shot comes first, since the shooter may hold another one by
    // now. The weapon in hand serves only when the shot names none.
    const weapons::WeaponRef& stats = shot.weapon ? shot.weapon : world.get<weapons::WeaponState>(shot.shooter)->stats;
    if (!stats) continue;
    play_shot_at_gun(world, state, ctx, shot, weapon_effect_names(state, ctx.content, *stats));
    play_shot_impact(world, state, ctx, shot, *stats);
  }
  land_shells(state, spin, ctx.now);
  close_bursts(state, spin, ctx.wisp, ctx.showcase, ctx.now);
  play_kill_splats(world, state, spin, ctx.content, ctx.now);
}

// Finds what the bullet struck as an index into terrain::kSurfaceNames, which callers use as the
// slot in an entry's non-flesh list. Empty when the two points coincide, nothing is hit, or the
// surface has no name or one not in that list.
std::optional<std::size_t> impact_surface(const eng::physics::SpatialQuery& spatial, const eng::World& world,
                                          glm::vec3 from, glm::vec3 to) {
  const auto dir = normalized(to - from);
  if (!dir) return std::nullopt;
  // A short ray through the impact point, from 0.1016 before it to 0.1016 behind it, so a small
  // error in the recorded point does not miss the surface.
  const auto hit = spatial.cast_ray({to - 0.1016f * *dir, *dir, 0.2032f}, eng::physics::QueryFilter::layers(kWorldMask));
  if (!hit) return std::nullopt;
  std::optional<std::string_view> name;
  // Colliders that carry surface data pick the name by the hit normal. For others the terrain is
  // asked at the impact point.
  if (const auto* s = world.get<collision::Surfaces>(hit->entity)) name = collision::surface_name_for_hit(*s, hit->normal);
  else name = terrain::terrain_surface_at(world, to);
  if (!name) return std::nullopt;
  for (std::size_t i = 0; i < terrain::kSurfaceNames.size(); ++i)
    if (terrain::kSurfaceNames[i] == *name) return i;
  return std::nullopt;
}

}  // namespace fx

namespace fx {

// Plays the effects of BulletImpact events, which arrive with their kind already decided, so no
// hit boxes are searched. Nothing is added to the pending hits, so these impacts lead to no exit
// effect or splat.
void fx_impact_effects(eng::World& world) {
  auto* sp = world.try_resource_mut<FxState>();
  const content::Content* content = world.try_resource<content::Content>();
  std::vector<BulletImpact> impacts;
  for (const BulletImpact& b : world.read<BulletImpact>()) impacts.push_back(b);
  if (!sp || impacts.empty()) return;
  FxState& state = *sp;
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  base::ChaCha12Rng& spin =
      world.local<::state::CosmeticRandom>().at(world.try_resource<::state::MatchRandom>(), kImpactSpinSalt);
  for (const BulletImpact& b : impacts) {
    const auto* table = fx_impact_table(state, content);
    if (!table) return;
    // This range is the one for which impact_entries has a result, which is why the next line may
    // dereference it unchecked.
    if (b.impact_type < 1 || b.impact_type > 8) continue;
    const std::size_t idx = impact_entries(b.impact_type)->first;
    if (idx >= table->entries.size()) continue;
    const drelk::fx::ImpactEntry& entry = table->entries[idx];
    const std::optional<std::string>* name = nullptr;
    // Kinds 0 and 3 take the general flesh effect and kind 1 the one that play_shot_impact uses
    // for heads. Kind 2 is a world hit, with the same fallback slots 5 and 6 as there, and other
    // values take slot 13.
    switch (b.kind) {
      case 0:
      case 3: name = element(entry.flesh, 0); break;
      case 1: name = element(entry.flesh, 2); break;
      case 2: {
        const auto surface = impact_surface(spatial, world, b.from, b.point);
        if (surface) {
          name = element(entry.nonflesh, *surface);
          if (!name || !*name) name = element(entry.nonflesh, 5);
        } else {
          name = element(entry.nonflesh, 6);
        }
        break;
      }
      default: name = element(entry.nonflesh, 13); break;
    }
    if (name) queue_world(state, spin, *name, b.point, b.normal);
  }
}

}  // namespace fx
