/*
 * Builds, animates and places the first-person hands and weapon of each local player. Work passes
 * through three systems: assemble_view_models spawns a root under the slot's camera when the shown
 * weapon or arms change, animate_view_models picks its clip and visibility, and pose_view_models
 * moves it later in the frame. Each copies what it needs from the pawns into a list, then pairs
 * pawns and roots by slot number. The root's components hold the shared state: BuiltFor tells
 * whether a rebuild is due, and WeaponMotion carries an inspect request from the animation to the
 * pose.
 */
#include "game/viewmodel/viewmodel.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/state.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skin.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/clutter/clutter.hpp"
#include "game/content/zone_routines.hpp"
#include "game/flycam/flycam.hpp"
#include "game/fx/fx.hpp"
#include "game/glass/glass.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/gunmodel/gunmodel.hpp"
#include "game/gunmodel/held.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/movement/dead.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/pickups/pickups.hpp"
#include "game/settings/settings.hpp"
#include "game/state/phase.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/thirdperson/thirdperson.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/viewmodel/anim.hpp"
#include "game/viewmodel/pose.hpp"

#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/mocap.hpp"
#include "game/killstreaks/props.hpp"
#include "game/killstreaks/tunables.hpp"
#include "game/tune/store.hpp"

#include "game/viewmodel/inspect.hpp"
#include "game/viewmodel/killcam_view.hpp"
#include "game/viewmodel/laptop_view.hpp"
#include "game/viewmodel/parts.hpp"

#include <array>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/movement/mover.hpp"
#include "game/ostvald/catalog.hpp"
#include "ulkor/weapons/weapon_file.hpp"
#include "game/clutter/order_set.hpp"
#include "game/fx/order_set.hpp"
#include "game/glass/order_set.hpp"
#include "game/killcam/order_set.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/models/order_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/weapons/state.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killcam/killcam.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/melee.hpp"
#include "game/weapons/weapons.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/character_look/character_look.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/killstreaks/laptop_pose.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/scope3d/scope3d.hpp"
#include "engine/core/log.hpp"
#include <bit>

namespace viewmodel {

namespace {

// A local player's pawn: every split-screen slot's carries its LocalSlot, and
// the first player's the LocalPlayer marker.
using LocalPawn = eng::Or<eng::With<splitscreen::LocalSlot>, eng::With<movement::LocalPlayer>>;

// Order is preference: spawn_hands_and_gun takes the first of these names that a loaded zone has.
constexpr std::array<std::string_view, 4> kHands = {"viewhands_black_kit", "viewhands_usmc", "viewhands_dez_woodland",
                                                    "viewhands_marine_sniper"};

// The world camera of a slot: the slot camera, or for slot 0 the one main camera.
std::optional<eng::Entity> slot_camera(eng::World& world, std::uint64_t slot) {
  // A slot camera wins over the main camera, for slot 0 too.
  for (auto [e, sc] : world.query<splitscreen::SlotCamera>())
    if (sc.slot == slot) return e;
  if (slot != 0) return std::nullopt;
  std::optional<eng::Entity> main;
  std::size_t n = 0;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) main = e, ++n;
  // With no main camera, or with two or more, there is no telling which one slot 0 looks through,
  // so the result is empty and the caller tries again on its next run.
  return n == 1 ? main : std::nullopt;
}

// The slot's view-model camera is the player's own (marked with the
// split-screen marker) when the match spawned one; only a world camera
// without one gets a camera here.
void ensure_view_model_camera(eng::World& world, eng::Entity world_camera, std::uint64_t slot) {
  // Either kind of view-model camera on the slot ends the search, so repeated calls do not stack
  // up cameras.
  for (auto [e, vc] : world.query<ViewModelCamera>())
    if (vc.slot == slot) return;
  for (auto [e, vc] : world.query<splitscreen::SlotViewModelCamera>())
    if (vc.slot == slot) return;
  eng::Camera cam;
  // Order 1 without a clear colour draws the view model over the picture already in the target
  // instead of wiping it.
  cam.order = 1;
  cam.clear_color = eng::ClearColorConfig::none();
  // Target, viewport and HDR setting are copied once, at the spawn. A later change to the world
  // camera is not carried over here, since the function returns early once the slot has a camera.
  if (const auto* wc = world.get<eng::Camera>(world_camera)) {
    cam.target = wc->target;
    cam.viewport = wc->viewport;
    cam.hdr = wc->hdr;
  }
  // The field of view is the view model's own and does not follow the world camera's. The near
  // plane of 0.01 keeps parts close to the eye from being cut off, and 10 is far enough for hands
  // and a gun.
  eng::PerspectiveProjection proj;
  proj.fov_y = 1.0472f;  // 60 degrees
  proj.near = 0.01f;
  proj.far = 10.0f;
  // As a child of the world camera with an identity transform it looks from the same point in the
  // same direction. The render layer must be the one the root's meshes get in
  // assemble_view_models, or they would not be drawn by this camera.
  auto ec = world.commands().spawn(eng::Name{"viewmodel camera"}, cam, proj, eng::Transform{}, eng::Visibility{},
                                   eng::RenderLayers::layer(view_model_layer(slot)), ViewModelCamera{slot}, player::ViewModelCamera{},
                                   eng::ChildOf{world_camera}, eng::DespawnOnExit{GameState::InGame});
  // Without the world camera's exposure the hands could look brighter or darker than the scene
  // behind them.
  if (const auto* exposure = world.get<eng::Exposure>(world_camera)) ec.insert(*exposure);
}

}  // namespace

bool item_in_hand(killstreaks::hands::HandsPhase phase) {
  using P = killstreaks::hands::HandsPhase;
  // In the phases not listed here the caller falls back to the grenade or the gun.
  return phase == P::RaiseItem || phase == P::Hold || phase == P::Press || phase == P::PutAway;
}

unsigned view_model_layer(std::uint64_t slot) { return player::view_model_layer(slot); }

// Turns an internal name into a weapon spec with nothing after the colon: "357magnum_mp" gives
// "357magnum:". The suffix is removed as often as it occurs, so "357magnum_mp_mp" gives the same.
std::string spec_of_internal_name(std::string_view name) {
  while (name.ends_with("_mp")) name.remove_suffix(3);
  return std::string(name) + ":";
}

std::span<const std::string_view> hands_models() { return kHands; }

