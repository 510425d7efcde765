/*
 * Takes one `Prewarm` record through the same steps in each match and shares it between them as a
 * small state machine. `prewarm_reset` clears it on entry; then, each frame, the props, vehicles,
 * hands and clean-up steps run in that order. A filled `spawned` list lets the vehicles follow the
 * props, `models_spawned` lets the hands and the clean-up start, and `done` stops them all. With
 * content and a camera at hand, one frame can pass through all the spawning steps. What has to be
 * removed later goes into `spawned`, which `prewarm_cleanup` or, on leaving the match,
 * `prewarm_abort` empties.
 */
#include "game/killstreaks/prewarm.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skin.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fx/fx.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/heli_vehicle.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/killstreaks/props.hpp"
#include "game/killstreaks/streak_props.hpp"
#include "game/loadout/stats.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/perf/present.hpp"
#include "game/player/main_camera.hpp"
#include "game/settle/settle.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace killstreaks::prewarm {
namespace {

constexpr std::string_view kLog = "tarnwick::killstreaks::prewarm";

// Names are looked up in the effect definitions, not played. The tests want each of them defined
// in the sample install's shared zone, so a name missing there fails them.
constexpr std::array<std::string_view, 13> kEffects = {
    "fire/jet_afterburner",          "smoke/jet_contrail",          "explosions/clusterbomb",
    "explosions/aerial_explosion",   "explosions/aerial_explosion_large", "explosions/helicopter_explosion_cobra",
    "smoke/smoke_trail_black_heli",  "smoke/smoke_trail_white_heli", "smoke/thin_light_smoke_m",
    "smoke/thin_light_smoke_l",      "explosions/small_vehicle_explosion", "smoke/damaged_vehicle_smoke",
    "muzzleflashes/saw_flash_wv"};

// A name's index sets its place to the right of the view in `prewarm_vehicles`. The laptop and the
// phone come up again in `prewarm_hands`, there under the view-model camera if one exists.
constexpr std::array<std::string_view, 6> kVehicles = {"vehicle_mig29_desert",         "projectile_cbu97_clusterbomb",
                                                       "vehicle_cobra_helicopter_fly", "vehicle_mi24p_hind_desert",
                                                       "com_laptop_2_open",            "com_cellphone_on"};

// The main camera's position, viewing direction and right axis.
struct View {
  glm::vec3 at, forward, right;
};
// Takes the first main camera found. With none it returns nothing, and the callers leave their
// state as it was, so the step is tried again next frame.
std::optional<View> main_view(const eng::World& world) {
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    const glm::vec3 forward = g.forward();
    // The matrix's first column is the right axis, but it carries any scale; normalizing it keeps
    // the sideways offsets in world units.
    return View{g.translation(), forward, glm::normalize(glm::vec3(g.matrix[0]))};
  }
  return std::nullopt;
}

// The laptop screen, once per app: a UI root draws into the screen image and
// the prop's screen quad shows it in front of the view-model camera, so the
// first laptop in hand prepares neither mid-match. Without the image (no
// renderer) there is nothing to draw.
void prewarm_laptop_screen(eng::World& world, std::optional<eng::Entity> camera) {
  // This flag lives outside `Prewarm`, so `prewarm_reset` does not clear it and a later match
  // skips the screen.
  bool& warmed = world.local<bool>();
  const auto* image = world.try_resource<killstreaks::laptop_screen::LaptopImage>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  // The flag is set only once the image and both asset stores exist. A match that lacks one of
  // them leaves it unset, and a later match can still draw the screen.
  if (warmed || !image || !meshes || !materials) return;
  warmed = true;
  using killstreaks::laptop_screen::kScreenHeight;
  using killstreaks::laptop_screen::kScreenWidth;
  auto cmd = world.commands();
  eng::Node root;
  root.width = eng::Val::px(kScreenWidth);
  root.height = eng::Val::px(kScreenHeight);
  const eng::Entity screen_camera =
      cmd.spawn(eng::Name{"streak prewarm (screen camera)"}, root, eng::BackgroundColor{{0.02f, 0.03f, 0.035f, 1.0f}},
                eng::UiTargetImage{image->image, {static_cast<std::uint32_t>(kScreenWidth),
                                                  static_cast<std::uint32_t>(kScreenHeight)}})
          .id();
  const eng::Transform at = eng::Transform::from_xyz(0.0f, 0.0f, -0.8f);
  // Without a view-model camera the same offset is taken from the world's origin instead, so the
  // entities are still made.
  const eng::Entity anchor =
      camera ? cmd.spawn(eng::Name{"streak prewarm (screen)"}, at, eng::Visibility::Visible, eng::ChildOf{*camera}).id()
             : cmd.spawn(eng::Name{"streak prewarm (screen)"}, at, eng::Visibility::Visible).id();
  hands::spawn_laptop_prop_screen(cmd, anchor, image->image, eng::RenderLayers{}, *meshes, *materials);
  auto& p = world.resource_mut<Prewarm>();
  // Both go on the list because the UI root is not a child of the anchor; despawning the anchor
  // alone would leave the root drawing into the laptop's image.
  p.spawned.push_back(screen_camera);
  p.spawned.push_back(anchor);
}

