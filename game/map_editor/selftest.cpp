#include "game/map_editor/selftest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "drelk/entity/entity.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/lines.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/content/map_entities.hpp"
#include "game/content/zone_routines.hpp"
#include "game/dev/dev.hpp"
#include "game/flycam/flycam.hpp"
#include "game/fx/fx.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/map_editor/actors.hpp"
#include "game/map_editor/figures.hpp"
#include "game/map_editor/guides.hpp"
#include "game/layout/layout.hpp"
#include "game/map_editor/palette.hpp"
#include "game/map_editor/picking.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/map_editor/stream.hpp"
#include "game/map_editor/thumbs.hpp"
#include "game/models/units.hpp"
#include "game/layout/sync.hpp"
#include "game/netplay/netplay.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/supply/supply.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/load_data.hpp"
#include "game/world/records.hpp"

namespace map_editor {
namespace {

constexpr const char* kLog = "tarnwick::map_editor";

// ---- The scripted self-test (TARNWICK_MAPEDIT names the screenshot folder):
// in the first match it opens the editor, places a sample of every kind of
// object ahead of the camera (models, a lamp, an effect, a spawn point,
// painted plants, a hidden map model, a vehicle, figures), waits for them,
// checks undo and redo of the whole edit, saves and reads the file back,
// photographs the editor and the map when there is a window, reports which
// objects block movement and bullets, and quits. Saving needs
// TARNWICK_MAPLAYOUT_DIR, so a test run never writes over the player's own
// layout.

// The steps in the order they run; each waits for its time since the
// first frame the test saw.
enum class Step : std::uint8_t {
  Place,           // 8 s: opens the editor and places the samples
  CheckEdit,       // 11 s, then until everything is in (70 s at most)
  ShootEditor,     // 2.5 s after the check
  FlyOver,         // 2.8 s after it
  ShootPeople,     // 5 s after it
  CloseEditor,     // 6 s after it
  ReportBlocking,  // 7 s after it
  Quit,            // 9 s after it
  Done,
};

struct SelfTest {
  // The screenshot folder, read once by each game: a process that builds
  // more than one game (the tests) reads each one's own switch.
  std::optional<std::optional<std::string>> folder;
  std::optional<float> start;
  Step step = Step::Place;
  float mark = 0;
  std::optional<flycam::Pose> overview;  // waiting to be flown to
};

// Where the camera is and its frame on the ground: forward and right along
// the ground, and the turn that faces a figure towards the camera.
struct View {
  glm::vec3 pos{0}, f{0}, r{0};
  glm::quat face{1, 0, 0, 0};
};

View view_of(const glm::mat4& cam) {
  View v;
  v.pos = glm::vec3(cam[3]);
  glm::vec3 f(-cam[2]);
  f.y = 0;
  v.f = glm::length(f) > 1e-6f ? glm::normalize(f) : glm::vec3(0);
  v.r = glm::vec3(-v.f.z, 0, v.f.x);
  v.face = glm::angleAxis(std::atan2(v.f.z, -v.f.x), glm::vec3(0, 1, 0));
  return v;
}

// The view of the one main camera; none while there is not exactly one.
std::optional<View> main_camera_view(eng::World& world) {
  std::optional<glm::mat4> cam;
  int cameras = 0;
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    cam = g.matrix;
    ++cameras;
  }
  if (cameras != 1) return std::nullopt;
  return view_of(*cam);
}

// The world's surface within five metres under a point a metre above `from`.
struct Ground {
  glm::vec3 at{0}, normal{0, 1, 0};
};
std::optional<Ground> ground_below(const eng::physics::SpatialQuery& q, glm::vec3 from) {
  auto hit = q.cast_ray({from + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), 5.0f, true},
                        eng::physics::QueryFilter::layers(collision::kMaskWorld));
  if (!hit) return std::nullopt;
  return Ground{from + glm::vec3(0, 1.0f - hit->distance, 0), hit->normal};
}