// Brings each slot's view model in line with its pawn: it lists the pawns and what they show,
// lists the existing roots, then replaces the roots of those slots where weapon or arms differ.
// Spawns and despawns go through commands, while the first clip is chosen right here, so a new
// root does not start without one when a fitting clip exists.
void assemble_view_models(eng::World& world) {
  auto* content = world.try_resource_mut<content::Content>();
  auto& caches = world.resource_mut<gunmodel::GunContentCaches>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  auto* camo = world.try_resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
  // If a store is absent nothing is touched, and the existing roots stay until a later run finds
  // them all.
  if (!content || !content->zones || !meshes || !materials || !images || !ibp || !camo) return;
  gunmodel::GunAssetStores stores{
      *meshes, *materials, *images, *ibp, *camo, gunmodel::custom_camos_of(world), models::asset_records_of(world)};

  // The local pawns: their slot (slot 0 without one) and the weapon shown:
  // the grenade while its pin is pulled, held or thrown, else the gun.
  struct Pawn {
    std::uint64_t slot;
    weapons::WeaponRef shown;
    std::string spec;
    gunmodel::GunCamo camo{0};
    FirstClipInputs first;
    bool item = false;  // a call-in's item, not a gun
  };
  std::vector<Pawn> pawns;
  for (auto [e, ws, local_slot, lo, offhand, hands] :
       world.query<weapons::WeaponState, const splitscreen::LocalSlot*, const loadout::Loadout*,
                   const grenades::Offhand*, const killstreaks::hands::HardpointHands*>(LocalPawn{})) {
    // A pawn without weapon stats is left out, so a root already on its slot is neither replaced
    // nor removed.
    if (!ws.stats) continue;
    Pawn p{local_slot ? local_slot->slot : 0, ws.stats, {}, {}, {}, false};
    using grenades::Phase;
    // A call-in's item (phone or laptop) while it is up, else the grenade
    // while its pin is pulled, held or thrown, else the gun: the order in
    // which the animation takes them too.
    const bool item = hands && hands->weapon && !hands->gun_only && item_in_hand(hands->phase);
    const bool grenade = !item && offhand && offhand->weapon &&
                         (offhand->phase == Phase::Pin || offhand->phase == Phase::Hold || offhand->phase == Phase::Throw);
    if (item) p.shown = hands->weapon;
    else if (grenade) p.shown = offhand->weapon;
    p.item = item;
    // Only a gun is looked up in the loadout, where its attachments and camo are kept. A grenade
    // or a call-in's item takes the other branch and gets a spec from its own name with camo 0.
    const loadout::ClassGun* gun = lo && !grenade && !item ? loadout::loadout_slot_of_def(*lo, ws.stats.get()) : nullptr;
    if (gun) {
      p.spec = gun->spec;
      p.camo = gunmodel::GunCamo{static_cast<std::uint32_t>(gun->camo)};
    } else {
      p.spec = spec_of_internal_name(p.shown->name);
    }
    p.first.grenade_shown = grenade;
    // These inputs let first_clip choose the clip for what the pawn is doing at the moment of the
    // build. The span is the length of the phase: one running from 2.0 to 2.4 gives 0.4.
    if (offhand) {
      p.first.offhand_span = offhand->phase_end - offhand->phase_start;
      p.first.offhand_raise = offhand->phase == Phase::Raise;
    }
    // A switch is passed on only while one runs. Its first field is 1 while the new weapon is
    // raised and 0 otherwise.
    if (lo && lo->switch_phase != loadout::kPhaseIdle)
      p.first.weapon_switch = VmAnimInputs::Switch{static_cast<std::uint8_t>(lo->raising ? 1 : 0), lo->raise_kind,
                                                   lo->switch_phase, lo->phase_start, lo->phase_end};
    p.first.first_raise_time = p.shown->first_raise_time;
    pawns.push_back(std::move(p));
  }
  // The two addresses serve for comparison and are not followed, so it does not matter whether the
  // weapon or the arms they were taken from still exist.
  struct Root {
    eng::Entity e;
    std::uint64_t slot;
    const void* built_for;
    const void* arms;
  };
  // The roots are listed before the loop below starts queueing despawns and spawns.
  std::vector<Root> roots;
  for (auto [e, slot, built] : world.query<ViewModelSlot, BuiltFor>(eng::With<ViewModelRoot>{}))
    roots.push_back({e, slot.slot, built.weapon, built.arms});
  // The local player's worn character's arms, once the wardrobe has built them.
  const std::shared_ptr<const models::ZoneModel> worn_arms = world.resource<wardrobe::Wardrobe>().arms_model;

  auto cmds = world.commands();
  for (Pawn& pawn : pawns) {
    auto camera = slot_camera(world, pawn.slot);
    // This check comes before the old root is despawned, so a slot whose camera is missing keeps
    // the view model it has.
    if (!camera) continue;
    ensure_view_model_camera(world, *camera, pawn.slot);
    const void* shown = pawn.shown.get();
    // The worn arms are the local player's (slot 0); other slots keep the default hands.
    std::shared_ptr<const models::ZoneModel> arms = pawn.slot == 0 ? worn_arms : nullptr;
    bool up_to_date = false;
    // Weapon and arms are compared by address, not by content. When the worn arms turn up, slot 0
    // changes from null to an address, no root matches, and the view model is built again; other
    // slots compare null with null and are left alone.
    for (const Root& r : roots)
      up_to_date = up_to_date || (r.slot == pawn.slot && r.built_for == shown && r.arms == arms.get());
    if (up_to_date) continue;
    // The old root goes even if the new content is still loading, so the previous weapon is not
    // shown in the meantime.
    for (const Root& r : roots)
      if (r.slot == pawn.slot) cmds.despawn(r.e);
    const std::string& spec = pawn.spec;
    // An optional game's gun and its clips come from that game's gun content,
    // as the held gun's and the killcam's do: wait while it loads; without
    // it (not installed, failed) the base game's content is looked in.
    const std::string_view weapon = gunmodel::split_weapon_spec(spec).weapon;
    content::Content* gun_content = gunmodel::gun_content_for(world, weapon, nullptr);
    // Nothing is spawned on this path, so no BuiltFor matches on the next run and the slot is
    // tried again until the loading ends one way or the other.
    if (!gun_content && gunmodel::gun_content_loading(world, weapon)) continue;
    const gunmodel::GunCamo gun_camo = pawn.camo;
    const unsigned layer = view_model_layer(pawn.slot);
    const eng::RenderLayers layers = eng::RenderLayers::layer(layer);
    eng::Transform tf;
    tf.rotation = kViewModelBase;
    // BuiltFor is set before the models are built and whatever comes of them. A weapon without a
    // gun model therefore counts as up to date afterwards, and is not built and warned about again
    // on each run.
    const eng::Entity root = cmds.spawn(ViewModelRoot{}, ViewModelSlot{pawn.slot}, BuiltFor{shown, arms.get()},
                                        eng::Name{"viewmodel"}, tf, eng::Visibility{}, layers,
                                        eng::ChildOf{*camera});
    // Both contents are passed: the hands come from the base game's, the gun from the optional
    // game's when there is one.
    HandsAndGun built =
        spawn_hands_and_gun(cmds, character_look::charlook_view_mode(world), *content, caches, stores, root, layers, kHands, spec, gun_camo, gun_content, arms);
    // A call-in's item gets the phone or laptop it holds.
    if (pawn.item)
      killstreaks::hands::build_hardpoint_hand_props(
          cmds, *content, {stores.meshes, stores.materials, stores.images, stores.inverse_bindposes, stores.records},
          built.skeleton, pawn.shown->name, layers, killstreaks::laptop_screen::laptop_screen_image(world));
    if (!built.gun) spdlog::warn("viewmodel: no gun model for {}", spec);
    // The weapon's clips, and the first one fitted to the raise it stands for.
    WeaponAnims anims = load_weapon_anims(gun_content ? *gun_content : *content, pawn.shown->anims);
    models::AnimPlayer player;
    // The test holds a reference to `anims`, so the first clip has to be chosen before `anims` is
    // moved into the root below.
    pawn.first.slot_has_clip = [&anims](std::size_t s) { return static_cast<bool>(anims.at(s)); };
    if (auto first = first_clip(pawn.first)) play_weapon_anim(anims, player, *first);
    // Logged before the moves below, which would leave the skeleton's joint count unreliable.
    // Player numbers start at 1, so slot 1 is logged as player 2.
    spdlog::info("viewmodel: {} + {} camo {} ({} joints){}", built.hands.value_or("no hands"), spec, gun_camo.bits,
                 built.skeleton.bones.size(), pawn.slot == 0 ? std::string() : fmt::format(", player {}", pawn.slot + 1));
    // The new root starts with a fresh WeaponMotion and VmAnim, so inspect and animation state of
    // the previous weapon do not carry over.
    cmds.entity(root).insert(std::move(built.skeleton), std::move(player), std::move(anims),
                             view_model_sprint_pose(pawn.shown->name), VmAnim{});
  }
}

