#include "game/viewmodel/killcam_view.hpp"

#include <algorithm>
#include <array>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/killcam/killcam.hpp"
#include "game/models/anim_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/viewmodel/anim.hpp"
#include "game/viewmodel/viewmodel.hpp"

namespace viewmodel {
namespace {

namespace record = killcam::record;

constexpr std::array<std::string_view, 4> kAlliesHands = {"viewhands_black_kit", "viewhands_usmc",
                                                         "viewhands_dez_woodland", "viewhands_marine_sniper"};
constexpr std::array<std::string_view, 4> kAxisHands = {"viewhands_op_force", "viewhands_desert_opfor",
                                                       "viewhands_opforce", "viewhands_spetsnaz"};

// The view model's rest rotation: a quarter turn about the vertical.
glm::quat view_model_rest() { return glm::angleAxis(std::numbers::pi_v<float> / 2.0f, glm::vec3(0, 1, 0)); }

// The killer's first-person view model under the main camera: the hands of
// its side and its weapon with attachments and camo. None when the content
// or the camera is missing.
std::optional<eng::Entity> build_killer_view_model(eng::World& world, const record::PawnSnap& killer,
                                                   std::uint8_t team) {
  std::string spec = killer.weapon_spec.value_or(std::string());
  if (spec.empty() && killer.weapon) {
    const std::string& name = killer.weapon->name;
    spec = name.substr(0, name.find("_mp")) + ":";
  }
  const std::string weapon = spec.substr(0, spec.find(':'));
  content::Content* content = gunmodel::gun_content_for(world, weapon, world.try_resource_mut<content::Content>());
  auto& caches = world.resource_mut<gunmodel::GunContentCaches>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  auto* camo = world.try_resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
  if (!content || !content->zones || !meshes || !materials || !images || !ibp || !camo) return std::nullopt;
  std::optional<eng::Entity> camera;
  for (auto [e, c] : world.query<player::MainCamera>(eng::Without<killcam::Ghost>{}))
    if (!camera) camera = e;
  if (!camera) return std::nullopt;
  const eng::RenderLayers layers = eng::RenderLayers::layer(view_model_layer(0));
  eng::Commands cmds = world.commands();
  eng::Transform rest;
  rest.rotation = view_model_rest();
  const eng::Entity root = cmds.spawn(eng::Name{"killcam viewmodel"}, killcam::Ghost{}, rest, eng::Visibility::Inherited,
                                      layers, eng::ChildOf{*camera})
                               .id();
  gunmodel::GunAssetStores stores{
      *meshes, *materials, *images, *ibp, *camo, gunmodel::custom_camos_of(world), models::asset_records_of(world)};
  // The hands are the base game's; an optional game's gun comes from its own content.
  content::Content* hands_content = world.try_resource_mut<content::Content>();
  if (!hands_content || !hands_content->zones) hands_content = content;
  HandsAndGun built = spawn_hands_and_gun(cmds, character_look::charlook_view_mode(world), *hands_content, caches, stores, root, layers,
                                          team == 0 ? std::span<const std::string_view>(kAlliesHands) : kAxisHands, spec,
                                          gunmodel::GunCamo{static_cast<std::uint32_t>(killer.weapon_camo)}, content);
  // The weapon's first-person clips, the view model's own list; idle first.
  WeaponAnims anims;
  if (killer.weapon) anims = load_weapon_anims(*content, killer.weapon->anims);
  models::AnimPlayer player;
  if (anims.clips.size() > 1) play_weapon_anim(anims, player, {kIdle, std::nullopt, 0});
  cmds.entity(root).insert(std::move(built.skeleton), std::move(player), std::move(anims));
  return root;
}

// The killer's view model from its recorded weapon state: a new melee
// action, a new shot (aimed or not), else the weapon state's own clip once
// the last one has run out; the aim-down-sights pose blended by the aim.
void animate_killer_view_model(eng::World& world, killcam::Replay& r, const record::PawnSnap& killer) {
  auto* player = world.get_mut<models::AnimPlayer>(*r.view_model);
  const auto* anims = world.get<WeaponAnims>(*r.view_model);
  if (player && anims) {
    if (killer.melee_kind != 2 && !(r.melee_handled && r.last_melee_start == killer.melee_start)) {
      r.melee_handled = true;
      r.last_melee_start = killer.melee_start;
      play_weapon_anim(*anims, *player, AnimPlay{kMelee + std::size_t{killer.melee_kind}, std::nullopt, 0});
    } else if (r.shots_known && killer.shots > r.last_shots) {
      play_weapon_anim(*anims, *player, AnimPlay{killer.ads > 0.5f ? kAdsFire : kFire, std::nullopt, 0});
    } else if (!player->clip || (!player->clip->looping && player->time >= clip_length(*player->clip))) {
      play_weapon_anim(*anims, *player, AnimPlay{8u * killer.weapon_state + 1u, std::nullopt, 0.15f});
    }
    // A clip the gun lacks (a melee, a state of its own) leaves it idling in
    // the hands, never standing in its rest pose.
    if (!player->clip) play_weapon_anim(*anims, *player, AnimPlay{kIdle, std::nullopt, 0});
    const models::Clip& ads = anims->at(kAdsUp);
    player->overlay = killer.ads > 0 ? ads : models::Clip();
    player->overlay_phase = 1.0f;
    player->overlay_weight = player->overlay ? std::min(killer.ads, 1.0f) : 0.0f;
  }
  r.shots_known = true;
  r.last_shots = killer.shots;
}

}  // namespace

void killcam_view_model(eng::World& world) {
  auto& kc = world.resource_mut<killcam::Killcam>();
  if (!kc.replay) return;
  killcam::Replay& r = *kc.replay;
  const float t = killcam::replay_time(r, world.resource<eng::Time>().elapsed_secs());
  const auto sample = record::sample_or_newest(world.resource<record::History>(), t);
  if (!sample) return;
  const auto killer = record::interpolate_pawn(*sample, r.kill.attacker);
  const bool riding = r.camera_override && r.explosive;
  if (!killer || riding) {
    if (r.view_model)
      if (auto* vis = world.get_mut<eng::Visibility>(*r.view_model)) *vis = eng::Visibility::Hidden;
    return;
  }
  // Rebuilt when the killer's weapon changes; turned by the recorded view kick.
  if (r.view_model && world.is_alive(*r.view_model) && r.view_model_weapon == killer->weapon) {
    if (auto* vis = world.get_mut<eng::Visibility>(*r.view_model)) *vis = eng::Visibility::Inherited;
    if (auto* tf = world.get_mut<eng::Transform>(*r.view_model)) {
      constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
      tf->rotation = glm::angleAxis(killer->view_kick.y * kDeg, glm::vec3(0, 1, 0)) *
                     glm::angleAxis(-killer->view_kick.x * kDeg, glm::vec3(1, 0, 0)) * view_model_rest();
    }
    animate_killer_view_model(world, r, *killer);
    return;
  }
  if (r.view_model && world.is_alive(*r.view_model)) world.commands().entity(*r.view_model).despawn();
  r.view_model.reset();
  const std::uint8_t team = r.killer_team;
  const record::PawnSnap snap = *killer;
  auto built = build_killer_view_model(world, snap, team);
  killcam::Replay& again = *world.resource_mut<killcam::Killcam>().replay;
  again.view_model = built;
  again.view_model_weapon = snap.weapon;
  again.shots_known = true;
  again.last_shots = snap.shots;
}

}  // namespace viewmodel
