#include "game/dev/dev.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/camera_shake/camera_shake.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/combat/match_rules.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/image.hpp"
#include "engine/render/lines.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skin.hpp"
#include "game/bots/class_issue.hpp"
#include "game/bots/spectate.hpp"
#include "game/models/anim_player.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/camera.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/phase.hpp"
#include "game/state/selected_map_plugin.hpp"

#include <chrono>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/order_set.hpp"
#include "game/bots/order_set.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/content/zone_routines.hpp"
#include "game/cover/cover.hpp"
#include "game/explosives/order_set.hpp"
#include "game/grenades/order_set.hpp"
#include "game/grenmark/zones.hpp"
#include "game/killcam/killcam.hpp"
#include "game/match/roster.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/local_player.hpp"
#include "game/player/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/match_random.hpp"
#include "game/supply/supply.hpp"
#include "game/terrain/order_set.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/vision/order_set.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/dressing.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/order_set.hpp"
#include "game/world/load_answer_set.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"
#include "nimbra/clouds/cloud_set.hpp"

namespace wardrobe {
namespace {

// The characters' draw: a seeded match dresses its teams the same every time.
constexpr std::uint64_t kWardrobeSalt = 0x77617264726f6265ull;

std::string map_key(const eng::World& world) { return world.resource<const state::SelectedMap>().name; }

// Fills a new Wardrobe and inserts it whole at the end, so nothing of the last match's teams,
// outfits or pending reads carries over. A read dropped with the old one runs on harmlessly to its
// end, since its job's body holds a share of the record it writes.
void choose_characters(eng::World& world) {
  Wardrobe w;
  const std::string key = map_key(world);
  const bool spectator = world.has_resource<match::SpectatorMode>();
  ChoiceInput in;
  in.map_key = key;
  // Without a MatchConfig both bot lists stay empty and no spectator seat is marked. With one, a
  // spectator match marks just the local team's entry: index 1 for Axis, index 0 otherwise.
  if (const auto* config = world.try_resource<const state::MatchConfig>()) {
    in.teams[0].bots = config->friendly_bots;
    in.teams[1].bots = config->enemy_bots;
    in.teams[config->local_team == match::Team::Axis ? 1 : 0].spectator_seat = spectator;
  }
  if (const auto* switches = world.try_resource<WardrobeSwitches>()) {
    in.sim = switches->sim;
    in.cast = switches->cast;
    in.dummy_char = switches->dummy_char;
  }
  // A spectator wears nothing: `local` stays null and `arms` empty, which the later steps have to
  // allow for.
  if (!spectator) {
    // The lambda spells out its reference return type because plain deduction would copy the row,
    // while `local` must point at a row that outlives this call.
    w.local = &supply::supply_record(world).with(
        [](const supply::SupplyState& s) -> const CharacterDef& { return find_character_def(s.worn_character, s.owned_characters); });
    w.arms = choose_arms(*w.local, key);
  }
  // One generator serves the whole choice, so an added draw or a changed order of draws shifts the
  // picks that follow it in a seeded match.
  base::ChaCha12Rng rng(state::coming_match_cosmetic_seed(world, kWardrobeSalt));
  for (const std::string& line : choose_teams(w, in, rng)) spdlog::info("wardrobe: {}", line);
  // Has to follow the choice of the local character and of the teams, since the sets are worked
  // out from what `w` holds by now.
  const std::vector<ZoneSet> reads = zones_to_read(w, key);
  // The reads run on the io pool, so whoever waits for the pools between
  // frames (a seeded run) has the outfits in the same frame every time.
  auto* pools = world.try_resource_mut<eng::TaskPools>();
  // Origin 1 is the same test by which zone_read marks a request as Grenmark's. The warm-up is
  // queued ahead of the reads, which ask for the same rig zone, and its result says just whether
  // there is one.
  if (std::any_of(reads.begin(), reads.end(), [](const ZoneSet& z) { return z.origin == 1; }))
    w.rig_warmup = std::make_unique<Job<bool>>(
        pools, []() -> base::Result<bool> { return grenmark::grenmark_rig_zone() != nullptr; });
  if (w.local)
    spdlog::info("wardrobe: you wear {} ({}), arms {}", w.local->display_name, w.local->game(),
                 debug_name_list(w.arms ? &w.arms->candidates : nullptr));
  std::vector<std::string> names;
  for (const ZoneSet& z : reads) names.push_back(z.zone);
  spdlog::info("wardrobe: loading {}", quoted_list(names));
  // The set is stored beside its job so that the collector knows what a finished read was for.
  // Jobs can be neither copied nor moved, hence the unique_ptr. Without pools each read runs to
  // its end inside this loop and is already finished when pushed.
  for (const ZoneSet& z : reads) w.pending.push_back({z, std::make_unique<Job<ReadZones>>(pools, zone_read(z))});
  world.insert_resource(std::move(w));
}

// The map's content and the stores models are built into, when all are there.
struct Stores {
  // Null when the world has no Content. This is independent of `assets`: either can be there
  // without the other.
  content::Content* map;
  std::optional<models::ModelAssets> assets;
};
Stores stores(eng::World& world) {
  auto* map = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // One missing store gives up all the assets, because ModelAssets is built from the dereferenced
  // pointers of all four. The map is still handed back.
  if (!meshes || !materials || !images || !ibp) return {map, std::nullopt};
  return {map, models::ModelAssets{*meshes, *materials, *images, *ibp, models::asset_records_of(world)}};
}

}  // namespace

// Needs the Wardrobe that choose_characters inserted, hence the `after` in the plugin. Reads still
// pending when it returns are left to collect_ready_zones, and the log line counts them.
void finish_wardrobe(eng::World& world) {
  const auto start = std::chrono::steady_clock::now();
  const std::string key = map_key(world);
  Stores s = stores(world);
  auto& w = world.resource_mut<Wardrobe>();
  // The context gets the address of the assets held inside `s`, so `s` must live as long as `ctx`.
  // A null there means that some store is missing.
  DressContext ctx{s.map, s.assets ? &*s.assets : nullptr, key};
  // The seconds spent waiting for reads are part of `took`: 2.00s ready with 1.50s waiting leaves
  // 0.50s for the dressing itself.
  const double waited = finish_dressing(w, ctx);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  spdlog::info("wardrobe: {} characters ready in {:.2f}s ({:.2f}s waiting for zones), arms {}; {} zones still loading",
               w.outfits.size(), took, waited, w.arms_model ? w.arms_model->name : std::string("(the team's)"),
               w.pending.size());
}

namespace {

// Runs each frame of play, so it first looks through a const reference and leaves at once when no
// read has ended. The mutable borrow comes after that, which matters to redress_provisional: its
// own gate is whether the Wardrobe changed.
void collect_ready_zones(eng::World& world) {
  {
    const auto& w = world.resource<Wardrobe>();
    if (w.pending.empty()) return;
    // finished() is a single atomic load, so asking each job costs little and does not block the
    // frame.
    if (std::none_of(w.pending.begin(), w.pending.end(), [](const PendingRead& p) { return p.job->finished(); })) return;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string key = map_key(world);
  Stores s = stores(world);
  auto& w = world.resource_mut<Wardrobe>();
  DressContext ctx{s.map, s.assets ? &*s.assets : nullptr, key};
  // Called once per frame and not in a loop, so that several reads ending together need not all be
  // dressed in the same frame. Nothing is logged when no zone comes back.
  if (auto zone = collect_one(w, ctx)) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    spdlog::info("wardrobe: characters from {} ready in {:.2f}s", *zone, took);
  }
}

void redress_provisional(eng::World& world) {
  // The chain in the plugin runs this after collect_ready_zones, so an outfit collected in this
  // frame is put to use in the same frame.
  if (!world.resource_changed<Wardrobe>()) return;
  const auto& w = world.resource<Wardrobe>();
  auto cmds = world.commands();
  for (auto [e, pawn, body, local] :
       world.query<combat::Pawn, const thirdperson::Body*, const movement::LocalPlayer*>(eng::With<Provisional>{})) {
    const auto team = static_cast<std::uint8_t>(pawn.team);
    const bool is_local = local != nullptr;
    if (ready_outfit(w, pawn.name, team, is_local)) {
      spdlog::debug("wardrobe: {} changes into {}", pawn.name, worn_character(w, pawn.name, team, is_local)->display_name);
      // The stand-in body goes with its marker, so that only the real one is left.
      if (body) cmds.entity(body->root).despawn();
      // The link goes with the body, or the pawn would keep naming a root entity that has been
      // despawned.
      cmds.entity(e).remove<thirdperson::Body>();
      cmds.entity(e).remove<Provisional>();
    } else if (!outfit_pending(w, pawn.name, team, is_local)) {
      cmds.entity(e).remove<Provisional>();
    }
  }
}

// Copies the catalogue, in its order, into supply's own row type with owned strings, so supply
// needs no knowledge of CharacterDef.
std::vector<supply::CharacterRow> supply_rows() {
  std::vector<supply::CharacterRow> rows;
  for (const CharacterDef& row : CHARACTERS)
    rows.push_back({std::string(row.key), std::string(row.display_name), row.tier(), row.grenmark()});
  return rows;
}

}  // namespace

// The returned body may run long after the caller's `set` is gone (choose_characters passes
// elements of a local vector), so what it needs is copied into `request` and captured by value.
std::function<base::Result<ReadZones>()> zone_read(const ZoneSet& set) {
  content::ZoneBatchRequest request{set.zone, set.extra_zones, set.origin == 1};
  return [request]() -> base::Result<ReadZones> {
    // Grenmark's rig animations are made ready here, off the systems' threads.
    if (request.grenmark) (void)grenmark::grenmark_rig_zone();
    // An error is handed on as the job's Error outcome; an exception escaping from here would
    // become Panicked instead.
    auto batch = content::read_zone_batch(request, grenmark::zone_batch_hooks());
    if (!batch) return std::unexpected(batch.error());
    return ReadZones{std::move(batch->zones), std::move(batch->grenmark_archives)};
  };
}

// Uses the Job constructor without pools, so the read gets its own thread, and the program stops
// if the system refuses one.
std::unique_ptr<Job<ReadZones>> start_zone_read(const ZoneSet& set) {
  return std::make_unique<Job<ReadZones>>(zone_read(set));
}

// `sim` is not an environment switch: it stays false here and build sets it from dev::sim_run.
WardrobeSwitches WardrobeSwitches::from_env() {
  return {false, base::env_text("TARNWICK_CAST"), base::env_text("TARNWICK_DUMMY_CHAR")};
}

void WardrobePlugin::build(eng::App& app) {
  // The third-person camera stops short of the collision world's walls.
  eng::needs<WardrobePlugin, eng::physics::PhysicsPlugin>(app);
  // The teams' characters are drawn from a seed of the map's name.
  eng::needs<WardrobePlugin, state::SelectedMapPlugin>(app);
  // An empty Wardrobe exists from the start, so code that fetches it without a check finds one
  // before the first match.
  if (!app.world().has_resource<Wardrobe>()) app.insert_resource(Wardrobe{});
  // Switches inserted beforehand are kept whole, `sim` included: neither the environment nor
  // dev::sim_run is then asked.
  if (!app.world().has_resource<WardrobeSwitches>()) {
    WardrobeSwitches switches = WardrobeSwitches::from_env();
    switches.sim = dev::sim_run(app.world()).on;
    app.insert_resource(std::move(switches));
  }
  if (!app.world().has_resource<camera::ThirdPersonView>())
    app.insert_resource(camera::third_person_view_from_env());
  supply::set_character_catalogue(supply_rows());
  const auto in_game = eng::in_state(GameState::InGame);
  // Placed before the map load so that the zone reads can overlap with it; finish_wardrobe
  // collects them on the other side.
  app.add_systems(eng::OnEnter(GameState::InGame), choose_characters)
      .before(world::WorldOrder::LoadWorld)
      .reads<state::MatchConfig, state::MatchRandom, state::SelectedMap, supply::SupplyRecord>()
      .reads<wardrobe::WardrobeSwitches>()
      .writes<eng::TaskPools, wardrobe::Wardrobe>();
  // The characters are dressed after the map load's requests are answered
  // and after the sounds, weapons, grenades and explosives are read into the
  // content, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), finish_wardrobe)
      .in_set(WardrobeSet::Finish)
      .after(audio::AudioOrder::StartSoundBank)
      .after(weapons::WeaponsOrder::LoadPenetrationTable)
      .after(grenades::GrenadesOrder::ReadGrenadeDefs)
      .after(explosives::ExplosivesOrder::LoadExplosiveDefs)
      .after(world::WorldOrder::LoadWorld)
      .after(world::LoadAnswerSet::Answer)
      .after(choose_characters)
      .after(vision::VisionOrder::LoadMapLook)
      .before(terrain::TerrainOrder::BuildTerrainIndex)
      .reads<state::SelectedMap>()
      .writes<content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
              eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, wardrobe::Wardrobe,
              mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .in_set(wardrobe::WardrobeOrder::FinishWardrobe);
  // After the water's copies and the cloud noise (the copies before the
  // noise), which write the meshes and images the outfits write, and before
  // the players' input is gathered, which takes up the view the toggle set.
  app.add_systems(eng::Update, {collect_ready_zones, redress_provisional, camera::toggle_view})
      .in_set(state::Step::World)
      .in_set(WardrobeSet::Dress)
      .chain()
      .after(nimbra::clouds::CloudSet::Noise)
      .before(bots::BotsOrder::BotsIssuePawnClass)
      .run_if(in_game)
      .reads<combat::Pawn, eng::State<state::GameState>, movement::LocalPlayer, state::SelectedMap,
             splitscreen::LocalSlot, splitscreen::PlayerInput>()
      // A stand-in body is despawned (its tree walked, its parent's list of
      // children changed) and its pawn's link removed once the real outfit
      // is ready, whenever that load ends: declared whether or not the
      // recorded frames saw it.
      .reads<eng::ChildOf>()
      .writes<content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::Transform, thirdperson::Body, wardrobe::Provisional, wardrobe::Wardrobe, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .in_set(camera::toggle_view, wardrobe::camera::CameraOrder::ToggleView)
          .inserts<eng::Children>();
  // Not part of the chain above, so it needs its own ordering after the toggle to show or hide
  // bodies by the view chosen in the same frame.
  app.add_systems(eng::Update, camera::show_local_bodies)
      .in_set(state::Step::World)
      .after(camera::CameraOrder::ToggleView)
      .run_if(in_game)
      .reads<killcam::Killcam, player::AwaitingClass, splitscreen::LocalSlot, splitscreen::SlotCamera,
             thirdperson::ThirdPersonView, wardrobe::camera::LocalBody>()
      .reads<eng::State<state::GameState>>()
      .writes<eng::Visibility, eng::RenderLayers>()
      .reads<splitscreen::LocalPlayerCount>()
      .in_set(wardrobe::camera::CameraOrder::ShowLocalBodies);
  // The followed teammate's body leaves the view once the cameras are
  // placed and the bodies built for the frame, before it is drawn.
  app.add_systems(eng::Last, camera::hide_watched_bodies)
      .in_set(state::Step::Cameras)
      .before(eng::draw_gizmo_lines)  // whose lines are meshes of their own
      .run_if(in_game)
      .reads<killcam::Killcam, thirdperson::BodyOwner, thirdperson::HeldGun, player::Spectating, splitscreen::LocalSlot,
             thirdperson::ThirdPersonView, wardrobe::camera::LocalBody, eng::Children, eng::Mesh3d>()
      .reads<eng::State<state::GameState>>()
      .reads<splitscreen::LocalPlayerCount>()
      .writes<eng::RenderLayers>();
  // The shoulder camera starts from the eye the player camera placed, and
  // the cover aim narrows the field of view after it.
  app.add_systems(eng::PostUpdate, camera::place_third_person_camera)
      .in_set(state::Step::Poses)
      .after(player::PlayerOrder::UpdatePlayerCamera)
      .after(bots::spectate::SpectateSet::Place)
      .after(models::ModelsOrder::AnimateSkeletons)
      .before(camera_shake::ShakeSet::Apply)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game)
      .reads<killcam::Killcam, cover::CoverView, eng::physics::SpatialQuery, splitscreen::LocalSlot,
             splitscreen::SlotCamera, thirdperson::ThirdPersonView>()
      .reads<eng::State<state::GameState>>()
      .writes<eng::Transform>()
      .reads<combat::MatchRules>()
      .reads<cover::CoverSwitches>()
      .in_set(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera);
}

}  // namespace wardrobe