// Reads the sprint pose from the weapon's own file, or from its gun's file when the variant has
// none. Without a catalog, the "ulkor_" prefix or a file, the result is a default WeaponMotion.
// The catalog is a parameter, so the lookup does not depend on the installed one.
WeaponMotion view_model_sprint_pose_in(const ostvald::OstvaldCatalog* catalog, std::string_view name) {
  WeaponMotion m;
  if (!catalog || !name.starts_with("ulkor_")) return m;
  // 6 is the length of "ulkor_"; one prefix is removed here, not repeated ones.
  const std::string_view rest = name.substr(6);
  const ulkor::WeaponFile* file = ostvald::ostvald_weapon_def_by_name(*catalog, rest);
  if (!file) {
    // An attachment variant without a file of its own: its gun's file.
    const ostvald::OstvaldGun* gun = nullptr;
    // The longest gun name that the variant starts with wins. With guns "ab" and "ab_c", the name
    // "ab_c_x_mp" fits both and takes "ab_c". The underscore must follow at once, so "abd_mp" is
    // not taken for "ab".
    for (const ostvald::OstvaldGun& g : catalog->guns)
      if (rest.size() > g.name.size() && rest.starts_with(g.name) && rest[g.name.size()] == '_' &&
          (!gun || g.name.size() >= gun->name.size()))
        gun = &g;
    if (!gun) return m;
    // A gun's own file is listed under its name with "_mp" added, so "ab_c" is looked up as
    // "ab_c_mp".
    file = ostvald::ostvald_weapon_def_by_name(*catalog, gun->name + "_mp");
    if (!file) return m;
  }
  const auto value = [file](std::string_view key) {
    // Text that does not parse as a number counts as 0, so one bad value leaves the rest of the
    // pose usable.
    return base::parse_f32(base::trim_ascii(ulkor::ulkor_weapon_file_value(*file, key))).value_or(0.0f);
  };
  // Set only once a file is found, which tells a pose whose values are all 0 from a weapon without
  // a pose.
  m.pose_present = true;
  m.sprint_rot_pitch = value("sprintRotP");
  m.sprint_rot_yaw = value("sprintRotY");
  m.sprint_rot_roll = value("sprintRotR");
  m.sprint_ofs_forward = value("sprintOfsF");
  m.sprint_ofs_right = value("sprintOfsR");
  m.sprint_ofs_up = value("sprintOfsU");
  m.sprint_bob_h = value("sprintBobH");
  m.sprint_bob_v = value("sprintBobV");
  return m;
}

// The prefix is tested before the catalog is asked for, so a base game weapon does not cause a
// catalog lookup.
WeaponMotion view_model_sprint_pose(std::string_view name) {
  if (!name.starts_with("ulkor_")) return {};
  return view_model_sprint_pose_in(ostvald::ostvald_catalog(), name);
}