std::string vec_text(glm::vec3 v) {
  return fmt::format("Vec3({}, {}, {})", base::format_shortest(v.x), base::format_shortest(v.y),
                     base::format_shortest(v.z));
}

std::string option_text(std::optional<bool> v) { return v ? (*v ? "Some(true)" : "Some(false)") : "None"; }

void take_screenshot(eng::World& world, const std::filesystem::path& folder, const char* file) {
  if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;  // no renderer
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  world.send(eng::ScreenshotRequest{folder / file, {}});
}

// The catalogue's k-th character (wrapping), or a stock one without a catalogue.
std::string sample_character(std::size_t k) {
  const auto characters = supply::character_catalogue();
  return characters.empty() ? std::string("sas") : characters[k % characters.size()].key;
}

void add_object(std::vector<LayoutObject>& objects, std::string name, glm::vec3 at, glm::quat rot,
                std::vector<float> extra = {}) {
  LayoutObject o;
  o.name = std::move(name);
  o.position = at;
  o.rotation = rot;
  o.extras = std::move(extra);
  objects.push_back(std::move(o));
}

const glm::quat kNoTurn(1, 0, 0, 0);

// The chosen models in a row three metres ahead, resting on the ground.
void place_sample_models(eng::World& world, const Editor& editor, std::vector<LayoutObject>& objects,
                         const eng::physics::SpatialQuery& query, const View& v, std::span<const std::string> chosen) {
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const auto model = map_editor_resolve_model(world, chosen[i]);
    if (!model) continue;
    const auto ground = ground_below(query, v.pos + 3.0f * v.f + (static_cast<float>(i) - 1.0f) * 1.5f * v.r);
    if (!ground) continue;
    const auto [at, rot] = resting_transform(ground->at, ground->normal, model->bounds.first.y, 1.0f,
                                             editor.align_to_slopes, 0.6f * static_cast<float>(i));
    add_object(objects, chosen[i], at, rot);
  }
}

// Five metres ahead: a lamp above the ground, the first fire effect to its
// right and the allies' spawn point to its left.
void place_lamp_fire_and_spawn(const Editor& editor, std::vector<LayoutObject>& objects,
                               const eng::physics::SpatialQuery& query, const View& v) {
  const auto ground = ground_below(query, v.pos + 5.0f * v.f);
  if (!ground) return;
  const glm::vec3 p = ground->at;
  add_object(objects, "@light", p + glm::vec3(0, 1.5f, 0), kNoTurn, {1.0f, 0.3f, 0.1f, 3.0f, 6.0f, 0.0f});
  for (const std::string& n : editor.palette)
    if (n.starts_with("@fx:") && n.find("fire") != std::string::npos) {
      add_object(objects, n, p + 1.5f * v.r, kNoTurn);
      break;
    }
  add_object(objects, "@spawn:allies", p - 1.5f * v.r, kNoTurn);
}

// One stroke of thirty brush steps with the first plant of the zones, aimed
// down at the ground four metres ahead.
void paint_sample_plants(eng::World& world, Editor& editor, std::vector<LayoutObject>& objects, const View& v,
                         float now) {
  for (const std::string& n : editor.palette)
    if (editor.zone_models.contains(base::to_ascii_lower(n)) && map_editor_object_kind(n) == 5) {
      editor.picked = n;
      glm::vec3 d = 4.0f * v.f + glm::vec3(0, -1.2f, 0);
      d = glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec3(0, -1, 0);
      for (int i = 0; i < 30; ++i)
        map_editor_paint(world, editor, objects, CursorRay{v.pos, d, {}}, false, i == 0, now);
      editor.picked.reset();
      return;
    }
}

void hide_nearest_stock_model(const Editor& editor, std::vector<LayoutObject>& objects, glm::vec3 pos) {
  const StockModel* nearest = nearest_stock_model(editor.stock_models, pos);
  if (!nearest) return;
  eng::log::info_to(kLog, "map editor test: hiding {} at {}", nearest->name, vec_text(nearest->translation));
  add_object(objects, "@hide:" + nearest->name, layout::inches_to_engine(nearest->origin), kNoTurn);
}

