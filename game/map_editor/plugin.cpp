#include "game/map_editor/plugin.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/ui/node.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/collision/collision.hpp"
#include "game/content/content.hpp"
#include "game/dev/dev.hpp"
#include "game/flycam/flycam.hpp"
#include "game/fx/fx.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/map_editor/palette.hpp"
#include "game/netplay/layout_sync.hpp"
#include "game/netplay/netplay_plugin.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/supply/supply.hpp"
#include "game/world/records.hpp"

namespace map_editor {

namespace {

using eng::KeyCode;
using layout::ObjectKind;

constexpr const char* kLog = "tarnwick::map_editor";
constexpr std::uint32_t kSolidLayer = 2, kNonSolidLayer = 64;

float now_of(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

eng::Entity spawn_root(eng::World& world) {
  return world.commands().spawn(eng::Name{"placed objects"}, eng::Transform{}, eng::Visibility::Inherited).id();
}

eng::Entity spawn_layout_marker(eng::World& world, const LayoutObject& o, std::size_t index, eng::Entity root,
                                const std::string& entity_name, const content::EditorModel& box) {
  eng::Transform tf;
  tf.translation = o.position;
  tf.rotation = o.rotation;
  auto ec = world.commands().spawn(eng::Name{entity_name}, tf, layout::PlacedObject{index},
                                   layout::ObjectBounds{box.bounds.first, box.bounds.second}, eng::Visibility::Inherited,
                                   eng::ChildOf{root});
  const auto kind = layout::layout_entry_kind(o.name);
  if (kind.kind == ObjectKind::Light) {
    const layout::LampLight l = layout::lamp_light(o.extras);
    eng::PointLight p;
    p.color = l.color;
    p.intensity = l.intensity;
    p.range = l.range;
    p.shadows_enabled = l.shadows;
    p.shadow_depth_bias = 0.08f;
    p.shadow_normal_bias = 0.6f;
    ec.insert(p);
  } else if (kind.kind == ObjectKind::Fx) {
    ec.insert(layout::PlacedFx{std::string(kind.text), false});
  }
  return ec.id();
}

eng::Entity spawn_placed_model(eng::World& world, const content::EditorModel& model, const LayoutObject& o,
                               std::size_t index, eng::Entity root) {
  eng::Transform tf;
  tf.translation = o.position;
  tf.rotation = o.rotation;
  tf.scale = glm::vec3(o.scale);
  auto cmds = world.commands();
  auto ec = cmds.spawn(eng::Name{"placed " + o.name}, tf, layout::PlacedObject{index},
                       layout::ObjectBounds{model.bounds.first, model.bounds.second}, eng::Visibility::Inherited,
                       eng::ChildOf{root});
  if (!model.boxes.empty()) {
    std::vector<std::pair<eng::physics::Pose, eng::physics::Shape>> children;
    for (const content::EditorBox& b : model.boxes)
      children.emplace_back(eng::physics::Pose{b.center * o.scale, glm::quat(1, 0, 0, 0)},
                            eng::physics::Shape::box(b.half_extents * o.scale));
    if (auto shape = eng::physics::Shape::compound(children)) {
      collision::Surfaces surfaces;
      surfaces.faces.fill(model.surface);
      ec.insert(eng::physics::Collider{*std::move(shape)}, eng::physics::RigidBody{},
                eng::physics::CollisionLayers{model.solid ? kSolidLayer : kNonSolidLayer, 0},
                eng::physics::Position{o.position}, eng::physics::Rotation{o.rotation}, surfaces);
    }
  }
  const eng::Entity e = ec.id();
  for (const models::ModelPart& part : model.parts)
    cmds.spawn(eng::Transform{}, eng::Mesh3d{part.mesh}, eng::MeshMaterial3d{part.material}, eng::Visibility::Inherited,
               eng::ChildOf{e});
  return e;
}

bool character_known(std::string_view character) {
  const std::string key = base::to_ascii_lower(character);
  for (const auto& row : supply::character_catalogue())
    if (base::to_ascii_lower(row.key) == key) return true;
  return false;
}

void despawn_placed(eng::World& world, const std::function<bool(std::size_t)>& which) {
  std::vector<eng::Entity> gone;
  for (auto [e, p] : world.query<const layout::PlacedObject>())
    if (which(p.index)) gone.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : gone) cmds.despawn(e);
}

void log_dev_tools_switch(eng::World&) { dev::dev_tools_enabled(); }

// ---- Placed objects on map load and after edits.

void layout_load_for_map(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  auto& lay = world.resource_mut<layout::Layout>();
  const std::string key = current_layout_key();
  layout::ParsedLayout parsed;
  if (auto text = layout::read_map_layout(key)) parsed = layout::layout_parse_text_keeping(*text);
  for (const std::string& p : parsed.problems) eng::log::warn_to(kLog, "map editor: {}.txt {} (kept as written)", key, p);
  lay.objects = std::move(parsed.objects);
  lay.kept = std::move(parsed.kept);
  const eng::Entity root = spawn_root(world);
  editor.placed_root = root;
  std::size_t waiting = 0, hidden = 0;
  for (std::size_t i = 0; i < lay.objects.size(); ++i) {
    if (layout::layout_entry_kind(lay.objects[i].name).kind == ObjectKind::Hide) ++hidden;
    if (!map_editor_spawn_placed(world, lay.objects[i], i, root)) ++waiting;
  }
  editor.waiting = waiting > 0;
  editor.stream_generation = 0;
  editor.spawn_points_dirty = true;
  if (hidden > 0) eng::log::info_to(kLog, "map editor: {} of the map's own models hidden", hidden);
  if (!lay.objects.empty())
    eng::log::info_to(kLog, "map editor: {} placed objects on {}{} (layout {})", lay.objects.size(), key,
                      waiting > 0 ? fmt::format(", {} waiting for their levels", waiting) : std::string(),
                      netplay::fingerprint_text(netplay::layout_fingerprint(lay.objects)));
}

void layout_apply_spawn_points(eng::World& world) {
  auto* info = world.try_resource_mut<world::MapInfo>();
  auto& editor = world.resource_mut<Editor>();
  if (!info || !editor.spawn_points_dirty) return;
  editor.spawn_points_dirty = false;
  const std::size_t added =
      layout::apply_layout_spawns(info->spawn_points, editor.base_spawn_count, world.resource<layout::Layout>().objects);
  if (added > 0) eng::log::info_to(kLog, "map editor: {} placed spawn points", added);
}

void layout_respawn_placed(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  const auto& lay = world.resource<layout::Layout>();
  if (!editor.layout_changed && !editor.respawn_indices.empty()) {
    const std::vector<std::size_t> indices = std::exchange(editor.respawn_indices, {});
    if (editor.placed_root) {
      const std::set<std::size_t> set(indices.begin(), indices.end());
      despawn_placed(world, [&](std::size_t i) { return set.contains(i); });
      for (std::size_t i : indices)
        if (i < lay.objects.size() && !map_editor_spawn_placed(world, lay.objects[i], i, *editor.placed_root))
          editor.waiting = true;
    }
  }
  editor.respawn_indices.clear();
  std::size_t start = 0;
  if (editor.layout_changed) {
    despawn_placed(world, [](std::size_t) { return true; });
    editor.waiting = false;
  } else if (editor.respawn_from) {
    start = *editor.respawn_from;
  } else {
    return;
  }
  editor.layout_changed = false;
  editor.respawn_from.reset();
  if (!editor.placed_root) editor.placed_root = spawn_root(world);
  for (std::size_t i = start; i < lay.objects.size(); ++i)
    if (!map_editor_spawn_placed(world, lay.objects[i], i, *editor.placed_root)) editor.waiting = true;
}

void layout_register_placed_fx(eng::World& world) {
  auto* fx = world.try_resource_mut<fx::FxState>();
  if (!fx) return;
  std::vector<std::pair<eng::Entity, std::string>> fresh;
  for (auto [e, p] : world.query<eng::Mut<layout::PlacedFx>>())
    if (!p.registered) {
      p.registered = true;
      fresh.emplace_back(e, p.name);
    }
  for (auto& [e, name] : fresh) {
    fx::FxRequest r;
    r.name = std::move(name);
    r.placement = fx::AttachedPlacement{e};
    r.endless = true;
    fx->requests.push_back(std::move(r));
  }
}

// ---- Opening, closing, the key gate and the reset.

void raise_nav_rebuild() { bots::layout_changed().store(true, std::memory_order_release); }

void map_editor_key_gate(eng::World& world) {
  bool from_pad = false;
  for (auto [e, pad] : world.query<const eng::Gamepad>())
    if (pad.buttons.pressed(eng::GamepadButton::Select) && pad.buttons.just_pressed(eng::GamepadButton::DPadUp)) {
      from_pad = true;
      break;
    }
  const auto* keys = world.try_resource<eng::ButtonInput<KeyCode>>();
  if (!from_pad && !(keys && keys->just_pressed(KeyCode::F7))) return;
  const bool open = !world.resource<Editor>().open;
  if (open) {
    if (!dev::log_dev_tools_disabled("the map editor (F7)")) return;
    const bool online = world.has_resource<netplay::NetStart>();
    if (online || splitscreen::local_player_count() > 1) {
      eng::log::info_to(kLog, "map editor: not in {}", online ? "an online match" : "splitscreen");
      return;
    }
  }
  if (from_pad) map_editor_pad_mode().store(true, std::memory_order_relaxed);
  map_editor_toggle(world, open, now_of(world));
}

void map_editor_reset_on_exit(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (editor.open) map_editor_open().store(false, std::memory_order_relaxed);
  editor = editor_state_default();
  world.resource_mut<ModelCache>().models.clear();
  auto& lay = world.resource_mut<layout::Layout>();
  lay.objects.clear();
  lay.kept.clear();
}

// ---- Keys while the editor is open.

void map_editor_update(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open || editor.searching) return;
  const auto* keys = world.try_resource<eng::ButtonInput<KeyCode>>();
  if (!keys) return;
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  if (mouse && mouse->pressed(eng::MouseButton::right())) return;  // flying
  auto& objects = world.resource_mut<layout::Layout>().objects;
  const float now = now_of(world);
  auto down = [&](KeyCode k) { return keys->just_pressed(k); };
  const bool ctrl = keys->pressed(KeyCode::ControlLeft) || keys->pressed(KeyCode::ControlRight);
  const bool shift = keys->pressed(KeyCode::ShiftLeft) || keys->pressed(KeyCode::ShiftRight);
  bool pad_y = false, pad_b = false, pad_x = false, pad_up = false, pad_down = false;
  for (auto [e, pad] : world.query<const eng::Gamepad>()) {
    if (pad.buttons.pressed(eng::GamepadButton::Select)) continue;
    pad_y |= pad.buttons.just_pressed(eng::GamepadButton::North);
    pad_b |= pad.buttons.just_pressed(eng::GamepadButton::East);
    pad_x |= pad.buttons.just_pressed(eng::GamepadButton::West);
    pad_up |= pad.buttons.just_pressed(eng::GamepadButton::DPadUp);
    pad_down |= pad.buttons.just_pressed(eng::GamepadButton::DPadDown);
  }
  if ((ctrl && down(KeyCode::KeyS)) || pad_y) map_editor_save(editor, world.resource<layout::Layout>(), now);
  if (ctrl && down(KeyCode::KeyZ)) map_editor_history_step(editor, objects, true, now);
  if (ctrl && down(KeyCode::KeyY)) map_editor_history_step(editor, objects, false, now);
  if (down(KeyCode::KeyG)) {
    editor.grid_snap = !editor.grid_snap;
    editor.panel_dirty = true;
    map_editor_set_status(editor, editor.grid_snap ? "Grid snap on" : "Grid snap off", now);
  }
  if (down(KeyCode::KeyT)) {
    editor.align_to_slopes = !editor.align_to_slopes;
    editor.panel_dirty = true;
    map_editor_set_status(editor, editor.align_to_slopes ? "Align to slopes on" : "Align to slopes off", now);
  }
  if (down(KeyCode::KeyX) || pad_b) {
    if (editor.picked) editor.panel_dirty = true;
    editor.picked.reset();
    editor.selection.reset();
  }
  const int n = int(down(KeyCode::BracketRight)) - int(down(KeyCode::BracketLeft));
  const int plus_minus = int(down(KeyCode::Equal) || down(KeyCode::NumpadAdd)) -
                         int(down(KeyCode::Minus) || down(KeyCode::NumpadSubtract));
  const bool lamp_selected = editor.selection && *editor.selection < objects.size() &&
                             layout::layout_entry_kind(objects[*editor.selection].name).kind == ObjectKind::Light;
  if (lamp_selected) {
    lamp_edit(editor, objects, plus_minus, n, down(KeyCode::KeyC), down(KeyCode::KeyV), now);
  } else if (n != 0) {
    editor.brush_radius = std::clamp(editor.brush_radius * std::pow(1.25f, static_cast<float>(n)), 0.25f, 20.0f);
    map_editor_set_status(editor, fmt::format("Brush {:.1f} m", editor.brush_radius), now);
  }
  const int t = int(down(KeyCode::KeyE) || pad_up) - int(down(KeyCode::KeyQ) || pad_down);
  const int h = int(down(KeyCode::PageUp)) - int(down(KeyCode::PageDown));
  const float step = shift ? 0.017453292f : 0.2617994f;
  if (!editor.picked && editor.selection) {
    step_selected(editor, objects, t, h, plus_minus, shift);
    const bool del = down(KeyCode::Delete) || pad_x;
    if (del) delete_selected(editor, objects, now);
    else if (ctrl && down(KeyCode::KeyD)) copy_selected(editor, objects);
  } else if (editor.picked) {
    editor.ghost_yaw += step * static_cast<float>(t);
    editor.ghost_scale = std::clamp(editor.ghost_scale * std::pow(1.1f, static_cast<float>(plus_minus)), 0.1f, 10.0f);
  }
}

// The status line: the panel's text when a panel exists, else nothing to draw.
void map_editor_selection(eng::World& world) {
  const auto& editor = world.resource<Editor>();
  if (!editor.open) return;
  std::optional<eng::Entity> only;
  int count = 0;
  for (auto [e, s] : world.query<const Status>()) {
    only = e;
    ++count;
  }
  if (count != 1) return;
  const std::string text =
      status_text(editor, world.resource<layout::Layout>().objects, now_of(world), std::nullopt, false);
  if (auto* current = world.get<eng::Text>(*only); current && current->text == text) return;
  if (auto* t = world.get_mut<eng::Text>(*only)) t->text = text;
}

void map_editor_setup(eng::World& world);

}  // namespace