// Builds the hands first, because they fill the skeleton whose "tag_weapon" bone the gun is
// attached to. Worn arms take precedence over the list of names. The caller gets the skeleton, the
// name of the hands if they were built, and whether a gun model was.
HandsAndGun spawn_hands_and_gun(eng::Commands& cmds, std::string_view look_mode, content::Content& content, gunmodel::GunContentCaches& caches,
                                const gunmodel::GunAssetStores& stores, eng::Entity root, const eng::RenderLayers& layers,
                                std::span<const std::string_view> hands, std::string_view spec, gunmodel::GunCamo camo,
                                content::Content* gun_content, std::shared_ptr<const models::ZoneModel> worn_arms) {
  // This name stays in place when none of the wanted hands is in a zone, and the model is then
  // asked for under it.
  std::string hands_name(kFallbackHands);
  std::shared_ptr<const models::ZoneModel> model;
  // Arms without parts would draw nothing, so they are treated as absent and the list is used.
  if (worn_arms && !worn_arms->parts.empty()) {
    hands_name = worn_arms->name;
    model = std::move(worn_arms);
  } else {
    // Names are the outer loop and zones the inner one, so an earlier name in the last zone still
    // beats a later name in the first.
    for (std::string_view h : hands) {
      bool found = false;
      for (std::size_t z = 0; z < content.zone_count() && !found; ++z)
        found = drelk::zone_find_asset(content.zone(z), h).has_value();
      if (found) {
        hands_name = std::string(h);
        break;
      }
    }
    model = models::spawn_zone_model(
        content, hands_name,
        {stores.meshes, stores.materials, stores.images, stores.inverse_bindposes, stores.records});
  }
  HandsAndGun out;
  // Without a hands model the skeleton is left empty and `hands` unset, but the gun is still tried
  // below with the root as its parent.
  if (model) {
    models::SkeletonSpawnRequest req;
    req.render_layers = std::vector<std::uint64_t>{layers.mask};
    req.model = model;
    req.parent = root;
    // The view model hangs right in front of the eye, where a shadow from it would fall across the
    // scene.
    req.casts_shadows = false;
    const std::vector<eng::Entity> meshes = models::spawn_skeleton(cmds, out.skeleton, req);
    character_look::charlook_mark_entities(look_mode, cmds, meshes);
    out.hands = hands_name;
  }
  const auto anchor = models::skeleton_bone_entity(out.skeleton, "tag_weapon");
  // The gun's parts join the same skeleton and layers as the hands, so one AnimPlayer on the root
  // can serve both. The base content is used when there is no optional game's content.
  out.gun = static_cast<bool>(gunmodel::build_gun_model(cmds, gun_content ? *gun_content : content, caches, stores,
                                                        gunmodel::GunAttach{layers, root, anchor}, out.skeleton,
                                                        spec, camo, "gunXModel",
                                                        gunmodel::installed_catalogs()));
  return out;
}

// Gathers what pose_view_model needs from the pawn, so that the pose itself needs no components.
// Weapon values keep their defaults when the pawn has no stats.
PoseInputs pose_inputs(const weapons::WeaponState& ws, const movement::Mover& mover) {
  PoseInputs in;
  in.stance = mover.stance;
  in.sprinting = mover.sprinting;
  in.bob_cycle = mover.bob_phase;
  // Only x and z are taken: the bob follows movement over the ground, not jumping or falling.
  in.velocity = {mover.velocity.x, mover.velocity.z};
  in.kick_pitch = ws.gun_kick[0];
  in.kick_yaw = ws.gun_kick[1];
  in.aim = ws.ads;
  in.laser_aim = ws.laser;
  if (const weapons::WeaponStats* w = ws.stats.get()) {
    in.weapon.idle_crouch_factor = w->idle_crouch_factor;
    in.weapon.idle_prone_factor = w->idle_prone_factor;
    in.weapon.hip_idle_speed = w->hip_idle_speed;
    in.weapon.ads_idle_speed = w->ads_idle_speed;
    in.weapon.hip_idle_amount = w->hip_idle_amount;
    in.weapon.ads_idle_amount = w->ads_idle_amount;
    in.weapon.ads_bob_factor = w->ads_bob_factor;
    in.weapon.sprint_in_time = w->sprint_in_time;
    in.weapon.sprint_out_time = w->sprint_out_time;
    in.weapon.scope_overlay = w->overlay.has_value();
  }
  return in;
}

namespace {

// The aspect a camera draws with: its viewport's, else the primary window's.
float drawn_aspect(const eng::World& world, const eng::Camera* cam) {
  // Stays 16 by 9 when the camera has no viewport and there is no primary window.
  glm::vec2 size(16, 9);
  if (cam && cam->viewport)
    size = glm::vec2(cam->viewport->size);
  else
    for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = glm::vec2(w.size);
  // A window can have a zero size, for instance while minimised; the fixed ratio avoids dividing
  // by it. A viewport of 960 by 1080 gives 0.889.
  return size.x > 0 && size.y > 0 ? size.x / size.y : 1.777778f;
}

// Whether a local player holds a laptop item up (its hold or press phase).
bool local_laptop_held(const eng::World& world) {
  using P = killstreaks::hands::HandsPhase;
  // Only the first player's pawn has the LocalPlayer marker, which fits the laptop hold being
  // applied to slot 0 alone.
  for (auto [e, h] : world.query<const killstreaks::hands::HardpointHands>(eng::With<movement::LocalPlayer>{}))
    if (h.weapon && killstreaks::hands::is_laptop(h.weapon->name) && (h.phase == P::Hold || h.phase == P::Press))
      return true;
  return false;
}

// Slot 0's root pose moved towards the laptop hold's, when a laptop screen
// exists; `figures` gets what the hold was worked out from.
ViewPose with_laptop_hold(const eng::World& world, eng::Entity root, const ViewPose& plain, float weight,
                          std::optional<LaptopHoldFigures>& figures) {
  // Written as a negated test so that a NaN weight also returns the plain pose.
  if (!(weight > 0)) return plain;
  const auto* root_gt = world.get<eng::GlobalTransform>(root);
  // A root that has no global transform gives no space to measure the screen in, so the plain pose
  // stands.
  if (!root_gt) return plain;
  // A copy: a walk's first run may reorder the storages it walks.
  const glm::mat4 root_inverse = glm::inverse(root_gt->matrix);
  for (auto [e, screen, gt] : world.query<const killstreaks::hands::LaptopScreen, const eng::GlobalTransform>()) {
    // Used when the root's parent has no perspective projection: half of a 65 degree field of
    // view, in radians, and 16 by 9.
    float half_fov = 0.567232f, aspect = 1.777778f;
    if (const auto* parent = world.get<eng::ChildOf>(root))
      if (const auto* proj = world.get<eng::PerspectiveProjection>(parent->parent)) {
        // The root's parent is the world camera, so this is the world's field of view and not the
        // 60 degrees of the view-model camera.
        half_fov = proj->fov_y * 0.5f;
        aspect = drawn_aspect(world, world.get<eng::Camera>(parent->parent));
      }
    // Puts the screen into the root's space. Both matrices date from the same propagation, so the
    // camera's own movement cancels out.
    const glm::mat4 s = root_inverse * gt.matrix;
    figures = laptop_hold_figures(s, screen.height, half_fov, aspect, laptop_view_tunables());
    const ViewPose target =
        laptop_hold_target(s, screen.height, half_fov, aspect, laptop_view_tunables(), plain.view);
    // Returns inside the loop: the first laptop screen found decides, and further ones are not
    // looked at.
    return blend_laptop_hold(plain, target, weight);
  }
  return plain;
}

// Developer lines: the inspect's bones and pivot as it starts, and the
// laptop hold's bones and figures while it is up.
bool inspect_debug_on() {
  // The environment is read on the first call and the answer kept, so a change while the game runs
  // has no effect.
  static const bool on = base::env_present("TARNWICK_INSPECT_DEBUG");
  return on;
}
bool laptop_debug_on() {
  static const bool on = base::env_present("TARNWICK_LAPTOP_DEBUG");
  return on;
}
// The order matters: pose_view_models reads entries 0 and 4, "tag_weapon" and "tag_flash", by
// index for the barrel's angle. New names belong at the end.
constexpr const char* kInspectDebugBones[] = {"tag_weapon", "j_elbow_ri", "j_wrist_ri",
                                              "j_shoulder_le", "tag_flash", "tag_torso"};
constexpr const char* kLaptopDebugBones[] = {"j_wrist_le",    "j_wrist_ri",    "j_elbow_le", "j_elbow_ri",
                                             "j_shoulder_le", "j_shoulder_ri", "j_gun",      "tag_weapon"};

}  // namespace