// The vehicle TARNWICK_MAPEDIT_VEHICLE names, nine metres ahead; its name.
std::string place_vehicle(std::vector<LayoutObject>& objects, const eng::physics::SpatialQuery& query, const View& v) {
  std::string vehicle = base::env_text("TARNWICK_MAPEDIT_VEHICLE").value_or("vehicle_humvee_camo");
  if (auto ground = ground_below(query, v.pos + 9.0f * v.f - 1.5f * v.r))
    add_object(objects, vehicle, ground->at, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
  return vehicle;
}

// Figures facing the camera: one of the map's own soldiers holding the
// sample rifle, one from the second map walking a beat, one whose map is not
// installed (row 19, a soldier of mp_tarnpit, a map the sample install lacks).
void place_figures(std::vector<LayoutObject>& objects, const eng::physics::SpatialQuery& query, const View& v) {
  const std::string figures[] = {"@actor:marine_yard_assault/sample_rifle:/at_ease",
                                 "@actor:woodland_recon/auto/patrol",
                                 fmt::format("@actor:{}/auto/at_ease", sample_character(19))};
  for (int k = 0; k < 3; ++k)
    if (auto ground = ground_below(query, v.pos + 4.0f * v.f + (1.1f * static_cast<float>(k) + 1.2f) * v.r))
      add_object(objects, figures[k], ground->at, v.face);
}

// Opens the editor and places a sample of every kind as one edit.
void place_samples(eng::World& world, const eng::physics::SpatialQuery& query, const View& v, float now) {
  map_editor_toggle(world, true, now);
  auto& editor = world.resource_mut<Editor>();
  const std::vector<std::string> chosen = sample_model_names(editor);
  auto& objects = world.resource_mut<layout::Layout>().objects;
  map_editor_snapshot(editor, objects);
  place_sample_models(world, editor, objects, query, v, chosen);
  place_lamp_fire_and_spawn(editor, objects, query, v);
  paint_sample_plants(world, editor, objects, v, now);
  hide_nearest_stock_model(editor, objects, v.pos);
  const std::string vehicle = place_vehicle(objects, query, v);
  place_figures(objects, query, v);
  editor.layout_changed = true;
  std::string names;
  for (const auto& n : chosen) names += (names.empty() ? "" : ", ") + base::debug_quote(n);
  eng::log::info_to(kLog, "map editor test: placed {} ([{}], {})", objects.size(), names, vehicle);
}

// How the placed figures came out: posed with their clips (and how many
// walk), or as boxes.
void report_figures(eng::World& world) {
  std::size_t posed = 0, boxes = 0, clips = 0, walkers = 0;
  for (auto [e, name] : world.query<const eng::Name>(eng::With<layout::PlacedObject>{})) {
    if (!name.value.starts_with("placed actor ")) continue;
    if (const auto* idle = world.get<actor_idle::Idling>(e)) {
      ++posed;
      clips += idle->clips.size();
      walkers += idle->kind == 2 ? 1 : 0;
    } else {
      ++boxes;
    }
  }
  eng::log::info_to(kLog, "map editor test: figures: {} posed ({} clips, {} walking), {} as boxes", posed, clips,
                    walkers, boxes);
}

// Undoes the whole edit and redoes it, reporting the counts.
void check_undo_redo(Editor& editor, std::vector<LayoutObject>& objects, float now) {
  const std::size_t placed = objects.size();
  map_editor_history_step(editor, objects, true, now);
  const std::size_t undone = objects.size();
  map_editor_history_step(editor, objects, false, now);
  eng::log::info_to(kLog, "map editor test: undo gives {}, redo gives {} of {}", undone, objects.size(), placed);
}

// Saves (only into the folder TARNWICK_MAPLAYOUT_DIR names) and reads the
// current map's file back.
void save_and_read_back(eng::World& world, Editor& editor, float now) {
  if (base::env_present("TARNWICK_MAPLAYOUT_DIR"))
    map_editor_save(editor, world.resource<layout::Layout>(), campaign::campaign_active(world), now);
  else eng::log::warn_to(kLog, "map editor test: not saving without TARNWICK_MAPLAYOUT_DIR");
  const std::string key = current_layout_key(campaign::campaign_active(world));
  std::size_t back = 0;
  if (auto text = layout::read_map_layout(&world.resource<layout::SyncedLayout>(), key))
    back = layout::layout_parse_text_keeping(*text).objects.size();
  eng::log::info_to(kLog, "map editor test: {}.txt holds {} objects", key, back);
}

// Once everything placed is in (or at 70 s), checks the edit and leaves the
// first object selected and a figure picked for the shot; false while the
// editor or the streamer still waits.
bool check_edit(eng::World& world, float t, float now) {
  auto& editor = world.resource_mut<Editor>();
  const auto& streamer = world.resource<stream::Streamer>();
  if (!(t > 70 || (!editor.waiting && streamer.queue.empty() && !streamer.loading))) return false;
  eng::log::info_to(kLog, "map editor test: all in at {:.1f} s (missing {}), {} models from other levels", t,
                    editor.waiting, streamer.borrowed);
  report_figures(world);
  auto& objects = world.resource_mut<layout::Layout>().objects;
  check_undo_redo(editor, objects, now);
  save_and_read_back(world, editor, now);
  if (!objects.empty()) editor.selection = 0;
  editor.picked = "@actor:" + sample_character(3);
  editor.panel_dirty = true;
  return true;
}

// The lines the guides drew last frame (eight corners a line).
std::size_t guide_lines(eng::World& world) {
  std::size_t lines = 0;
  if (const auto* meshes = world.try_resource<eng::Assets<eng::Mesh>>())
    for (auto [e, m] : world.query<const eng::Mesh3d>(eng::With<eng::GizmoLines>{}))
      if (const auto* mesh = meshes->get(m.mesh);
          mesh && world.get<eng::Visibility>(e) && *world.get<eng::Visibility>(e) != eng::Visibility::Hidden)
        lines = mesh->positions.size() / 8;
  return lines;
}

// Reports the panel, the placed entities, the guides and the thumbnails so
// far and photographs the editor; with figures placed, the fly camera lands
// to take off again over them, so the next shot shows the people.
void shoot_editor(eng::World& world, SelfTest& st, const View& v, const std::filesystem::path& folder) {
  const std::size_t nodes = world.query<const eng::Node>().count();
  const std::size_t placed = world.query<const layout::PlacedObject>().count();
  eng::log::info_to(kLog, "map editor test: camera at {}, panel nodes {}, placed entities {}", vec_text(v.pos), nodes,
                    placed);
  const std::size_t lines = guide_lines(world);
  const auto& th = world.resource<thumbs::Thumbs>();
  eng::log::info_to(kLog, "map editor test: guides {} lines, thumbnails {} made, {} waiting", lines, th.images.size(),
                    th.queue.size());
  take_screenshot(world, folder, "edit.png");
  if (auto pose = overview_pose(v.pos, v.f, world.resource<layout::Layout>().objects)) {
    st.overview = pose;
    auto& fly = world.resource_mut<flycam::Flycam>();
    fly.on = fly.handed = fly.flying = false;
  }
  auto& editor = world.resource_mut<Editor>();
  editor.picked.reset();
  editor.panel_dirty = true;
}

// Takes the fly camera off at the view over the figures, when there is one.
void fly_over_figures(eng::World& world, SelfTest& st) {
  if (auto pose = std::exchange(st.overview, std::nullopt)) {
    auto& fly = world.resource_mut<flycam::Flycam>();
    fly.start = *pose;
    fly.on = fly.handed = true;
  }
}

// For every record, whether a ray from the camera towards it first meets a
// placed object, with the movement mask and with the bullets' (None when it
// meets nothing).
void report_blocking(eng::World& world, const eng::physics::SpatialQuery& query, glm::vec3 pos) {
  std::set<eng::Entity> placed;
  for (auto [e, p] : world.query<const layout::PlacedObject>()) placed.insert(e);
  for (const LayoutObject& o : world.resource<layout::Layout>().objects) {
    const glm::vec3 to = o.position + glm::vec3(0, 0.3f, 0) - pos;
    if (glm::length(to) < 1e-6f) continue;
    const glm::vec3 d = glm::normalize(to);
    auto probe = [&](std::uint32_t mask) -> std::optional<bool> {
      const auto hit = query.cast_ray({pos + 0.6f * d, d, 50.0f, true}, eng::physics::QueryFilter::layers(mask));
      if (!hit) return std::nullopt;
      return placed.contains(hit->entity);
    };
    eng::log::info_to(kLog, "map editor test: {} blocks movement {}, bullets {}", o.name,
                      option_text(probe(collision::kMaskWorldPlayerClip)),
                      option_text(probe(collision::kMaskWorldShotClipHitbox)));
  }
}

}  // namespace

