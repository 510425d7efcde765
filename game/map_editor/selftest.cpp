#include "game/map_editor/selftest.hpp"

#include <algorithm>
#include <utility>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>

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

float now_of(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

// ---- The scripted self-test (TARNWICK_MAPEDIT names the screenshot folder):
// in the first match it opens the editor, places a sample of every kind of
// object ahead of the camera (models, a lamp, an effect, a spawn point,
// painted plants, a hidden map model, a vehicle, figures), waits for them,
// checks undo and redo of the whole edit, saves and reads the file back,
// photographs the editor and the map when there is a window, reports which
// objects block movement and bullets, and quits. Saving needs
// TARNWICK_MAPLAYOUT_DIR, so a test run never writes over the player's own
// layout.

struct SelfTest {
  std::optional<float> start;
  int step = 0;
  float mark = 0;
  std::optional<flycam::Pose> overview;  // waiting to be flown to
};

std::optional<glm::vec3> ground_below(const eng::physics::SpatialQuery& q, glm::vec3 from) {
  auto hit = q.cast_ray({from + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), 5.0f, true},
                        eng::physics::QueryFilter::layers(collision::kMaskWorld));
  if (!hit) return std::nullopt;
  return from + glm::vec3(0, 1.0f - hit->distance, 0);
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

}  // namespace