// Places each root for the frame from its pawn's movement, the running inspect and, for slot 0,
// the laptop hold. It works in separate walks: pawns, then bone positions, then the roots'
// transforms, and last the shoulder bones, whose transforms could not be written while the walk
// over the roots has the same component open.
void pose_view_models(eng::World& world) {
  const auto* time = world.try_resource<const eng::Time>();
  if (!time) return;
  const bool laptop_held = local_laptop_held(world);
  const float dt = time->delta_secs();
  const float elapsed = time->elapsed_secs();
  struct PawnPose {
    std::uint64_t slot;
    PoseInputs in;
  };
  std::vector<PawnPose> pawns;
  for (auto [e, ws, mover, local_slot, offsets] :
       world.query<weapons::WeaponState, movement::Mover, const splitscreen::LocalSlot*, const FeelOffsets*>(
           LocalPawn{})) {
    PoseInputs in = pose_inputs(ws, mover);
    if (offsets) {
      // Added to what pose_inputs set, not put in its place, so both contributions count.
      for (int i = 0; i < 6; ++i) in.feel[i] += offsets->feel[i];
      if (offsets->live_hands_active) {
        in.live_hands_active = true;
        in.live_hands_idle_weight = offsets->live_hands_idle_weight;
      }
    }
    pawns.push_back({local_slot ? local_slot->slot : 0, in});
  }
  // The inspect's bones in the view-model frame (the root's space turned by
  // the base rotation), from last frame's global transforms.
  struct RootBones {
    eng::Entity root;
    InspectBones bones;
    std::optional<eng::Entity> shoulder;  // "j_shoulder_le"
    glm::quat root_rotation{1, 0, 0, 0}, shoulder_parent_rotation{1, 0, 0, 0};
    std::vector<DebugBone> inspect_debug, laptop_debug;  // only with the debug switches
  };
  std::vector<RootBones> bones;
  for (auto [e, skeleton, gt, anim] :
       world.query<models::Skeleton, eng::GlobalTransform, const models::AnimPlayer*>(eng::With<ViewModelRoot>{})) {
    // Bone positions are taken relative to the root, so where the player stands and looks drops
    // out of them.
    const glm::mat4 to_root = glm::inverse(gt.matrix);
    auto at = [&](const char* name) -> std::optional<glm::vec3> {
      auto b = models::skeleton_bone_entity(skeleton, name);
      const auto* g = b ? world.get<eng::GlobalTransform>(*b) : nullptr;
      // A missing bone, or one without a global transform, gives an empty value and not a zero
      // position, which would pass for a real point.
      if (!g) return std::nullopt;
      return kViewModelBase * glm::vec3(to_root * glm::vec4(g->translation(), 1.0f));
    };
    InspectBones ib{at("j_elbow_ri"), at("j_wrist_ri"), at("j_wrist_le"), at("tag_weapon"), std::nullopt};
    if (auto b = models::skeleton_bone_entity(skeleton, "tag_weapon"))
      if (const auto* g = world.get<eng::GlobalTransform>(*b)) {
        // The first column is the bone's x axis. Reducing the matrix to 3 by 3 leaves out the
        // translation, which has no meaning for a direction.
        const glm::vec3 x = glm::mat3(to_root) * glm::vec3(g->matrix[0]);
        // Normalising removes the scale. An axis of length 0 has no direction and would divide by
        // zero, so the value is left empty.
        if (glm::length(x) > 0) ib.tag_weapon_x = kViewModelBase * glm::normalize(x);
      }
    RootBones rb{.root = e, .bones = ib, .shoulder = std::nullopt, .inspect_debug = {}, .laptop_debug = {}};
    if (inspect_debug_on())
      for (const char* name : kInspectDebugBones) rb.inspect_debug.push_back({name, at(name)});
    if (laptop_debug_on())
      for (const char* name : kLaptopDebugBones) rb.laptop_debug.push_back({name, at(name)});
    // The turn goes on top of this frame's clip pose, so only while a clip writes the bones.
    if (auto b = anim && anim->clip ? models::skeleton_bone_entity(skeleton, "j_shoulder_le") : std::nullopt)
      if (const auto* parent = world.get<eng::ChildOf>(*b))
        if (const auto* pg = world.get<eng::GlobalTransform>(parent->parent)) {
          // The shoulder is noted only together with both rotations, since inspect_shoulder_turn
          // needs the root's and the parent's to express the turn in the bone's own parent space.
          rb.shoulder = *b;
          rb.root_rotation = gt.rotation();
          rb.shoulder_parent_rotation = pg->rotation();
        }
    bones.push_back(rb);
  }
  // Left-arm turns of running inspects, written to the bones after the walk over the roots.
  std::vector<std::pair<eng::Entity, glm::quat>> shoulder_turns;
  for (auto [e, slot, tf, motion] :
       world.query<ViewModelSlot, eng::Mut<eng::Transform>, eng::Mut<WeaponMotion>>(eng::With<ViewModelRoot>{})) {
    const PawnPose* pawn = nullptr;
    // There is no break, so with two pawns on one slot the last one counts.
    for (const PawnPose& p : pawns)
      if (p.slot == slot.slot) pawn = &p;
    // A root without a pawn keeps its last transform and its inspect does not advance.
    if (!pawn) continue;
    // The inspect's own state first: the pose's angles touch none of it.
    advance_inspect(motion, dt);
    const RootBones* rb = nullptr;
    for (const RootBones& r : bones)
      if (r.root == e) rb = &r;
    const auto [qi, ti] = inspect_transform(motion, rb ? rb->bones : InspectBones{});
    // The entries read by index below exist because the same switch filled the list in the walk
    // above.
    if (rb && inspect_debug_on() && inspect_debug_due(motion, dt)) {
      const InspectPivot at = inspect_pivot(rb->bones);
      const float angle = forearm_barrel_degrees(at.forearm, rb->inspect_debug[0].second, rb->inspect_debug[4].second);
      eng::log::info("{}", inspect_debug_line(rb->inspect_debug, angle, at));
    }
    // Only noted here and applied after the walk. A weight of 0 leaves the arm to the clip alone.
    if (const float k = inspect_left_arm_weight(motion); k > 0 && rb && rb->shoulder)
      shoulder_turns.push_back(
          {*rb->shoulder, inspect_shoulder_turn(k, rb->root_rotation, rb->shoulder_parent_rotation)});
    const PoseInputs& in = pawn->in;
    ViewPose pose = pose_view_model(
        in, motion, dt, pose_tunables(in.laser_aim, elapsed, settings::settings_of(world).gun_position), qi, ti);
    if (slot.slot == 0) {
      // The weight carries over from frame to frame, so the view eases into the hold and back out.
      // It can still be above 0 for a while after the laptop has gone down, which is why the hold
      // is applied by weight and not by `laptop_held`.
      float& hold = world.local<float>();
      hold = advance_laptop_hold(hold, laptop_held, dt, laptop_view_tunables().ease);
      std::optional<LaptopHoldFigures> figures;
      pose = with_laptop_hold(world, e, pose, hold, figures);
      if (rb && figures && laptop_debug_on() && laptop_debug_due(hold, elapsed, dt))
        eng::log::info("{}", laptop_debug_line(debug_bone_list(rb->laptop_debug, " | "), *figures));
    }
    // The transform is set outright, not added to, so nothing builds up on the root from frame to
    // frame.
    tf.rotation = pose.rotation;
    tf.translation = pose.translation;
    tf.scale = glm::vec3(1);
  }
  // Multiplying from the left turns the bone in its parent's space, on top of the clip's rotation.
  // The clip has to write that rotation anew each frame, or the turn would add up; this is why
  // `shoulder` is set only while a clip is on.
  for (const auto& [bone, turn] : shoulder_turns)
    if (auto* local = world.get_mut<eng::Transform>(bone)) local->rotation = turn * local->rotation;
}