content::EditorModel map_editor_marker_model(std::string_view name) {
  content::EditorModel m;
  const auto kind = layout::layout_entry_kind(name).kind;
  if (kind == ObjectKind::Spawn) m.bounds = {glm::vec3(-0.4f, 0, -0.4f), glm::vec3(0.4f, 1.8f, 0.4f)};
  else if (kind == ObjectKind::Actor) m.bounds = {glm::vec3(-0.35f, 0, -0.35f), glm::vec3(0.35f, 1.8f, 0.35f)};
  else m.bounds = {glm::vec3(-0.2f), glm::vec3(0.2f)};
  return m;
}

std::optional<content::EditorModel> map_editor_resolve_model(eng::World& world, std::string_view name) {
  if (name.starts_with("@")) return map_editor_marker_model(name);
  auto& cache = world.resource_mut<ModelCache>().models;
  if (auto it = cache.find(std::string(name)); it != cache.end()) return it->second;
  std::optional<content::EditorModel> built;
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  if (content && meshes && materials && images && bindposes)
    built = content::editor_model_preview(*content, name, map_editor_object_kind(name),
                                          models::ModelAssets{*meshes, *materials, *images, *bindposes});
  cache.emplace(std::string(name), built);
  return built;
}

bool map_editor_spawn_placed(eng::World& world, const LayoutObject& object, std::size_t index, eng::Entity root) {
  const auto kind = layout::layout_entry_kind(object.name);
  switch (kind.kind) {
    case ObjectKind::Hide:
      return true;
    case ObjectKind::Actor: {
      // A figure stands as its box; the posed character is not built.
      const auto spec = actor_spec_parse(object.name);
      if (!spec || !character_known(spec->character)) return false;
      spawn_layout_marker(world, object, index, root, "placed actor " + object.name, map_editor_marker_model(object.name));
      return true;
    }
    case ObjectKind::Light:
    case ObjectKind::Fx:
    case ObjectKind::Spawn:
      spawn_layout_marker(world, object, index, root, "placed " + object.name, map_editor_marker_model(object.name));
      return true;
    case ObjectKind::Model:
      break;
  }
  auto model = map_editor_resolve_model(world, object.name);
  if (!model) return false;
  spawn_placed_model(world, *model, object, index, root);
  return true;
}