// Both ways a prewarm ends by itself, giving up and being drawn, come through here. `done` turns
// the later steps into early returns, and dropping the hold lets the settle gate open.
void finish(eng::World& world, Prewarm& p) {
  p.done = true;
  world.resource_mut<settle::PrewarmHold>().running = false;
}

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const std::string_view> prewarm_effects() { return kEffects; }

// Replacing the whole record also drops the old start time, frame count and render frame, which
// would otherwise end the new match's prewarm early. The hold goes up here, on entry, before the
// first update has found a camera.
void prewarm_reset(eng::World& world) {
  world.resource_mut<Prewarm>() = Prewarm{};
  world.resource_mut<settle::PrewarmHold>().running = true;
}

void prewarm_props(eng::World& world) {
  if (world.resource<Prewarm>().done || world.resource<Prewarm>().models_spawned) return;
  const auto view = main_view(world);
  if (!view) return;
  // Real time: the settle gate holds the game clock for as long as the prewarm works.
  const float now = static_cast<float>(world.resource<eng::RealTime>().elapsed_secs_f64());
  auto& p = world.resource_mut<Prewarm>();
  // The clock starts at the first attempt that has a camera; frames without one do not count
  // toward the three seconds.
  if (!p.started_at) p.started_at = now;
  const auto* gate = world.try_resource<settle::SettleGate>();
  const auto* switches = world.try_resource<PrewarmSwitches>();
  // A missing gate counts as an open one. After a first attempt, three frames of 0.9 s make 2.7 s
  // and the wait goes on; another 0.5 s makes 3.2 s and it gives up. This is reached only until
  // `models_spawned` is set: from then on the frame count in `prewarm_cleanup` bounds the prewarm,
  // not this limit.
  if (!(gate && gate->closed) || now - *p.started_at > 3.0f || (switches && switches->skip)) {
    finish(world, p);
    return;
  }
  if (!p.spawned.empty()) return;  // the groups are out; the vehicles come next
  // While the props' loader is still there or no content exists, nothing is recorded, so the next
  // frame tries again until the time limit above.
  if (world.resource<models::StreakProps>().loader || !world.has_resource<content::Content>()) return;
  static const std::vector<std::vector<std::string_view>> groups = {
      {"com_plasticcase_beige_big"},
      {"com_tripod"},
      {"weapon_m60", "weapon_saw"},
      {"vehicle_cobra_helicopter_fly", "vehicle_mi24p_hind_desert"}};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // The groups stand left of the view's centre: group 0 at (0 - 4) * 6 = -24 and group 3 at -6.
    // The vehicles start at 0 and go right, so the two rows do not share a place.
    const glm::vec3 at = view->at + view->forward * 30.0f + view->right * ((static_cast<float>(i) - 4.0f) * 6.0f);
    const eng::Entity e = world.commands()
                              .spawn(eng::Name{"streak prewarm"}, eng::Transform::from_translation(at),
                                     eng::Visibility::Visible)
                              .id();
    carepackage::load_first_model(world, groups[i], e, true);
    // The group's entity is listed whether or not a model was found for it. `prewarm_vehicles`
    // waits for a list that is not empty, so a map without these models still moves on.
    world.resource_mut<Prewarm>().spawned.push_back(e);
  }
}