// Being set is enough; the value of either variable is not looked at.
bool view_model_hidden_by_switches() {
  return base::env_present("TARNWICK_DUMMY") || base::env_present("TARNWICK_DUMMY_AT");
}

namespace {

// What the view model's animation reads of the pawn of a slot.
struct AnimPawn {
  std::uint64_t slot = 0;
  VmAnimInputs in;
  bool revealing = false;  // the hub's supply reveal is staged: no hand-held view
  std::optional<StreakHands> streak;  // a call-in's hands
};

// The phone's captured clip of a call-in phase (item up, pressed, item away).
models::Clip phone_clip_of(std::uint8_t phase) {
  // Phases other than these three have no captured clip. The null result makes the caller keep the
  // clip from the weapon's own set.
  const killstreaks::hands::PhoneClips& clips = killstreaks::hands::phone_clips();
  switch (phase) {
    case 1: return clips.raise;
    case 3: return clips.press;
    case 4: return clips.put_away;
    default: return nullptr;
  }
}

// Flattens the pawn's components into plain values for the animation rules. A null component
// leaves its fields at their defaults, so a pawn without a mover counts as not sprinting. Reload
// phases above 3 are read as 3, and the bits of `busy_until` serve as a stamp that can be compared
// exactly.
VmAnimInputs anim_inputs(const weapons::WeaponState& ws, const weapons::WeaponInput* input,
                         const movement::Mover* mover, bool dead, const loadout::Loadout* lo,
                         const grenades::Offhand* offhand, const melee::Melee* melee) {
  VmAnimInputs in;
  if (input) {
    in.fire_button = input->fire;
    in.aim_button = input->aim;
    in.inspect_button = input->inspect;
  }
  in.aim = ws.ads;
  in.shots = ws.shots;
  in.magazine = ws.clip;
  in.sprinting = mover && mover->sprinting;
  in.dead = dead;
  // The cast needs OffhandPhase to number its phases as grenades::Phase does; a change to one has
  // to be made in the other.
  if (offhand)
    in.offhand = VmAnimInputs::Offhand{static_cast<OffhandPhase>(offhand->phase), offhand->phase_start,
                                       offhand->phase_end};
  if (melee) in.melee = vm_melee_input(*melee);
  if (lo && lo->switch_phase != loadout::kPhaseIdle)
    in.weapon_switch = VmAnimInputs::Switch{static_cast<std::uint8_t>(lo->raising ? 1 : 0), lo->raise_kind,
                                            lo->switch_phase, lo->phase_start, lo->phase_end};
  // A reload stage's end time changes with every new stage: it is the stage's stamp.
  if (ws.reloading())
    in.reload = VmAnimInputs::Reload{static_cast<ReloadStage>(std::min<std::uint8_t>(ws.reload_phase, 3)),
                                     std::bit_cast<std::uint32_t>(ws.busy_until)};
  if (const weapons::WeaponStats* w = ws.stats.get()) {
    in.reload_time = w->reload_time;
    in.reload_empty_time = w->reload_empty_time;
    in.reload_start_time = w->reload_start_time;
    in.reload_end_time = w->reload_end_time;
    in.rechamber_time = w->rechamber_time;
    in.sprint_in_time = w->sprint_in_time;
    in.sprint_loop_time = w->sprint_loop_time;
    in.sprint_out_time = w->sprint_out_time;
  }
  return in;
}

}  // namespace