std::vector<std::string> sample_model_names(const Editor& editor) {
  std::vector<std::string> chosen;
  for (const std::string& n : editor.palette) {
    if (chosen.size() == 3) break;
    const auto kind = map_editor_object_kind(n);
    if (!n.starts_with("@") && editor.zone_models.contains(base::to_ascii_lower(n)) && (kind == 1 || kind == 3))
      chosen.push_back(n);
  }
  return chosen;
}

bool people_shot_due(float t, float mark, const thumbs::Thumbs& thumbs) {
  const bool idle = thumbs.queue.empty() && !thumbs.slots[0] && !thumbs.slots[1];
  return (t > mark + 5 && idle) || t > mark + 25;
}

const StockModel* nearest_stock_model(std::span<const StockModel> stock, glm::vec3 pos) {
  const StockModel* nearest = nullptr;
  for (const StockModel& s : stock)
    if (glm::length(s.translation - pos) <= 25.0f &&
        (!nearest || glm::length(s.translation - pos) < glm::length(nearest->translation - pos)))
      nearest = &s;
  return nearest;
}

void map_editor_setup(eng::World& world) {
  auto& st = world.local<SelfTest>();
  if (!st.folder) st.folder = base::env_text("TARNWICK_MAPEDIT");
  const std::optional<std::string>& folder = *st.folder;
  if (!folder) return;
  const float now = map_editor_now(world);
  if (!st.start) st.start = now;
  const float t = now - *st.start;
  const std::optional<View> view = main_camera_view(world);
  if (!view) return;
  const auto& query = world.resource<eng::physics::SpatialQuery>();

  switch (st.step) {
    case Step::Place:
      if (t <= 8) return;
      place_samples(world, query, *view, now);
      st.step = Step::CheckEdit;
      return;
    case Step::CheckEdit:
      if (t <= 11 || !check_edit(world, t, now)) return;
      st.mark = t;
      st.step = Step::ShootEditor;
      return;
    case Step::ShootEditor:
      if (t <= st.mark + 2.5f) return;
      shoot_editor(world, st, *view, *folder);
      st.step = Step::FlyOver;
      return;
    case Step::FlyOver:
      if (t <= st.mark + 2.8f) return;
      fly_over_figures(world, st);
      st.step = Step::ShootPeople;
      return;
    case Step::ShootPeople:
      if (!people_shot_due(t, st.mark, world.resource<thumbs::Thumbs>())) return;
      take_screenshot(world, *folder, "people.png");
      st.mark = t - 5;
      st.step = Step::CloseEditor;
      return;
    case Step::CloseEditor:
      if (t <= st.mark + 6) return;
      map_editor_toggle(world, false, now);
      st.step = Step::ReportBlocking;
      return;
    case Step::ReportBlocking:
      if (t <= st.mark + 7) return;
      report_blocking(world, query, view->pos);
      take_screenshot(world, *folder, "play.png");
      st.step = Step::Quit;
      return;
    case Step::Quit:
      if (t <= st.mark + 9) return;
      world.send(eng::AppExit::success());
      st.step = Step::Done;
      return;
    case Step::Done: return;
  }
}

}  // namespace map_editor