// Chained after `prewarm_props`, it sees the groups that step listed in the same frame.
void prewarm_vehicles(eng::World& world) {
  {
    const auto& p = world.resource<Prewarm>();
    if (p.done || p.models_spawned || p.spawned.empty()) return;
  }
  const auto view = main_view(world);
  if (!view) return;
  if (world.has_resource<content::Content>())
    for (std::size_t k = 0; k < kVehicles.size(); ++k) {
      const glm::vec3 at = view->at + view->forward * 30.0f + view->right * (6.0f * static_cast<float>(k));
      // Only models that were really made are listed; a name that gives none is passed over.
      if (auto e = streak_model_from_zone(world, kVehicles[k], eng::Transform::from_translation(at)))
        world.resource_mut<Prewarm>().spawned.push_back(*e);
    }
  if (auto* fx = world.try_resource_mut<fx::FxState>()) {
    const fx::FxAssets assets = fx::fx_assets(world);
    auto* content = world.try_resource_mut<content::Content>();
    for (std::string_view name : kEffects) fx::fx_def_lookup(*fx, content, assets, name);
  }
  auto& p = world.resource_mut<Prewarm>();
  // Set even when there was no content or effect state, so that the hands and the clean-up follow
  // in any case and the hold cannot stay up waiting for them.
  p.models_spawned = true;
  eng::log::info_to(kLog, "kill streaks: drawing {} streak models once under the load screen", p.spawned.size());
}

// Runs its work once per match: `frames` is still 0 in the frame that sets `models_spawned`, and
// `prewarm_cleanup` raises it later in that frame. If the clean-up ran first, the hands would not
// be put out at all.
void prewarm_hands(eng::World& world) {
  {
    const auto& p = world.resource<Prewarm>();
    if (p.done || !p.models_spawned || p.frames != 0) return;
  }
  // Everything goes out this frame; the frame after the one the renderer
  // may still be drawing is the first to hold it all.
  if (const auto* stats = world.try_resource<eng::RenderStats>())
    world.resource_mut<Prewarm>().drawn_after = stats->frames + 1;
  std::optional<eng::Entity> camera;
  for (auto [e] : world.query<>(eng::With<player::ViewModelCamera>{})) {
    camera = e;
    break;
  }
  prewarm_laptop_screen(world, camera);
  std::vector<std::string> names = {"com_cellphone_on", "com_laptop_2_open"};
  const auto* content_ro = world.try_resource<content::Content>();
  // These streak items add the view models their weapons name, so the list holds two to five
  // names; an item without a weapon or a view model is left out.
  for (std::string_view item : {"radar", "briefcase_bomb", "helicopter"})
    if (auto w = loadout::weapon_from_spec(content_ro, fmt::format("{}:", item)); w && !w->view_model.empty())
      names.push_back(w->view_model);
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // Without these stores only the hand models are skipped. The render frame to wait for is already
  // noted and the clean-up still runs.
  if (!content || !meshes || !materials || !images || !bindposes) return;
  for (std::size_t k = 0; k < names.size(); ++k) {
    auto model = ::models::spawn_zone_model(
        *content, names[k], {*meshes, *materials, *images, *bindposes, ::models::asset_records_of(world)});
    if (!model) continue;
    // Spreads up to five models around the centre, 0.25 apart: index 0 at -0.5, index 2 at 0 and
    // index 4 at 0.5.
    const eng::Transform at = eng::Transform::from_xyz((static_cast<float>(k) - 2.0f) * 0.25f, 0.0f, -0.8f);
    auto cmd = world.commands();
    const eng::Entity e = camera ? cmd.spawn(eng::Name{"streak prewarm (hands)"}, at, eng::Visibility::Visible,
                                             eng::ChildOf{*camera})
                                       .id()
                                 : cmd.spawn(eng::Name{"streak prewarm (hands)"}, at, eng::Visibility::Visible).id();
    ::models::Skeleton skeleton;
    ::models::spawn_skeleton(cmd, skeleton, {std::nullopt, model, e, std::nullopt, true});
    world.resource_mut<Prewarm>().spawned.push_back(e);
  }
}

namespace {
// Whether a renderer has drawn what the prewarm put out with every pipeline
// it needs: a render frame after `drawn_after` is done, none is compiling
// and the last made none (a hidden frame waits for its pipelines, so the
// frame that made them drew them).
bool prewarm_drawn(const eng::World& world, const Prewarm& p) {
  const auto* stats = world.try_resource<eng::RenderStats>();
  const auto* gate = world.try_resource<settle::SettleGate>();
  // If 10 render frames were done when the hands went out, `drawn_after` is 11: a count of 11 is
  // still refused, and 12 is the first to reach the pipeline check. Without a renderer this stays
  // false and the frame cap alone ends the prewarm.
  if (!stats || !gate || !p.drawn_after || stats->frames <= *p.drawn_after) return false;
  return settle::pipelines_quiet(gate->pipelines_compiling, gate->pipeline_quiet_frames);
}
}  // namespace