// Decides for each root whether it shows and which clip plays. A call-in's hands come first and
// end the root's turn, then a clip named for inspection by a developer, and only then the ordinary
// rules for firing, reloading, switching and inspecting.
void animate_view_models(eng::World& world) {
  const auto* time = world.try_resource<const eng::Time>();
  if (!time) return;
  const float dt = time->delta_secs();
  const bool killcam_showing = world.resource<killcam::Killcam>().replay.has_value();
  // An ended match stands still under its end screens and final board: no gun in front of them.
  const bool match_ended = world.has_resource<combat::MatchDecided>();
  // The environment switches or the ViewModelsHidden resource are each enough to hide the view
  // models; their clips go on being chosen.
  const bool switches_hide = view_model_hidden_by_switches() || world.has_resource<ViewModelsHidden>();
  // The fly camera leaves the player's view: no hands or gun in front of it.
  const bool flying = flycam::flycam_flying(world);
  const auto* third = world.try_resource<const wardrobe::camera::ThirdPersonView>();
  // Holds a clip name for testing, which replaces the ordinary choice of clip on the roots not
  // taken up by a call-in.
  const std::optional<std::string> named = base::env_text("TARNWICK_VMANIM");

  std::vector<AnimPawn> pawns;
  for (auto [e, ws, local_slot, input, mover, dead, lo, offhand, melee, revealing, hands] :
       world.query<weapons::WeaponState, const splitscreen::LocalSlot*, const weapons::WeaponInput*,
                   const movement::Mover*, const movement::Dead*, const loadout::Loadout*, const grenades::Offhand*,
                   const melee::Melee*, const PutAway*, const killstreaks::hands::HardpointHands*>(LocalPawn{})) {
    AnimPawn p{local_slot ? local_slot->slot : 0, anim_inputs(ws, input, mover, dead != nullptr, lo, offhand, melee),
               revealing != nullptr, std::nullopt};
    // The last field says whether the item counts as a phone: it is false only for a laptop, so
    // hands without a weapon count as a phone too.
    if (hands)
      p.streak = StreakHands{static_cast<std::uint8_t>(hands->phase), hands->phase_start, hands->phase_end,
                             !(hands->weapon && killstreaks::hands::is_laptop(hands->weapon->name))};
    pawns.push_back(std::move(p));
  }
  // Captured clips are used from 0.5 upwards; below that the weapon's own clips play.
  const bool phone_mocap = !(tune::get(killstreaks::tunable::kHandsPhoneMocap) < 0.5f);

  for (auto [e, slot, player, anims, vis, motion, st] :
       world.query<ViewModelSlot, eng::Mut<models::AnimPlayer>, WeaponAnims, eng::Mut<eng::Visibility>,
                   eng::Mut<WeaponMotion>, eng::Mut<VmAnim>>(eng::With<ViewModelRoot>{})) {
    const AnimPawn* pawn = nullptr;
    for (const AnimPawn& p : pawns)
      if (p.slot == slot.slot) pawn = &p;
    // A root whose pawn is gone keeps its last clip and visibility.
    if (!pawn) continue;
    VmAnimInputs in = pawn->in;
    // The killcam hides slot 0 alone and the third-person view goes by slot, so one player's view
    // does not take away another's. The remaining reasons either hide all slots or belong to the
    // pawn.
    const bool hidden = switches_hide || flying || (third && third->third(slot.slot)) ||
                        (slot.slot == 0 && killcam_showing) || in.dead || pawn->revealing || match_ended;
    // A call-in's hands: each phase's clip (the phone's captured one where
    // it has one), the gun kept down hidden; nothing else this frame.
    if (pawn->streak) {
      const StreakHands& hands = *pawn->streak;
      if (auto play = vm_streak_action(st, hands, in.shots, phone_mocap)) {
        // The weapon's own clip is fetched first and replaced only if a captured one exists, so a
        // missing capture still leaves something to play.
        models::Clip clip = anims.at(play->play.slot);
        if (play->phone_clip)
          if (models::Clip captured = phone_clip_of(hands.phase)) clip = std::move(captured);
        if (clip) {
          // A play with a span has its speed fitted to that span; without one the clip runs at
          // normal speed. Setting 1 matters, since the player may still have the rate of an
          // earlier clip.
          player.speed = play->play.span ? fitted_rate(clip_length(*clip), *play->play.span) : 1.0f;
          models::animator_play(player, clip, play->play.crossfade);
        }
      }
      // Marking the root as owned here keeps the ordinary path from treating it as new when the
      // call-in ends, which would reset its mode and shot count.
      st.owner = e;
      // Phase 6 hides the view model even when nothing else does.
      const eng::Visibility want = hidden || hands.phase == 6 ? eng::Visibility::Hidden : eng::Visibility::Inherited;
      // Compared first, so the component is written only when it really changes.
      if (vis != want) vis = want;
      continue;
    }
    // Drops the phase noted for the last call-in, so that a new one is not mistaken for its
    // continuation.
    st.streak_phase = 255;
    // The inspect request is taken out and put back only by the idle rule.
    const bool inspect_was_on = motion.inspect_requested;
    // Kept because the request is cleared next, and an inspect that goes on has to resume from
    // this time.
    const float inspect_time = motion.inspect_time;
    motion.inspect_requested = false;
    // A root seen for the first time takes over the pawn's shot count, so shots fired before it
    // was built are not played as new ones: with 12 fired so far, the next to count is the 13th.
    if (st.owner != e) {
      st.owner = e;
      st.shots_seen = in.shots;
      st.mode = 1;
    }
    const eng::Visibility want = hidden ? eng::Visibility::Hidden : eng::Visibility::Inherited;
    if (vis != want) vis = want;
    // Visibility is already settled at this point, so a named clip obeys the hiding rules too. The
    // inspect request stays cleared.
    if (named) {
      show_named_clip(anims, player, *named);
      continue;
    }
    // Taken before a new clip is started below, so these three describe the clip that has been
    // running up to now.
    in.has_clip = static_cast<bool>(player.clip);
    in.clip_loops = player.clip && player.clip->looping;
    // With no clip at all this is true, so an empty player does not hold the rules up waiting for
    // an end.
    in.clip_ended = !player.clip || player.time >= clip_length(*player.clip);
    in.slot_has_clip = [&anims](std::size_t s) { return static_cast<bool>(anims.at(s)); };
    // Worked out before vm_anim_actions gets `st`, so the aim layer goes by the mode that was
    // current when this frame began.
    const auto layer = aim_layer(anims, in.aim_button, st.mode, in.aim);
    // Called without a layer as well, with an empty clip and position 0, so that a layer set
    // earlier does not stay on.
    set_pose_layer(player, layer ? anims.at(layer->slot) : models::Clip(), layer ? layer->position : 0.0f, dt);
    const VmAnimFrame frame = vm_anim_actions(st, in);
    // No play means that the running clip goes on untouched.
    if (frame.play) play_weapon_anim(anims, player, *frame.play);
    if (frame.play && frame.play->span && in.reload && (frame.play->slot == kReload || frame.play->slot == kReloadEmpty ||
                                                        frame.play->slot == kReloadStart || frame.play->slot == kReloadEnd))
      eng::log::debug("viewmodel: reload {}, {} in the clip", reload_stage_name(in.reload->stage), in.magazine);
    // An inspect that was already on keeps its time, say 0.8, while a new request starts at 0.
    // pose_view_models advances the time later in the frame.
    if (vm_inspect_request(inspect_was_on, in, frame, st)) {
      motion.inspect_requested = true;
      motion.inspect_time = inspect_was_on ? inspect_time : 0.0f;
    }
  }
}

