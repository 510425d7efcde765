/*
 * Runs the character gallery as a small state machine that gallery_step advances once a frame,
 * with all state in the shared Gallery resource. gallery_setup comes first, mounting the archives
 * and loading the common zone that later zones are combined with. A background thread then loads
 * one zone at a time; its outcome is filtered for characters not shown yet, and these wait in
 * pending until place_page spawns them, up to twelve together. A placed page is photographed, kept
 * a few frames and removed before the next one, while the index text grows until finish writes it.
 */
#include "game/gallery/gallery.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/gtc/quaternion.hpp>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/models/anim_clip.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/zone_model.hpp"
#include "game/state/phase.hpp"
#include "game/world/world.hpp"
#include "peskar/convert/convert.hpp"

namespace gallery {
namespace {

constexpr float kInch = 0.0254f;
constexpr float kColumnPitch = 46.0f;  // inches
constexpr float kRowPitch = 92.0f;     // inches
constexpr float kCharacterTurn = -1.2f;  // radians about +Y
constexpr float kLabelDrop = 3.0f * kInch;
// Counted from the frame that asks for the photograph: the page is despawned on the tenth step
// after it.
constexpr std::uint32_t kFramesKeptAfterPhoto = 10;
constexpr std::uint32_t kFramesBeforeClosing = 30;
constexpr glm::uvec2 kWindowSize{1920, 1080};

std::string_view weapon_model(Game game) {
  return game == Game::Grenmark ? "peskar_weapon_ak47_world" : "weapon_ak47";
}

std::string error_text(const base::Error& e) { return e.to_string(); }

// Setting stopped makes gallery_step return at once from then on, while the exit message ends the
// application with status 1. The message is moved into g only after both outputs have read it.
void stop(Gallery& g, eng::World& world, std::string message) {
  spdlog::error("gallery: {}", message);
  std::fprintf(stderr, "tarnwick: gallery: %s\n", message.c_str());
  g.stopped = std::move(message);
  world.send(eng::AppExit::error(1));
}

// Harnak's archives and common zone, with the common characters.
base::Result<void> setup_harnak(Gallery& g) {
  const auto install = drelk::drelk_install_dir();
  if (!install) return base::fail("Harnak install: " + error_text(install.error()));
  const auto listed = drelk::drelk_list_main_archives(*install);
  if (!listed) return base::fail("qzds: " + error_text(listed.error()));
  auto mounted = drelk::qzd_mount_archives(*listed);
  if (!mounted) return base::fail("mounting qzds: " + error_text(mounted.error()));
  g.archives = *mounted;
  auto zone = drelk::drelk_load_zone(drelk::drelk_map_fastfile_path(*install, "common_mp"));
  if (!zone) return base::fail((zone.error().decoding ? "common_mp: " : "parsing common_mp: ") + error_text(zone.error().error));
  // Read before the next line moves the zone away. handle_outcome offers this list for each Harnak
  // zone whose name starts with mp_.
  g.common_characters = gallery_harnak_characters(zone->assets);
  g.common_zone = std::move(*zone);
  return {};
}

// Takes the same steps as setup_harnak but collects no common characters, because handle_outcome
// uses that list for Harnak alone.
base::Result<void> setup_grenmark(Gallery& g) {
  const auto install = drelk::peskar_install_dir();
  if (!install) return base::fail("Grenmark install: " + error_text(install.error()));
  auto listed = drelk::peskar_list_main_archives(*install);
  if (!listed) return base::fail("mounting Grenmark qzds: " + error_text(listed.error()));
  auto mounted = drelk::qzd_mount_archives(*listed);
  if (!mounted) return base::fail("mounting Grenmark qzds: " + error_text(mounted.error()));
  g.archives = *mounted;
  auto zone = peskar::peskar_load_zone(*install, "common_mp");
  if (!zone) return base::fail("Grenmark common_mp: " + error_text(zone.error()));
  g.common_zone = std::move(*zone);
  return {};
}

// Takes the first primary window the query yields; without one, as in a headless run, the default
// size stands in.
glm::uvec2 window_size(eng::World& world) {
  for (auto [e, window, primary] : world.query<const eng::Window, const eng::PrimaryWindow>()) {
    (void)e;
    (void)primary;
    return window.size;
  }
  return kWindowSize;
}

// Maps a world point to window pixels through the gallery camera. When no camera matches the query
// the result is empty, and place_character then leaves the label out.
std::optional<glm::vec2> project_label(eng::World& world, glm::vec3 point) {
  const glm::uvec2 size = window_size(world);
  for (auto [e, marker, cam, gt, ortho] :
       world.query<const GalleryCamera, const eng::Camera, const eng::GlobalTransform,
                   const eng::OrthographicProjection>()) {
    (void)e;
    (void)marker;
    return eng::world_to_viewport(cam, gt, ortho, size, point);
  }
  return std::nullopt;
}

void place_character(eng::World& world, eng::Commands& commands, Gallery& g, const Character& c, std::size_t slot) {
  const glm::vec3 at = gallery_slot_position(slot);
  eng::Transform tf = eng::Transform::from_translation(at);
  tf.rotation = glm::angleAxis(kCharacterTurn, glm::vec3(0, 1, 0));
  const eng::Entity root = commands.spawn(eng::Name{c.name}, tf, eng::Visibility::Visible);
  const models::ModelAssets assets{
      world.resource_mut<eng::Assets<eng::Mesh>>(), world.resource_mut<eng::Assets<eng::StandardMaterial>>(),
      world.resource_mut<eng::Assets<eng::Image>>(),
      world.resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>(), models::asset_records_of(world)};
  content::Content& ctx = *g.spawn_ctx;
  // Every model of the character is spawned through this one skeleton, which ends up on the root
  // beside the animation player.
  models::Skeleton bones;
  for (const std::string& name : c.models) {
    auto model = models::spawn_zone_model(ctx, name, assets);
    // A model that cannot be spawned is left out; the character still gets the others.
    if (!model) continue;
    models::SkeletonSpawnRequest req;
    req.model = std::move(model);
    req.parent = root;
    models::spawn_skeleton(commands, bones, req);
  }
  if (auto weapon = models::spawn_zone_model(ctx, weapon_model(g.game), assets)) {
    // The weapon keeps its own bones, hung from the right hand when there is one.
    models::Skeleton weapon_bones;
    models::SkeletonSpawnRequest req;
    req.model = std::move(weapon);
    req.parent = root;
    // The lookup has to come after the loop has filled bones and before bones is moved onto the
    // root below.
    req.root_parent = models::skeleton_bone_entity(bones, "tag_weapon_right");
    models::spawn_skeleton(commands, weapon_bones, req);
  }
  const std::string pose = base::env_text("TARNWICK_GALLERY_POSE").value_or("pb_stand_alert");
  models::AnimPlayer player;
  // Without a clip the player is still inserted, with nothing playing.
  if (models::Clip clip = models::load_anim_clip(ctx, pose)) models::animator_play(player, std::move(clip), 0.0f);
  commands.entity(root).insert(std::move(bones), std::move(player));
  // Root and label are what gallery_step despawns to clear the page; the models are parented to
  // the root. As each character records a root, page_entities is non-empty after placing, and that
  // is how gallery_step knows a page is up.
  g.page_entities.push_back(root);

  if (const auto px = project_label(world, {at.x, at.y - kLabelDrop, 0.0f})) {
    eng::Node node;
    node.position_type = eng::PositionType::Absolute;
    // Shifts left by half the 300 pixel width, so the centred text sits under the character: a
    // point at x = 960 gives a box from 810 to 1110.
    node.left = eng::Val::px(px->x - 150.0f);
    node.top = eng::Val::px(px->y);
    node.width = eng::Val::px(300.0f);
    eng::TextLayout layout;
    layout.align = eng::text::TextAlign::Center;
    const eng::Entity label = commands.spawn(node, eng::Text{gallery_label_text(c)}, eng::TextFont{{}, 12.0f},
                                             eng::TextColor{{1, 1, 1, 1}}, layout);
    g.page_entities.push_back(label);
  }
  g.index_text += gallery_index_line(c);
}

void place_page(eng::World& world, Gallery& g, float now) {
  std::vector<Character> page;
  // Thirty pending characters become pages of 12, 12 and 6 over separate calls. The cap also keeps
  // the slot index below within 0 to 11.
  while (!g.pending.empty() && page.size() < kCharactersPerPage) {
    page.push_back(std::move(g.pending.front()));
    g.pending.pop_front();
  }
  if (!g.spawn_ctx) return;
  // The header goes in before the characters, since place_character appends their lines right
  // behind it.
  g.index_text += gallery_page_header(g.page_number, g.current_zone);
  eng::Commands commands = world.commands();
  for (std::size_t i = 0; i < page.size(); ++i) place_character(world, commands, g, page[i], i);
  g.frame_counter = 0;
  g.page_start = now;
  g.photographed = false;
}

// The common zone, taken back from the spawn context it passed into (or
// from the gallery before the first load); the rest of the context goes.
std::optional<drelk::Zone> take_common_zone(Gallery& g) {
  if (!g.spawn_ctx) return std::exchange(g.common_zone, std::nullopt);
  // The context goes first because it was built on the same list: while it still held a reference,
  // the use count below could not be one and a whole zone would be copied.
  g.spawn_ctx.reset();
  std::optional<drelk::Zone> common;
  if (g.context_zones && !g.context_zones->empty()) {
    // Moved out when nothing else holds the list any more, else copied.
    if (g.context_zones.use_count() == 1) common = std::move(g.context_zones->back());
    else common = g.context_zones->back();
  }
  g.context_zones.reset();
  return common;
}

void handle_outcome(Gallery& g, const std::string& zone_name, ZoneOutcome outcome) {
  // The common list is copied, not moved, because later maps are offered it again. A common
  // character whose body this map lacks is not marked as seen, so a later map can still show it.
  std::vector<Character> candidates = g.game == Game::Harnak && zone_name.starts_with("mp_")
                                          ? g.common_characters
                                          : std::move(outcome.characters);
  // This must read outcome.zone before it is moved into the list below.
  std::vector<Character> kept =
      gallery_new_characters(std::move(candidates), outcome.zone, g.seen_names, g.seen_model_lists);
  spdlog::info("gallery: {}: {} new characters", zone_name, kept.size());
  std::optional<drelk::Zone> common = take_common_zone(g);
  // Names are recorded after the filtering and before the characters move to pending. Two
  // characters with one name in the same zone can therefore both be kept if their model lists
  // differ.
  for (const Character& c : kept) g.seen_names.insert(c.name);
  // Nothing waiting is overwritten: gallery_step starts a load only once pending is empty.
  g.pending.assign(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  g.current_zone = zone_name;
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  // The two extra places are for the outcome zone and the common zone.
  zones->reserve(outcome.extra_zones.size() + 2);
  zones->push_back(std::move(outcome.zone));
  for (drelk::Zone& z : outcome.extra_zones) zones->push_back(std::move(z));
  // The common zone has to be last, since take_common_zone takes it back from the end of the list.
  if (common) zones->push_back(std::move(*common));
  g.context_zones = zones;
  g.spawn_ctx = content::new_model_spawn_ctx(zones, g.archives);
}

void handle_loader(Gallery& g, const std::vector<std::string>& zones) {
  // Moving the loader out leaves a thread in g.loading that is no longer joinable, so the reset
  // can destroy it without terminating the program.
  Loader loader = std::move(*g.loading);
  g.loading.reset();
  const std::string zone_name = loader.zone_index < zones.size() ? zones[loader.zone_index] : std::string();
  // The wait is short, because the thread sets finished as its last step and gallery_step calls
  // here only after seeing it.
  if (loader.thread.joinable()) loader.thread.join();
  if (!loader.slot->result) return;  // the thread died: the zone is skipped
  base::Result<ZoneOutcome>& result = *loader.slot->result;
  if (!result) {
    // A zone that fails to load costs only itself: next_zone was advanced when the loader started,
    // so the next step goes on to the following zone.
    spdlog::warn("gallery: {}: {}", zone_name, error_text(result.error()));
    return;
  }
  handle_outcome(g, zone_name, std::move(*result));
}

// Reached when no zone is left. frame_counter starts again from zero because the closing countdown
// in gallery_step reuses it.
void finish(Gallery& g) {
  // The folder is not made here: a failure to write is ignored.
  (void)base::atomic_write_file(g.output / "index.txt", g.index_text);
  spdlog::info("gallery: {} pages in {}", g.page_number, g.output.string());
  g.done = true;
  g.frame_counter = 0;
}

}  // namespace

// Destroying a joinable std::thread terminates the program, so an early exit waits here for the
// running load. The joinable test also covers a moved-from Gallery, whose optional still holds an
// emptied loader.
Gallery::~Gallery() {
  if (loading && loading->thread.joinable()) loading->thread.join();
}

// Slot 8 is column 2 of row 1: x = (2 - 2.5) * 46 = -23 inches and y = (0.5 - 1) * 92 - 46 + 6 =
// -86 inches, then scaled to metres. The division must stay an integer one, or the row would be a
// fraction.
glm::vec3 gallery_slot_position(std::size_t slot) {
  const float column = float(slot % 6), row = float(slot / 6);
  return {(column - 2.5f) * kColumnPitch * kInch, ((0.5f - row) * kRowPitch - 46.0f + 6.0f) * kInch, 0.0f};
}

float gallery_photo_wait(std::uint32_t page_number) { return page_number == 0 ? 6.0f : 0.5f; }

// Two digits is a least width: page 7 gives 07, while page 100 keeps all three.
std::string gallery_photo_name(std::uint32_t page_number, std::string_view zone) {
  return fmt::format("{:02}_{}.png", page_number, zone);
}

std::string gallery_page_header(std::uint32_t page_number, std::string_view zone) {
  return fmt::format("page {:02} ({}):\n", page_number, zone);
}

// Models are joined by blanks, extra zones are quoted and separated by commas, and an empty zone
// list still prints [].
std::string gallery_index_line(const Character& c) {
  std::string also = "[";
  for (std::size_t i = 0; i < c.extra_zones.size(); ++i) {
    if (i) also += ", ";
    also += '"';
    also += c.extra_zones[i];
    also += '"';
  }
  also += ']';
  return fmt::format("  {}: {} | also {}\n", c.name, fmt::join(c.models, " "), also);
}

std::string gallery_label_text(const Character& c) {
  std::string text = c.name;
  for (const std::string& m : c.models) text += "\n" + m;
  return text;
}

std::vector<Character> gallery_new_characters(std::vector<Character> candidates, const drelk::Zone& zone,
                                              const std::set<std::string>& seen_names,
                                              std::set<std::vector<std::string>>& seen_model_lists) {
  std::vector<Character> kept;
  for (Character& c : candidates) {
    // The empty test guards the front() below, where the first model is taken as the body.
    if (seen_names.contains(c.name) || c.models.empty()) continue;
    const auto body = drelk::zone_find_asset(zone, c.models.front());
    const auto* model = body ? drelk::asset_if<drelk::XModelAsset>(&zone.assets[*body].value) : nullptr;
    if (!model || std::none_of(model->surfaces.begin(), model->surfaces.end(),
                               [](const drelk::ModelSurface& s) { return s.vert_count != 0; }))
      continue;
    // Trimming follows the body check, so at least the body remains in the list.
    std::erase_if(c.models, [&](const std::string& name) { return !drelk::zone_find_asset(zone, name); });
    // The trimmed list is the key: {body_full, head_missing} is stored as {body_full} when the
    // head is absent, and a later character with just body_full is then dropped as a repeat.
    if (!seen_model_lists.insert(c.models).second) continue;
    kept.push_back(std::move(c));
  }
  return kept;
}

Loader gallery_spawn_loader(Game game, std::string zone_name, std::size_t zone_index) {
  Loader loader;
  loader.zone_index = zone_index;
  loader.slot = std::make_shared<LoaderSlot>();
  // The lambda holds its own reference to the slot, so the slot outlives whichever side lets go
  // first.
  loader.thread = std::thread([game, name = std::move(zone_name), slot = loader.slot] {
    try {
      slot->result = gallery_load_zone(game, name);
    } catch (...) {
      // An exception leaving a thread function would terminate the program; an empty result
      // reports it to handle_loader instead.
      slot->result.reset();
    }
    // The release store pairs with the acquire load in gallery_step, making result visible to the
    // main thread. It must stay after the last write to result.
    slot->finished.store(true, std::memory_order_release);
  });
  return loader;
}

void gallery_setup(eng::World& world) {
  Gallery& g = world.resource_mut<Gallery>();
  eng::Commands commands = world.commands();
  eng::Camera camera;
  eng::Transform at = eng::Transform::from_xyz(0.0f, 0.0f, 10.0f);
  at.rotation = world::look_to_rotation({0, 0, -1}, {0, 1, 0});
  commands.spawn(GalleryCamera{}, camera, at, eng::OrthographicProjection{0.0f, 1000.0f, 5.08f, 1.0f});
  world.insert_resource(eng::AmbientLight{{1, 1, 1}, 400.0f});
  const auto sun = [&](float lux, glm::vec3 dir) {
    eng::Transform t;
    t.rotation = world::look_to_rotation(glm::normalize(dir), {0, 1, 0});
    eng::DirectionalLight light;
    light.illuminance = lux;
    commands.spawn(light, t);
  };
  sun(6000.0f, {-0.4f, -0.5f, -1.0f});
  sun(2000.0f, {0.7f, -0.2f, -0.6f});
  // This runs on the calling thread, so start-up blocks until the common zone is loaded.
  const auto set_up = g.game == Game::Grenmark ? setup_grenmark(g) : setup_harnak(g);
  if (!set_up) stop(g, world, error_text(set_up.error()));
}

// Each call handles the first state that applies and returns, so the order of the tests is the
// order of the cycle: page on screen, characters pending, load running, zone left, finish.
void gallery_step(eng::World& world) {
  Gallery& g = world.resource_mut<Gallery>();
  if (g.stopped) return;
  const float now = world.resource<const eng::Time>().elapsed_secs();
  if (g.done) {
    // With a limit of 30, the exit message goes out on the 31st step after finish.
    if (++g.frame_counter > kFramesBeforeClosing) world.send(eng::AppExit::success());
    return;
  }
  if (!g.page_entities.empty()) {
    ++g.frame_counter;
    if (!g.photographed) {
      // A page placed at 10.0 s is photographed on the first step at or after 10.5 s, or 16.0 s
      // for page 0.
      if (now - g.page_start < gallery_photo_wait(g.page_number)) return;
      g.photographed = true;
      g.frame_counter = 0;
      std::error_code ec;
      std::filesystem::create_directories(g.output, ec);  // a failure is ignored
      world.send(eng::ScreenshotRequest{g.output / gallery_photo_name(g.page_number, g.current_zone), {}});
    } else if (g.frame_counter >= kFramesKeptAfterPhoto) {
      eng::Commands commands = world.commands();
      for (eng::Entity e : g.page_entities) commands.entity(e).despawn();
      g.page_entities.clear();
      // The number advances only when a page is removed, so photograph, index header and wait
      // agree on it, and at the end it equals the number of pages.
      ++g.page_number;
      g.photographed = false;
    }
    return;
  }
  if (!g.pending.empty()) {
    place_page(world, g, now);
    return;
  }
  // The list is rebuilt on each step that gets here, and next_zone and zone_index are positions in
  // it, so the filter has to stay the same during a run.
  const std::vector<std::string> zones = gallery_zone_list(g.game, base::env_text("TARNWICK_GALLERY_ZONES"));
  if (g.loading) {
    if (!g.loading->slot->finished.load(std::memory_order_acquire)) return;
    handle_loader(g, zones);
    return;
  }
  if (g.next_zone < zones.size()) {
    try {
      g.loading = gallery_spawn_loader(g.game, zones[g.next_zone], g.next_zone);
    } catch (const std::system_error&) {
      // Starting a std::thread can throw; g.loading is then still empty, and the gallery stops.
      stop(g, world, "failed to spawn thread");
      return;
    }
    ++g.next_zone;
    return;
  }
  finish(g);
}

int run(std::filesystem::path output) {
  const Game game = gallery_game_from(base::env_text("TARNWICK_GALLERY_GAME"));
  // Checked before the application is built, so a machine without a display gets a plain message
  // and status 1.
  if (!eng::display_available()) {
    std::fprintf(stderr, "tarnwick: the character gallery needs a display\n");
    return 1;
  }
  eng::App app;
  app.add_plugin(eng::LogPlugin{});
  app.add_plugin<eng::TransformPlugin>();
  eng::WindowPlugin window;
  eng::Window primary;
  primary.title = "Tarnwick (character gallery)";
  primary.size = kWindowSize;
  window.primary_window = primary;
  app.add_plugin(std::move(window));
  app.add_plugin<eng::RenderPlugin>();
  app.add_plugin<eng::UiPlugin>();
  app.add_plugin<models::ModelsPlugin>();
  app.insert_resource(eng::ClearColor{eng::srgb_to_linear(glm::vec4(0.32f, 0.33f, 0.35f, 1.0f))});
  Gallery g;
  g.output = std::move(output);
  g.game = game;
  // The resource has to be in place before the run starts, as gallery_setup fetches it.
  app.insert_resource(std::move(g));
  app.add_systems(eng::Startup, gallery_setup);
  app.add_systems(eng::Update, gallery_step).in_set(state::Step::Draw);
  return app.run();
}

}  // namespace gallery