void map_editor_setup(eng::World& world) {
  static const std::optional<std::string> folder = base::env_text("TARNWICK_MAPEDIT");
  if (!folder) return;
  auto& st = world.local<SelfTest>();
  const float now = now_of(world);
  if (!st.start) st.start = now;
  const float t = now - *st.start;
  std::optional<glm::mat4> cam;
  int cameras = 0;
  for (auto [e, g] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    cam = g.matrix;
    ++cameras;
  }
  if (cameras != 1) return;
  const glm::vec3 pos((*cam)[3]);
  glm::vec3 f(-(*cam)[2]);
  f.y = 0;
  f = glm::length(f) > 1e-6f ? glm::normalize(f) : glm::vec3(0);
  const glm::vec3 r(-f.z, 0, f.x);
  const glm::quat face = glm::angleAxis(std::atan2(f.z, -f.x), glm::vec3(0, 1, 0));
  const auto* query = world.try_resource<eng::physics::SpatialQuery>();
  if (!query) return;
  const auto characters = supply::character_catalogue();
  auto character = [&](std::size_t k) { return characters.empty() ? std::string("sas") : characters[k % characters.size()].key; };

  if (st.step == 0 && t > 8) {
    map_editor_toggle(world, true, now);
    auto& editor = world.resource_mut<Editor>();
    std::vector<std::string> chosen;
    for (const std::string& n : editor.palette) {
      if (chosen.size() == 3) break;
      const auto kind = map_editor_object_kind(n);
      if (!n.starts_with("@") && editor.zone_models.contains(base::to_ascii_lower(n)) && (kind == 1 || kind == 3))
        chosen.push_back(n);
    }
    auto& objects = world.resource_mut<layout::Layout>().objects;
    map_editor_snapshot(editor, objects);
    auto add = [&](std::string name, glm::vec3 at, glm::quat rot, std::vector<float> extra = {}) {
      LayoutObject o;
      o.name = std::move(name);
      o.position = at;
      o.rotation = rot;
      o.extras = std::move(extra);
      objects.push_back(std::move(o));
    };
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const auto model = map_editor_resolve_model(world, chosen[i]);
      if (!model) continue;
      const auto hit = query->cast_ray({pos + 3.0f * f + (static_cast<float>(i) - 1.0f) * 1.5f * r + glm::vec3(0, 1, 0),
                                        glm::vec3(0, -1, 0), 5.0f, true},
                                       eng::physics::QueryFilter::layers(collision::kMaskWorld));
      if (!hit) continue;
      const glm::vec3 p = pos + 3.0f * f + (static_cast<float>(i) - 1.0f) * 1.5f * r + glm::vec3(0, 1.0f - hit->distance, 0);
      const auto [at, rot] =
          resting_transform(p, hit->normal, model->bounds.first.y, 1.0f, editor.align_to_slopes, 0.6f * static_cast<float>(i));
      add(chosen[i], at, rot);
    }
    const glm::quat none(1, 0, 0, 0);
    if (auto p = ground_below(*query, pos + 5.0f * f)) {
      add("@light", *p + glm::vec3(0, 1.5f, 0), none, {1.0f, 0.3f, 0.1f, 3.0f, 6.0f, 0.0f});
      for (const std::string& n : editor.palette)
        if (n.starts_with("@fx:") && n.find("fire") != std::string::npos) {
          add(n, *p + 1.5f * r, none);
          break;
        }
      add("@spawn:allies", *p - 1.5f * r, none);
    }
    for (const std::string& n : editor.palette)
      if (editor.zone_models.contains(base::to_ascii_lower(n)) && map_editor_object_kind(n) == 5) {
        editor.picked = n;
        glm::vec3 d = 4.0f * f + glm::vec3(0, -1.2f, 0);
        d = glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec3(0, -1, 0);
        for (int i = 0; i < 30; ++i) map_editor_paint(world, editor, objects, CursorRay{pos, d, {}}, false, i == 0, now);
        editor.picked.reset();
        break;
      }
    const StockModel* nearest = nullptr;
    for (const StockModel& s : editor.stock_models)
      if (glm::length(s.translation - pos) <= 25.0f &&
          (!nearest || glm::length(s.translation - pos) < glm::length(nearest->translation - pos)))
        nearest = &s;
    if (nearest) {
      eng::log::info_to(kLog, "map editor test: hiding {} at {}", nearest->name, vec_text(nearest->translation));
      add("@hide:" + nearest->name, layout::inches_to_engine(nearest->origin), none);
    }
    const std::string vehicle = base::env_text("TARNWICK_MAPEDIT_VEHICLE").value_or("vehicle_humvee_camo");
    if (auto p = ground_below(*query, pos + 9.0f * f - 1.5f * r))
      add(vehicle, *p, glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    // Figures: one of the map's own soldiers holding the sample rifle, one
    // from the second map walking a beat, one whose map is not installed
    // (row 19, a soldier of mp_tarnpit, a map the sample install lacks).
    const std::string figures[] = {"@actor:marine_yard_assault/sample_rifle:/at_ease", "@actor:woodland_recon/auto/patrol",
                                   fmt::format("@actor:{}/auto/at_ease", character(19))};
    for (int k = 0; k < 3; ++k)
      if (auto p = ground_below(*query, pos + 4.0f * f + (1.1f * static_cast<float>(k) + 1.2f) * r))
        add(figures[k], *p, face);
    editor.layout_changed = true;
    std::string names;
    for (const auto& n : chosen) names += (names.empty() ? "" : ", ") + base::debug_quote(n);
    eng::log::info_to(kLog, "map editor test: placed {} ([{}], {})", objects.size(), names, vehicle);
    st.step = 1;
  } else if (st.step == 1 && t > 11) {
    auto& editor = world.resource_mut<Editor>();
    const auto& streamer = world.resource<stream::Streamer>();
    if (!(t > 70 || (!editor.waiting && streamer.queue.empty() && !streamer.loading))) return;
    eng::log::info_to(kLog, "map editor test: all in at {:.1f} s (missing {}), {} models from other levels", t,
                      editor.waiting, streamer.borrowed);
    std::size_t posed = 0, boxes = 0, clips = 0, walkers = 0;
    for (auto [e, name] : world.query<const eng::Name>(eng::With<layout::PlacedObject>{})) {
      if (!name.value.starts_with("placed actor ")) continue;
      if (const auto* idle = world.get<actors::Idling>(e)) {
        ++posed;
        clips += idle->clips.size();
        walkers += idle->kind == 2 ? 1 : 0;
      } else {
        ++boxes;
      }
    }
    eng::log::info_to(kLog, "map editor test: figures: {} posed ({} clips, {} walking), {} as boxes", posed, clips,
                      walkers, boxes);
    auto& objects = world.resource_mut<layout::Layout>().objects;
    const std::size_t placed = objects.size();
    map_editor_history_step(editor, objects, true, now);
    const std::size_t undone = objects.size();
    map_editor_history_step(editor, objects, false, now);
    eng::log::info_to(kLog, "map editor test: undo gives {}, redo gives {} of {}", undone, objects.size(), placed);
    if (base::env_present("TARNWICK_MAPLAYOUT_DIR")) map_editor_save(editor, world.resource<layout::Layout>(), now);
    else eng::log::warn_to(kLog, "map editor test: not saving without TARNWICK_MAPLAYOUT_DIR");
    const std::string key = current_layout_key();
    std::size_t back = 0;
    if (auto text = layout::read_map_layout(world.try_resource<layout::SyncedLayout>(), key))
      back = layout::layout_parse_text_keeping(*text).objects.size();
    eng::log::info_to(kLog, "map editor test: {}.txt holds {} objects", key, back);
    if (!objects.empty()) editor.selection = 0;
    editor.picked = "@actor:" + character(3);
    editor.panel_dirty = true;
    st.mark = t;
    st.step = 2;
  } else if (st.step == 2 && t > st.mark + 2.5f) {
    const std::size_t nodes = world.query<const eng::Node>().count();
    const std::size_t placed = world.query<const layout::PlacedObject>().count();
    eng::log::info_to(kLog, "map editor test: camera at {}, panel nodes {}, placed entities {}", vec_text(pos), nodes,
                      placed);
    // What the guides drew last frame (eight corners a line) and the thumbnails so far.
    std::size_t lines = 0;
    if (const auto* meshes = world.try_resource<eng::Assets<eng::Mesh>>())
      for (auto [e, m] : world.query<const eng::Mesh3d>(eng::With<eng::GizmoLines>{}))
        if (const auto* mesh = meshes->get(m.mesh); mesh && world.get<eng::Visibility>(e) &&
                                                    *world.get<eng::Visibility>(e) != eng::Visibility::Hidden)
          lines = mesh->positions.size() / 8;
    const auto& th = world.resource<thumbs::Thumbs>();
    eng::log::info_to(kLog, "map editor test: guides {} lines, thumbnails {} made, {} waiting", lines, th.images.size(),
                      th.queue.size());
    take_screenshot(world, *folder, "edit.png");
    // With figures placed, the fly camera lands off and takes off again over
    // them (step 8), so the next shot shows the people.
    if (auto pose = overview_pose(pos, f, world.resource<layout::Layout>().objects)) {
      st.overview = pose;
      if (auto* fly = world.try_resource_mut<flycam::Flycam>()) fly->on = fly->handed = fly->flying = false;
    }
    auto& editor = world.resource_mut<Editor>();
    editor.picked.reset();
    editor.panel_dirty = true;
    st.step = 8;
  } else if (st.step == 8 && t > st.mark + 2.8f) {
    if (auto pose = std::exchange(st.overview, std::nullopt))
      if (auto* fly = world.try_resource_mut<flycam::Flycam>()) {
        fly->start = *pose;
        fly->on = fly->handed = true;
      }
    st.step = 3;
  } else if (st.step == 3 && t > st.mark + 5) {
    take_screenshot(world, *folder, "people.png");
    st.mark = t - 5;
    st.step = 4;
  } else if (st.step == 4 && t > st.mark + 6) {
    map_editor_toggle(world, false, now);
    st.step = 5;
  } else if (st.step == 5 && t > st.mark + 7) {
    std::set<eng::Entity> placed;
    for (auto [e, p] : world.query<const layout::PlacedObject>()) placed.insert(e);
    for (const LayoutObject& o : world.resource<layout::Layout>().objects) {
      const glm::vec3 to = o.position + glm::vec3(0, 0.3f, 0) - pos;
      if (glm::length(to) < 1e-6f) continue;
      const glm::vec3 d = glm::normalize(to);
      auto probe = [&](std::uint32_t mask) -> std::optional<bool> {
        const auto hit = query->cast_ray({pos + 0.6f * d, d, 50.0f, true}, eng::physics::QueryFilter::layers(mask));
        if (!hit) return std::nullopt;
        return placed.contains(hit->entity);
      };
      eng::log::info_to(kLog, "map editor test: {} blocks movement {}, bullets {}", o.name,
                        option_text(probe(collision::kMaskWorldPlayerClip)),
                        option_text(probe(collision::kMaskWorldShotClipHitbox)));
    }
    take_screenshot(world, *folder, "play.png");
    st.step = 6;
  } else if (st.step == 6 && t > st.mark + 9) {
    world.send(eng::AppExit::success());
    st.step = 7;
  }
}

}  // namespace map_editor