// Registers the systems in the order the data needs. In Update the view models are assembled, then
// animated, both ahead of the killcam's flow and replay; the killcam's own view model follows the
// replay. The pose comes in PostUpdate. The declared reads and writes must match what the systems
// use, so a new component in one of them has to be added here too.
void ViewModelPlugin::build(eng::App& app) {
  // The gun caches, the worn arms and the replay are read as always there.
  eng::needs<ViewModelPlugin, gunmodel::GunModelPlugin, wardrobe::WardrobePlugin, killcam::KillcamPlugin>(app);
  // Each local player's view model (its camera, hands, gun and clips) built
  // again when the weapon shown or the worn arms change. The gun is built as
  // every gun model is, an optional game's from that game's content.
  gunmodel::writes_gun_contents(gunmodel::writes_gun_building(
      app.add_systems(eng::Update, assemble_view_models)
          .in_set(state::Step::Effects)
          .before(clutter::ClutterOrder::ClutterShots)
            // the effects' requests are taken after it, as they were
          .before(fx::FxOrder::FxPlaceMapEffects)
          .before(killcam::KillcamOrder::KillcamFlow)
          .before(killcam::KillcamOrder::KillcamReplay)
          .before(pickups::PickupSet::Take)
          .run_if(eng::in_state(GameState::InGame))
          .reads<eng::State<state::GameState>, grenades::Offhand, killstreaks::hands::HardpointHands, loadout::Loadout,
                 splitscreen::LocalSlot, splitscreen::SlotCamera, splitscreen::SlotViewModelCamera,
                 viewmodel::ViewModelCamera, wardrobe::Wardrobe, weapons::WeaponState>()
          .writes<models::AnimPlayer, viewmodel::VmAnim, viewmodel::WeaponMotion>()
          .reads<killstreaks::laptop_screen::LaptopImage>()
          .reads<character_look::ViewMode>()
          
          .writes<gunmodel::ScopeLens>()))
          .in_set(viewmodel::ViewmodelOrder::AssembleViewModels)
          .inserts<gunmodel::LensGeom, killstreaks::hands::PropAnchor, character_look::Worn, eng::NotShadowCaster, eng::RenderLayers, gunmodel::HeldRoot, viewmodel::ViewModelRoot, viewmodel::ViewModelSlot, viewmodel::BuiltFor, viewmodel::WeaponAnims>();
  // Then each view model's clips and pose layer for its player's weapon,
  // and whether it shows.
  app.add_systems(eng::Update, animate_view_models)
      .in_set(state::Step::Effects)
      .after(assemble_view_models)
      .before(killcam::KillcamOrder::KillcamFlow)
      .before(killcam::KillcamOrder::KillcamReplay)
      .before(pickups::PickupSet::Take)
      .run_if(eng::in_state(GameState::InGame))
      .reads<killstreaks::hands::HardpointHands>()
      .reads<combat::MatchDecided>()
      .reads<movement::Dead, eng::State<state::GameState>, eng::Time, grenades::Offhand, killcam::Killcam, loadout::Loadout,
             melee::Melee, movement::Mover, splitscreen::LocalSlot, thirdperson::ThirdPersonView,
             viewmodel::PutAway, viewmodel::ViewModelSlot, viewmodel::WeaponAnims, weapons::WeaponInput,
             weapons::WeaponState>()
      .reads<flycam::Flycam>()
      .writes<eng::Visibility, models::AnimPlayer, viewmodel::VmAnim, viewmodel::WeaponMotion>();
  // The configuration is kept in a variable because two helpers below add the gun-building
  // accesses to it.
  eng::SystemConfig killcam_view =
      app.add_systems(eng::Update, killcam_view_model)
          .in_set(state::Step::Effects)
          .after(killcam::KillcamOrder::KillcamReplay)
          // The replay's view model is built before the frame's effects,
          // loose bodies, reload parts, pickups and glass.
          .before(fx::FxOrder::FxPlaceMapEffects)
          .before(clutter::ClutterOrder::ClutterShots)
          .before(view_model_parts)
          .before(pickups::PickupSet::Take)
          .before(glass::GlassOrder::GlassShotBreaks)
          .run_if(eng::in_state(GameState::InGame))
          .reads<eng::State<state::GameState>, eng::Time, killcam::record::History>()
          .writes<killcam::Killcam>()
          .reads<player::MainCamera>()
          .reads<character_look::ViewMode>()
          .writes<models::AnimPlayer>()
          // The killer's hands and gun, drawn on the view model's layer, a
          // scope's lens marked as the view model's is.
          
          .writes<gunmodel::ScopeLens>()
          .in_set(viewmodel::ViewmodelOrder::KillcamViewModel)
          .inserts<gunmodel::LensGeom, eng::NotShadowCaster, eng::RenderLayers, character_look::Worn, killcam::Ghost, viewmodel::WeaponAnims>()
          .writes<eng::Transform, eng::Visibility>();
  // The killcam builds a gun just as assemble_view_models does, so it declares the same accesses
  // through the same helpers.
  gunmodel::writes_gun_building(killcam_view);
  gunmodel::writes_gun_contents(killcam_view);
  // It has to follow AnimateSkeletons, because the shoulder turn goes on top of the clip's pose,
  // and to precede Propagate, so that the new root and shoulder transforms reach the bones' global
  // transforms in the same frame. For the same reason the global transforms it reads are those of
  // the frame before.
  app.add_systems(eng::PostUpdate, pose_view_models)
      .in_set(state::Step::Poses)
      .in_set(gunmodel::HeldSet::Pose)
      .before(camera_shake::ShakeSet::Apply)
      .after(models::ModelsOrder::AnimateSkeletons)
      .before(thirdperson::BodyPoseSet::Pose)
      .before(scope3d::Scope3dOrder::Scope3dEyeRelief)
      .before(killstreaks::hands::HandsOrder::FollowPropAnchors)
      .before(killstreaks::hands::HandsOrder::PoseLaptopHold)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<settings::Settings, eng::GlobalTransform, eng::State<state::GameState>, eng::Time,
             killstreaks::hands::HardpointHands, models::AnimPlayer, models::Skeleton, movement::Mover,
             splitscreen::LocalSlot, viewmodel::ViewModelSlot, viewmodel::FeelOffsets, weapons::WeaponState>()
      .writes<eng::Transform, viewmodel::WeaponMotion>()
      .reads<killstreaks::hands::LaptopScreen>()
      .in_set(viewmodel::ViewmodelOrder::PoseViewModels);
}

}  // namespace viewmodel