void map_editor_toggle(eng::World& world, bool open, float now) {
  auto& editor = world.resource_mut<Editor>();
  if (editor.open == open) return;
  editor.open = open;
  map_editor_open().store(open, std::memory_order_relaxed);
  auto* fly = world.try_resource_mut<flycam::Flycam>();
  if (open) {
    if (editor.palette.empty()) {
      editor.zone_models.clear();
      if (const auto* content = world.try_resource<content::Content>()) {
        editor.palette = map_editor_palette(*content);
        std::set<std::string> names;
        content::content_model_names(*content, names);
        for (const std::string& n : names) editor.zone_models.insert(base::to_ascii_lower(n));
      }
      editor.ghost_scale = 1.0f;
      editor.brush_radius = 2.0f;
      editor.actor_pose = "at_ease";
      editor.actor_weapon = "auto";
      eng::log::info_to(kLog, "map editor: {} models to place, {} of the map's own", editor.palette.size(),
                        editor.stock_models.size());
    }
    editor.panel_dirty = true;
    editor.edited = false;
    if (fly) fly->on = fly->handed = true;
    map_editor_set_status(editor, "Map editor: pick an object, click to place. Hold right mouse to fly.", now);
    return;
  }
  if (fly) fly->on = fly->handed = false;
  flycam::flycam_active().store(false, std::memory_order_relaxed);
  std::vector<eng::Entity> panels;
  for (auto [e, p] : world.query<const Panel>()) panels.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : panels) cmds.despawn(e);
  if (editor.ghost) cmds.despawn(editor.ghost->second);
  editor.ghost.reset();
  editor.picked.reset();
  editor.drag = 2;
  if (editor.edited) {
    raise_nav_rebuild();
    editor.spawn_points_dirty = true;
  }
  if (editor.unsaved) eng::log::info_to(kLog, "map editor: closed with unsaved changes (they stay for this match)");
}