void prewarm_cleanup(eng::World& world) {
  auto& p = world.resource_mut<Prewarm>();
  if (p.done || !p.models_spawned) return;
  // The count goes up before the test, so the frame that spawned the models is number 1 and the
  // eighth call removes them at the latest. The increment must stay on the left of the `&&`, where
  // it happens on each call.
  if (++p.frames < 8 && !prewarm_drawn(world, p)) return;
  for (eng::Entity e : p.spawned) world.commands().despawn(e);
  // Emptied along with the despawns, so that `prewarm_abort` on leaving the match does not despawn
  // the same entities again.
  p.spawned.clear();
  finish(world, p);
}

// For a match left midway: the models go and the hold is dropped, so it does not outlast the
// match. After a finished prewarm the list is empty and this changes nothing. The rest of the
// record waits for the next `prewarm_reset`.
void prewarm_abort(eng::World& world) {
  auto& p = world.resource_mut<Prewarm>();
  for (eng::Entity e : p.spawned) world.commands().despawn(e);
  p.spawned.clear();
  world.resource_mut<settle::PrewarmHold>().running = false;
}

PrewarmSwitches PrewarmSwitches::from_env() {
  return {perf::perf_option_set_env("all") || perf::perf_option_set_env("prewarm")};
}

void add_prewarm_systems(eng::App& app) {
  if (!app.world().has_resource<PrewarmSwitches>()) app.insert_resource(PrewarmSwitches::from_env());
  app.init_resource<Prewarm>();
  app.init_resource<settle::PrewarmHold>();
  // Both records must exist before this runs, since the reset writes to them without checking.
  app.add_systems(eng::OnEnter(GameState::InGame), prewarm_reset).writes<Prewarm, settle::PrewarmHold>();
  // The props, the vehicles, the hands, then the clean-up eight frames on,
  // each step declaring what it touches.
  app.add_systems(eng::Update, {prewarm_props, prewarm_vehicles})
      .in_set(state::Step::World)
      .chain()
      // The props are built from the list the frame's collection made.
      .after(KillstreaksOrder::CollectStreakProps)
      .run_if(eng::in_state(GameState::InGame))
      .reads<settle::SettleGate, PrewarmSwitches>()
      .writes<Prewarm, settle::PrewarmHold>()
      .reads<eng::State<state::GameState>, eng::RealTime, models::StreakProps>()
      .writes<content::Content, eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::Assets<eng::StorageBuffer>, fx::FxState, ::models::ModelExtent, mesh_bounds::MeshBoxes, content::MaterialInfos>()
          .inserts<eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh, eng::Transform, eng::Visibility>();
  // The hands' models and the laptop's screen (its camera and its panel,
  // drawn into the laptop's image).
  app.add_systems(eng::Update, prewarm_hands)
      .in_set(state::Step::World)
      .after(prewarm_vehicles)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, killstreaks::laptop_screen::LaptopImage, eng::RenderStats>()
      .writes<Prewarm>()
      .writes<content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, ::models::ModelExtent, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .writes<eng::UiTargetImage, killstreaks::hands::LaptopScreen>()
          .inserts<eng::BackgroundColor, eng::ComputedNode, eng::Node, eng::NotShadowCaster, eng::RenderLayers, eng::UiTransform, eng::ZIndex, eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NoFrustumCulling, eng::SkinnedMesh, eng::Transform, eng::Visibility>();
  // The warm-up (with the props' collection ahead of it) comes before the
  // night vision, which reads the content it adds to, as it ran; the
  // mission's screens follow it too.
  app.add_systems(eng::Update, prewarm_cleanup)
      .in_set(state::Step::World)
      .after(prewarm_hands)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::ChildOf, eng::RenderStats, settle::SettleGate>()
      .writes<Prewarm, settle::PrewarmHold>()
      .in_set(killstreaks::prewarm::PrewarmOrder::PrewarmCleanup)
      .inserts<eng::Children, eng::Transform>();
  app.add_systems(eng::OnExit(GameState::InGame), prewarm_abort)
      .writes<killstreaks::prewarm::Prewarm, settle::PrewarmHold>();
}

}  // namespace killstreaks::prewarm