namespace {

// ---- The scripted self-test (TARNWICK_MAPEDIT): in the first match it opens
// the editor, places three of the map's models, a lamp and a spawn point on
// the ground ahead of the camera, undoes and redoes that edit, saves, reads
// the file back and closes. Saving needs TARNWICK_MAPLAYOUT_DIR, so a test
// run never writes over the player's own layout.

struct SelfTest {
  std::optional<float> start;
  int step = 0;
  std::size_t placed = 0;
};

std::optional<glm::vec3> ground_below(const eng::physics::SpatialQuery& q, glm::vec3 from) {
  auto hit = q.cast_ray({from + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), 5.0f, true},
                        eng::physics::QueryFilter::layers(2));
  if (!hit) return std::nullopt;
  return hit->point;
}

void map_editor_setup(eng::World& world) {
  static const bool on = base::env_present("TARNWICK_MAPEDIT");
  if (!on) return;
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
  const glm::vec3 pos(*cam * glm::vec4(0, 0, 0, 1));
  glm::vec3 f(*cam * glm::vec4(0, 0, -1, 0));
  f.y = 0;
  f = glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0, 0, -1);
  const glm::vec3 r = glm::cross(f, glm::vec3(0, 1, 0));
  const auto* query = world.try_resource<eng::physics::SpatialQuery>();
  if (!query) return;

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
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const auto model = map_editor_resolve_model(world, chosen[i]);
      if (!model) continue;
      const auto at = ground_below(*query, pos + 3.0f * f + (static_cast<float>(i) - 1.0f) * 1.5f * r);
      if (!at) continue;
      LayoutObject o;
      o.name = chosen[i];
      o.rotation = glm::angleAxis(0.6f * static_cast<float>(i), glm::vec3(0, 1, 0));
      o.position = *at - glm::vec3(0, model->bounds.first.y, 0);
      append_object(editor, objects, std::move(o));
    }
    if (auto p = ground_below(*query, pos + 5.0f * f)) {
      LayoutObject lamp;
      lamp.name = "@light";
      lamp.position = *p + glm::vec3(0, 1.5f, 0);
      lamp.extras = {1.0f, 0.3f, 0.1f, 3.0f, 6.0f, 0.0f};
      append_object(editor, objects, std::move(lamp));
      LayoutObject spawn;
      spawn.name = "@spawn:allies";
      spawn.position = *p - 1.5f * r;
      append_object(editor, objects, std::move(spawn));
    }
    editor.layout_changed = true;
    st.placed = objects.size();
    std::string names;
    for (const auto& n : chosen) names += (names.empty() ? "" : ", ") + n;
    eng::log::info_to(kLog, "map editor test: placed {} ([{}])", objects.size(), names);
    st.step = 1;
  } else if (st.step == 1 && t > 9) {
    auto& editor = world.resource_mut<Editor>();
    auto& objects = world.resource_mut<layout::Layout>().objects;
    map_editor_history_step(editor, objects, true, now);
    const std::size_t undone = objects.size();
    map_editor_history_step(editor, objects, false, now);
    eng::log::info_to(kLog, "map editor test: undo gives {}, redo gives {}", undone, objects.size());
    st.step = 2;
  } else if (st.step == 2 && t > 10) {
    std::size_t entities = 0;
    for (auto [e, p] : world.query<const layout::PlacedObject>()) ++entities;
    eng::log::info_to(kLog, "map editor test: {} placed entities", entities);
    auto& editor = world.resource_mut<Editor>();
    if (base::env_present("TARNWICK_MAPLAYOUT_DIR")) map_editor_save(editor, world.resource<layout::Layout>(), now);
    else eng::log::warn_to(kLog, "map editor test: not saving without TARNWICK_MAPLAYOUT_DIR");
    const std::string key = current_layout_key();
    std::size_t back = 0;
    if (auto text = layout::read_map_layout(key)) back = layout::layout_parse_text_keeping(*text).objects.size();
    eng::log::info_to(kLog, "map editor test: {}.txt holds {} objects", key, back);
    map_editor_toggle(world, false, now);
    st.step = 3;
  } else if (st.step == 3 && t > 11) {
    world.send(eng::AppExit::success());
    st.step = 4;
  }
}

}  // namespace

void MapEditorPlugin::build(eng::App& app) {
  app.init_resource<Editor>();
  app.init_resource<layout::Layout>();
  app.init_resource<ModelCache>();
  app.add_systems(eng::Startup, log_dev_tools_switch);
  app.add_systems(eng::OnEnter(GameState::InGame), {layout_load_for_map, layout_apply_spawn_points})
      .chain()
      .in_set(MatchStartSet::Spawn);
  app.add_systems(eng::OnExit(GameState::InGame), map_editor_reset_on_exit);
  app.add_systems(eng::Update, {map_editor_setup, map_editor_key_gate, map_editor_update, layout_respawn_placed,
                                layout_register_placed_fx, layout_apply_spawn_points, map_editor_selection})
      .chain()
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace map_editor
