/*
 * Ties the map editor into the game: it loads a map's layout, spawns and respawns the placed
 * objects, and runs the open editor's input, preview, guides and thumbnails. The object list in
 * layout::Layout is the truth, and entities refer to it by index. Edits change the list and leave
 * marks in Editor, and later systems of the same frame chain turn the marks into respawns, spawn
 * points and a new panel. Models of other levels come from zones streamed on demand, so a
 * placement may fail at first and be tried again. Leaving the match resets the shared state.
 */
#include "game/map_editor/map_editor.hpp"
#include "game/pads/device/devices.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <source_location>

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
#include "engine/core/plugin_needs.hpp"
#include "engine/core/message.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/pending_rebuild.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/lines.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/actor_idle/idle.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/bots/bots.hpp"
#include "game/bots/nav_reset.hpp"
#include "game/bots/order_set.hpp"
#include "game/bots/sim.hpp"
#include "game/campaign/mission_set.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/flow.hpp"
#include "game/campaign/order_set.hpp"
#include "game/campaign/script.hpp"
#include "game/character_look/character_look.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/content/map_entities.hpp"
#include "game/content/zone_routines.hpp"
#include "game/dev/dev.hpp"
#include "game/fire/fire.hpp"
#include "game/flycam/flycam.hpp"
#include "game/fx/fx.hpp"
#include "game/gamepad/order_set.hpp"
#include "game/grenmark/order_set.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/shape.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/hq/hub.hpp"
#include "game/hq/order_set.hpp"
#include "game/killstreaks/layout_refresh.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/layout/layout.hpp"
#include "game/layout/sync.hpp"
#include "game/map_editor/actors.hpp"
#include "game/map_editor/editor.hpp"
#include "game/map_editor/figures.hpp"
#include "game/map_editor/guides.hpp"
#include "game/map_editor/palette.hpp"
#include "game/map_editor/panel.hpp"
#include "game/map_editor/picking.hpp"
#include "game/map_editor/selftest.hpp"
#include "game/map_editor/stream.hpp"
#include "game/map_editor/thumbs.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/units.hpp"
#include "game/netplay/netplay.hpp"
#include "game/ostvald/order_set.hpp"
#include "game/player/input_set.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/process_wide.hpp"
#include "game/props/order_set.hpp"
#include "game/sorrel/order_set.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/supply/supply.hpp"
#include "game/terrain/order_set.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/world.hpp"
#include "game/world/records.hpp"

namespace map_editor {

namespace {

using eng::KeyCode;
using layout::ObjectKind;

constexpr const char* kLog = "tarnwick::map_editor";
// Colliders of placed models go on one of these two layers, chosen by the model's solid flag.
constexpr std::uint32_t kSolidLayer = collision::bits(collision::Layer::World),
                        kNonSolidLayer = collision::bits(collision::Layer::SightBlock);
constexpr std::uint32_t kMaxBorrowed = 300;  // models from other levels per match


// The root keeps an identity transform, so a child's local position is the position written in the
// layout.
eng::Entity spawn_root(eng::World& world) {
  return world.commands().spawn(eng::Name{"placed objects"}, eng::Transform{}, eng::Visibility::Inherited).id();
}

// Spawns lights, effects and spawn points. They get bounds for picking but no collider, so surface
// rays pass through them, and the object's scale is not applied.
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
    p.color = glm::vec3(eng::srgb_to_linear(glm::vec4(l.color, 1.0f)));  // the file's colours are sRGB
    p.intensity = l.intensity;
    p.range = l.range;
    p.shadows_enabled = l.shadows;
    p.shadow_depth_bias = 0.08f;
    p.shadow_normal_bias = 0.6f;
    p.shadow_map_near_z = 0.1f;
    ec.insert(p);
  } else if (kind.kind == ObjectKind::Fx) {
    // Starts as not registered. layout_register_placed_fx finds it by that flag and asks for the
    // effect.
    ec.insert(layout::PlacedFx{std::string(kind.text), false});
  }
  return ec.id();
}

// The parent entity carries the pose, the layout index, the bounds and the collider, and the mesh
// parts hang below it. Moving the parent's transform therefore moves the whole picture.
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
    // Neither the pose nor the box shape carries a scale, so it is multiplied in here. At scale 2
    // a box centred at (0, 1, 0) with half size 0.5 is centred at (0, 2, 0) with half size 1.
    for (const content::EditorBox& b : model.boxes)
      children.emplace_back(eng::physics::Pose{b.center * o.scale, glm::quat(1, 0, 0, 0)},
                            eng::physics::Shape::box(b.half_extents * o.scale));
    // If no compound can be made, the object is still spawned and can still be picked by its
    // bounds, but nothing collides with it.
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

// The test gets the layout index and not the entity. Matches are gathered before the first
// despawn, so the query is not walked while entities are being removed.
void despawn_placed(eng::World& world, const std::function<bool(std::size_t)>& which) {
  std::vector<eng::Entity> gone;
  for (auto [e, p] : world.query<const layout::PlacedObject>())
    if (which(p.index)) gone.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : gone) cmds.despawn(e);
}

// ---- Placed objects on map load and after edits.

void layout_load_for_map(eng::World& world) {
  // Runs on entering a match. It replaces the object list, spawns what it can and notes whether
  // anything is still waiting, which layout_retry_on_stream then watches.
  auto& editor = world.resource_mut<Editor>();
  auto& lay = world.resource_mut<layout::Layout>();
  const std::string key = current_layout_key(campaign::campaign_active(world));
  layout::ParsedLayout parsed;
  // Without a stored layout the parsed one stays empty, and assigning it below still clears the
  // objects of an earlier map.
  if (auto text = layout::read_map_layout(&world.resource<layout::SyncedLayout>(), key))
    parsed = layout::layout_parse_text_keeping(*text);
  for (const std::string& p : parsed.problems) eng::log::warn_to(kLog, "map editor: {}.txt {} (kept as written)", key, p);
  lay.objects = std::move(parsed.objects);
  // Lines the parser could not use are held beside the objects, so they are not lost with the
  // parse.
  lay.kept = std::move(parsed.kept);
  const eng::Entity root = spawn_root(world);
  editor.placed_root = root;
  std::size_t waiting = 0, hidden = 0;
  for (std::size_t i = 0; i < lay.objects.size(); ++i) {
    // Counted separately because a hide entry spawns nothing and yet reports success.
    if (layout::layout_entry_kind(lay.objects[i].name).kind == ObjectKind::Hide) ++hidden;
    // The position in the list becomes the entity's index, so the list must not be reordered
    // without respawning. A false result means that the object is not there yet.
    if (!map_editor_spawn_placed(world, lay.objects[i], i, root)) ++waiting;
  }
  editor.waiting = waiting > 0;
  // Remembers how far streaming had come at this point, so that only later arrivals count as news
  // for the waiting objects.
  editor.stream_generation = world.resource<stream::Streamer>().generation;
  // The spawn points follow in layout_apply_spawn_points, which is ordered after this system and
  // does nothing without the mark.
  editor.spawn_points_dirty = true;
  if (hidden > 0) eng::log::info_to(kLog, "map editor: {} of the map's own models hidden", hidden);
  if (!lay.objects.empty())
    eng::log::info_to(kLog, "map editor: {} placed objects on {}{} (layout {})", lay.objects.size(), key,
                      waiting > 0 ? fmt::format(", {} waiting for their levels", waiting) : std::string(),
                      ::layout::fingerprint_text(::layout::layout_fingerprint(lay.objects)));
}

// Does its work only when an edit or a load has marked the spawn points. While there is no MapInfo
// the mark is left standing, so the work is done once one exists.
void layout_apply_spawn_points(eng::World& world) {
  auto* info = world.try_resource_mut<world::MapInfo>();
  auto& editor = world.resource_mut<Editor>();
  if (!info || !editor.spawn_points_dirty) return;
  editor.spawn_points_dirty = false;
  const std::size_t added =
      layout::apply_layout_spawns(info->spawn_points, editor.base_spawn_count, world.resource<layout::Layout>().objects);
  if (added > 0) eng::log::info_to(kLog, "map editor: {} placed spawn points", added);
}

// Brings the entities in line with the list in one of three ways: everything after layout_changed,
// single objects from respawn_indices, or the tail of the list from respawn_from on. The second
// and third can happen in the same run, while a full respawn replaces both.
void layout_respawn_placed(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  const auto& lay = world.resource<layout::Layout>();
  // Single objects are handled only when no full respawn is due. The list is emptied as it is
  // taken, so the same request is not served again next frame.
  if (!editor.layout_changed && !editor.respawn_indices.empty()) {
    const std::vector<std::size_t> indices = std::exchange(editor.respawn_indices, {});
    if (editor.placed_root) {
      const std::set<std::size_t> set(indices.begin(), indices.end());
      despawn_placed(world, [&](std::size_t i) { return set.contains(i); });
      // An index may point past the end if objects were removed since it was noted, so it is
      // checked before use.
      for (std::size_t i : indices)
        if (i < lay.objects.size() && !map_editor_spawn_placed(world, lay.objects[i], i, *editor.placed_root))
          editor.waiting = true;
    }
  }
  // Also drops the indices when a full respawn is about to cover them.
  editor.respawn_indices.clear();
  std::size_t start = 0;
  if (editor.layout_changed) {
    // After a full change the indices may no longer match the entities, so all of them go. The
    // waiting mark is cleared as well, because each object is tried again below.
    despawn_placed(world, [](std::size_t) { return true; });
    editor.waiting = false;
  } else if (editor.respawn_from) {
    // Nothing is despawned on this path. It relies on the entries from this index on having no
    // entities yet, as with objects just added at the end.
    start = *editor.respawn_from;
  } else {
    return;
  }
  editor.layout_changed = false;
  editor.respawn_from.reset();
  // The root is missing if no layout was loaded for this match, so it is made on first need.
  if (!editor.placed_root) editor.placed_root = spawn_root(world);
  // A failed spawn sets waiting again, which keeps layout_retry_on_stream active.
  for (std::size_t i = start; i < lay.objects.size(); ++i)
    if (!map_editor_spawn_placed(world, lay.objects[i], i, *editor.placed_root)) editor.waiting = true;
}

// Declared ahead because layout_retry_on_stream needs it before its definition. It leaves a mark
// in bots::LayoutChanged and does not rebuild anything itself.
void raise_nav_rebuild(eng::World& world);

void layout_retry_on_stream(eng::World& world) {
  // Does nothing unless some object is waiting. When a zone or a figure's gun content has arrived,
  // it asks for a full respawn instead of tracking which objects that arrival could help.
  const Editor& seen = world.resource<Editor>();
  if (!seen.waiting) return;
  const bool open = seen.open;
  const bool hub = hq::hub_active(world);
  killstreaks::LayoutWait wait{seen.waiting, seen.stream_generation, false, open};
  killstreaks::LayoutRefresh refresh =
      killstreaks::refresh_layout_after_stream(wait, world.resource<stream::Streamer>().generation, hub);
  // A figure's optional game's gun content that has since loaded retries
  // the placements as a zone that arrives does.
  if (!refresh.changed && actors::actors_gun_content_arrived(world)) refresh = {true, !open && !hub};
  // The editor is taken for writing only after this point, once there is something to change.
  if (!refresh.changed) return;
  auto& editor = world.resource_mut<Editor>();
  // Storing the generation keeps the same arrival from causing another full respawn on the next
  // frame.
  editor.stream_generation = wait.seen_stream_loads;
  editor.layout_changed = true;
  // For arriving gun content this is false while the editor is open or in the hub. Closing the
  // editor after an edit raises the rebuild itself.
  if (refresh.rebuild_nav) raise_nav_rebuild(world);
}

// Hands newly spawned effects to the effect system. A respawned object has a fresh component with
// the flag unset, so it is requested again for its new entity.
void layout_register_placed_fx(eng::World& world) {
  auto* fx = world.try_resource_mut<fx::FxState>();
  if (!fx) return;
  std::vector<std::pair<eng::Entity, std::string>> fresh;
  for (auto [e, p] : world.query<eng::Mut<layout::PlacedFx>>())
    if (!p.registered) {
      // Set at once, so an effect is requested a single time however many frames its entity lives.
      p.registered = true;
      fresh.emplace_back(e, p.name);
    }
  // The fire list is optional: without it the effect still plays. The fire step needs the name, so
  // it must come before the name is moved into the request.
  auto* fires = world.try_resource_mut<fire::FireList>();
  for (auto& [e, name] : fresh) {
    // A burning effect is a fire on its entity, for the fire lights and embers.
    if (fires) fire::fire_effect_light_class(*fires, fx::trim_commas(name), fire::Entity{e});
    fx::FxRequest r;
    r.name = std::move(name);
    r.placement = fx::AttachedPlacement{e};
    r.endless = true;
    fx->requests.push_back(std::move(r));
  }
}

// ---- Opening, closing, the key gate and the reset.

void raise_nav_rebuild(eng::World& world) { world.init_resource<bots::LayoutChanged>().changed = true; }

// Toggles the editor on F7 or on D-pad up with Select held on a usable pad. map_editor_update
// ignores the buttons of a pad whose Select is held, so this chord does not also turn an object.
void map_editor_key_gate(eng::World& world) {
  bool from_pad = false;
  for (const auto& [e, pad] : pads::device::usable_pads(world))
    if (pad->buttons.pressed(eng::GamepadButton::Select) && pad->buttons.just_pressed(eng::GamepadButton::DPadUp)) {
      from_pad = true;
      break;
    }
  const auto* keys = world.try_resource<eng::ButtonInput<KeyCode>>();
  if (!from_pad && !(keys && keys->just_pressed(KeyCode::F7))) return;
  const bool open = !world.resource<Editor>().open;
  // The conditions apply only to opening. An editor that is already open can be closed whatever
  // has changed since.
  if (open) {
    if (!dev::log_dev_tools_disabled(world.try_resource<dev::DevTools>(), "the map editor (F7)")) return;
    const bool online = world.has_resource<match::NetStart>();
    // Refused when the match was started over the network or has more than one local player, and
    // the log names which of the two it was.
    if (online || splitscreen::local_player_count(world) > 1) {
      eng::log::info_to(kLog, "map editor: not in {}", online ? "an online match" : "splitscreen");
      return;
    }
  }
  // Switches to pad mode at once, so the first ray goes through the centre of the window and does
  // not wait for a cursor.
  if (from_pad) world.resource_mut<EditorPadMode>().on = true;
  map_editor_toggle(world, open, map_editor_now(world));
}

// Clears whatever belongs to the match just left. The model cache goes too, and with it the names
// noted there as not to be had, so the next match tries them again.
void map_editor_reset_on_exit(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  // The default value counts as closed, which also makes map_editor_input_context let go of the
  // player's input.
  world.insert_resource(combat::MapEditorOpen{});
  // This forgets the palette as well, so the next opening builds it for the new map, and the root,
  // so the next load makes its own.
  editor = editor_state_default();
  world.resource_mut<ModelCache>().models.clear();
  stream::streamer_reset(world.resource_mut<stream::Streamer>());
  // The reset below needs the resource, so it is created if it is missing.
  if (!world.has_resource<actors::ActorAssets>()) world.init_resource<actors::ActorAssets>();
  actors::actor_assets_reset(world.resource_mut<actors::ActorAssets>());
  auto cmds = world.commands();
  thumbs::thumbs_reset(cmds, world.resource_mut<thumbs::Thumbs>());
  auto& lay = world.resource_mut<layout::Layout>();
  lay.objects.clear();
  lay.kept.clear();
}

// ---- Pointing, placing, dragging and the brush.

struct Pointer {
  // False unless there is exactly one main camera. With a camera the ray may still be empty, for
  // instance when the cursor is over the panel, so callers check the two separately.
  bool camera = false;
  std::optional<CursorRay> ray;
};

// Takes the view from the camera's global matrix and the cursor from the primary window, and
// leaves the limits of the map area to cursor_ray.
Pointer pointer_of(eng::World& world, bool pad_mode) {
  Pointer p;
  std::optional<glm::mat4> cam;
  float fov = 0.7853982f;
  int cameras = 0;
  for (auto [e, g, proj] :
       world.query<const eng::GlobalTransform, const eng::PerspectiveProjection>(eng::With<player::MainCamera>{})) {
    cam = g.matrix;
    fov = proj.fov_y;
    ++cameras;
  }
  if (cameras != 1) return p;
  p.camera = true;
  const glm::vec3 pos((*cam)[3]);
  // The columns are normalised first because a quaternion can only be read from a matrix without
  // scale.
  const glm::quat rot = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(glm::vec3((*cam)[0])),
                                                                 glm::normalize(glm::vec3((*cam)[1])),
                                                                 glm::normalize(glm::vec3((*cam)[2])))));
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    // Converts to logical pixels, in which the panel's width is given. A scale factor of 0 or less
    // is treated as 1.
    const float sf = w.scale_factor > 0.0f ? w.scale_factor : 1.0f;
    std::optional<glm::vec2> cursor;
    if (auto c = w.cursor_position()) cursor = *c / sf;
    p.ray = cursor_ray(cursor, glm::vec2(w.size) / sf, pad_mode, fov, pos, rot);
    break;
  }
  return p;
}

using Surface = std::pair<glm::vec3, glm::vec3>;  // point, normal

// Finds the point and normal under a ray, up to 1000 units away, and moves them onto the grid if
// asked. The excluded entities let a dragged object be ignored by the ray that moves it.
std::optional<Surface> map_editor_surface_point(const eng::physics::SpatialQuery& q, bool grid, glm::vec3 origin,
                                                glm::vec3 direction, std::span<const eng::Entity> excluded) {
  eng::physics::QueryFilter f = eng::physics::QueryFilter::layers(collision::kMaskWorldShotClip);
  f.excluded = excluded;
  const auto hit = q.cast_ray({origin, direction, 1000.0f, true}, f);
  if (!hit) return std::nullopt;
  Surface s{origin + direction * hit->distance, hit->normal};
  if (grid) {
    // Snapping shifts the point sideways, so its old height may be wrong on uneven ground and is
    // measured again from above.
    s.first = snap_to_grid(s.first);
    const auto down = q.cast_ray({s.first + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), 3.0f, true},
                                 eng::physics::QueryFilter::layers(collision::kMaskWorldShotClip));
    if (down) {
      // The second ray starts 1 above the point and reaches 2 below it. From height 5 a hit after
      // 1.5 gives 5 + 1 - 1.5 = 4.5. Without a hit the old height and normal are kept.
      s.first.y = s.first.y + 1.0f - down->distance;
      s.second = down->normal;
    }
  }
  return s;
}

struct PickHit {
  std::size_t index = 0;
  float distance = 0;
};
// Tests the bounds and not the colliders, so lamps, effects and spawn points can be picked too.
// The nearest entry wins, and of two at the same distance the first one met.
std::optional<PickHit> map_editor_pick_placed(eng::World& world, const CursorRay& ray) {
  std::optional<PickHit> best;
  for (auto [e, p, g, b] :
       world.query<const layout::PlacedObject, const eng::GlobalTransform, const layout::ObjectBounds>())
    if (auto d = ray_hits_object_box(ray.origin, ray.direction, g.matrix, b.min, b.max))
      if (!best || *d < best->distance) best = PickHit{p.index, *d};
  return best;
}

// Scales first, then turns, then moves, so the unscaled local bounds of a stock model can be
// tested under it.
glm::mat4 stock_matrix(const StockModel& s) {
  return glm::translate(glm::mat4(1.0f), s.translation) * glm::mat4_cast(s.rotation) * glm::scale(glm::mat4(1.0f), s.scale);
}

std::uint32_t random_u32() {
  // Each thread has its own generator, seeded on first use, so strokes differ from run to run.
  thread_local std::mt19937 gen{std::random_device{}()};
  return static_cast<std::uint32_t>(gen());
}
// Keeps the top 24 bits, which a float holds exactly, and divides by 2 to the 24th. The result
// runs from 0 up to but not including 1.
float random_unit() { return static_cast<float>(random_u32() >> 8) * (1.0f / 16777216.0f); }

}  // namespace

// One brush step around the surface under the ray.
void map_editor_paint(eng::World& world, Editor& editor, std::vector<LayoutObject>& objects, const CursorRay& ray,
                      bool erase, bool stroke_start, float now) {
  // Either erases around the point or tries to add one object at a random spot within the brush. A
  // try that finds no ground or stands too close to a like object adds nothing, so a held brush
  // fills up and then stops.
  const auto& q = world.resource<eng::physics::SpatialQuery>();
  const auto centre = map_editor_surface_point(q, editor.grid_snap, ray.origin, ray.direction, {});
  if (!centre) return;
  // Erasing comes before the checks on the picked name, so it works with nothing picked.
  if (erase) {
    erase_within(editor, objects, centre->first);
    return;
  }
  // Lights, effects, spawns and figures cannot be painted. The message appears only at the start
  // of a stroke and not again with each step.
  if (!editor.picked || editor.picked->starts_with("@")) {
    if (stroke_start) map_editor_set_status(editor, "Pick an object to paint with", now);
    return;
  }
  const std::string name = *editor.picked;
  const auto model = map_editor_resolve_model(world, name);
  if (!model) return;
  const glm::vec3 extent = model->bounds.second - model->bounds.first;
  // The wider of the model's two horizontal sides, at the chosen scale. The NaN check is needed
  // because std::max returns its first argument when that is NaN.
  const float f = (std::isnan(extent.z) ? extent.x : std::max(extent.z, extent.x)) * editor.ghost_scale;
  const float a = random_unit() * 6.2831853f;
  // The square root spreads the spots evenly over the area. A quarter of the disc lies within half
  // the radius, and a random value of 0.25 gives just that half.
  const float d = editor.brush_radius * std::sqrt(random_unit());
  // Starts 0.6 above the brush's centre and looks down 3, so on a slope a spot between 0.6 above
  // and 2.4 below the centre is found.
  const glm::vec3 from = centre->first + glm::vec3(std::cos(a) * d, 0.6f, std::sin(a) * d);
  const auto hit = q.cast_ray({from, glm::vec3(0, -1, 0), 3.0f, true},
                              eng::physics::QueryFilter::layers(collision::kMaskWorldShotClip));
  if (!hit) return;
  const glm::vec3 p = from + glm::vec3(0, -hit->distance, 0);
  // A footprint of 1 needs a gap of 0.8 to the next object of the same name. Very small models
  // count as 0.15 wide, which gives 0.12. Objects with other names do not hinder it.
  const float spacing = std::max(f, 0.15f) * 0.8f;
  for (const LayoutObject& o : objects)
    if (o.name == name && glm::length(o.position - p) < spacing) return;
  // The snapshot has to be taken before the object is appended, or undo would bring back a list
  // that already holds it.
  if (stroke_start || !editor.respawn_from) map_editor_snapshot(editor, objects);
  // Varies the size between 0.85 and just under 1.15 times the chosen scale, so that painted
  // copies do not look alike.
  const float s = editor.ghost_scale * (0.85f + 0.3f * random_unit());
  const float yaw = random_unit() * 6.2831853f;
  // Kind 5, the one that foliage and bush names get, leans with the slope. Other kinds stand
  // upright here whatever the align setting says.
  const bool plant = map_editor_object_kind(name) == 5;
  const auto [pos, rot] = resting_transform(p, hit->normal, model->bounds.first.y, s, plant, yaw);
  LayoutObject o;
  o.name = name;
  o.position = pos;
  o.rotation = rot;
  o.scale = s;
  append_object(editor, objects, std::move(o));
}

namespace {

// Forgets the ghost as well as despawning it, so a dead entity is not kept. With no ghost it does
// nothing.
void despawn_ghost(eng::World& world, Editor& editor) {
  if (editor.ghost) world.commands().despawn(editor.ghost->second);
  editor.ghost.reset();
}

// The preview of the picked name under the cursor; its transform, if any.
std::optional<eng::Transform> update_ghost(eng::World& world, Editor& editor, const std::optional<CursorRay>& ray) {
  // Runs on each update with a camera, also while flying. The transform it returns is the one a
  // click then writes into the new object, so what is placed matches what was shown.
  const auto& q = world.resource<eng::physics::SpatialQuery>();
  std::optional<content::EditorModel> model;
  std::optional<Surface> surface;
  if (editor.picked && ray) {
    model = map_editor_resolve_model(world, *editor.picked);
    if (model) surface = map_editor_surface_point(q, editor.grid_snap, ray->origin, ray->direction, {});
  }
  // With nothing picked, no ray, no model yet or no surface, the preview disappears and a click
  // cannot place anything.
  if (!model || !surface) {
    despawn_ghost(world, editor);
    return std::nullopt;
  }
  // The lowest point is scaled before the call and the scale passed as 1. This gives the same lift
  // as passing both apart, since only their product is used.
  const auto [pos, rot] = resting_transform(surface->first, surface->second, model->bounds.first.y * editor.ghost_scale,
                                            1.0f, editor.align_to_slopes, editor.ghost_yaw);
  eng::Transform tf;
  tf.translation = pos;
  tf.rotation = rot;
  tf.scale = glm::vec3(editor.ghost_scale);
  // As long as the same name is picked, the entity is kept and only moved. Another name, or an
  // entity that has died, leads to a new one below.
  if (editor.ghost && editor.ghost->first == *editor.picked && world.is_alive(editor.ghost->second)) {
    if (auto* t = world.get_mut<eng::Transform>(editor.ghost->second)) *t = tf;
    return tf;
  }
  despawn_ghost(world, editor);
  auto cmds = world.commands();
  // The ghost gets no collider and no PlacedObject. With a collider it would catch the very ray
  // that places it, and with a PlacedObject it could be picked and respawned like a real one.
  const eng::Entity g = cmds.spawn(eng::Name{"map editor ghost"}, tf, eng::Visibility::Inherited).id();
  for (const models::ModelPart& part : model->parts)
    cmds.spawn(eng::Transform{}, eng::Mesh3d{part.mesh}, eng::MeshMaterial3d{part.material}, eng::Visibility::Inherited,
               eng::ChildOf{g});
  editor.ghost = std::make_pair(*editor.picked, g);
  return tf;
}

// The map's own models the editor can hide: the world's static model
// instances, then the "script_model" entities whose model a loaded zone holds.
std::vector<StockModel> collect_stock_models(const content::Content& content) {
  // The result is gathered once when the palette is first built, and the H key then tests the ray
  // against it. Zone 0 is taken as the map's own, so without zones the list is empty.
  std::vector<StockModel> out;
  if (content.zone_count() == 0) return out;
  // Keeps the origin in the map's units beside the converted translation. After conversion the two
  // corners need not be lowest and highest any more, so the bounds are sorted again.
  auto add = [&](const drelk::XModelAsset& m, glm::vec3 origin, glm::quat rotation, glm::vec3 scale) {
    StockModel s;
    s.name = m.name;
    s.origin = origin;
    s.translation = layout::inches_to_engine(origin);
    s.rotation = rotation;
    s.scale = scale;
    const glm::vec3 a = layout::inches_to_engine({m.mins[0], m.mins[1], m.mins[2]});
    const glm::vec3 b = layout::inches_to_engine({m.maxs[0], m.maxs[1], m.maxs[2]});
    s.bounds_min = glm::min(a, b);
    s.bounds_max = glm::max(a, b);
    out.push_back(std::move(s));
  };
  const drelk::Zone& map = content.zone(0);
  for (const auto& asset : map.assets) {
    const auto* gfx = drelk::asset_if<drelk::GfxWorldAsset>(&asset.value);
    if (!gfx) continue;
    for (const auto& inst : gfx->static_models) {
      if (!inst.model.index) continue;
      // The reference may lead into another zone, so the result is a zone index and an asset
      // index. Both are checked before use, and an instance whose model is not there is skipped.
      const auto [mz, ma] = content::resolve_model_ref(*content.zones, 0, *inst.model.index);
      if (mz >= content.zone_count() || ma >= content.zone(mz).assets.size()) continue;
      const auto* m = drelk::asset_if<drelk::XModelAsset>(&content.zone(mz).assets[ma].value);
      if (!m) continue;
      std::array<float, 9> axis{};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) axis[r * 3 + c] = inst.axis[r][c];
      add(*m, {inst.origin[0], inst.origin[1], inst.origin[2]}, models::game_axis_to_quat(axis), glm::vec3(inst.scale));
    }
    // Only the first world asset of the zone is read.
    break;
  }
  for (const drelk::MapEntity& e : world::map_entities(map)) {
    if (drelk::ent_classname(e) != "script_model") continue;
    const auto origin = drelk::ent_origin(e);
    const auto model = drelk::ent_get(e, "model");
    if (!origin || !model) continue;
    const drelk::XModelAsset* m = nullptr;
    // The zones are searched in order until one has a model of that name. An asset of the same
    // name but another type leaves m null, and the search goes on.
    for (std::size_t z = 0; z < content.zone_count() && !m; ++z)
      if (auto i = drelk::zone_find_asset(content.zone(z), *model))
        m = drelk::asset_if<drelk::XModelAsset>(&content.zone(z).assets[*i].value);
    if (!m) continue;
    // Stays at 1 when the entity gives no scale or one that cannot be read as a number.
    float scale = 1.0f;
    if (auto v = drelk::ent_get(e, "modelscale"))
      if (auto f = base::parse_f32(*v)) scale = *f;
    const auto placement = content::entity_model_placement(e);
    add(*m, {(*origin)[0], (*origin)[1], (*origin)[2]}, placement ? placement->rotation : glm::quat(1, 0, 0, 0),
        glm::vec3(scale));
  }
  return out;
}

// Handles one frame of input for an open editor: first pads and the D-pad's walk through the
// palette, then the camera's ray, the keys, the ghost, and last the clicks and drags. It stops
// early while a search is being typed, so letters meant for the search do not edit the map. Most
// later steps depend on whether a name is picked or an object selected.
void map_editor_update(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open || editor.searching) return;
  const auto* keys = world.try_resource<eng::ButtonInput<KeyCode>>();
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  const auto* motion = world.try_resource<eng::AccumulatedMouseMotion>();
  // An empty set of keys stands in when there is no keyboard resource, so the tests below need no
  // null check.
  const eng::ButtonInput<KeyCode> no_keys;
  const eng::ButtonInput<KeyCode>& k = keys ? *keys : no_keys;
  auto& objects = world.resource_mut<layout::Layout>().objects;
  const float now = map_editor_now(world);

  // Pads: buttons of pads whose Select is not held, any stick past 0.3.
  bool pad_a = false, pad_b = false, pad_x = false, pad_y = false, pad_up = false, pad_down = false, pad_left = false,
       pad_right = false, stick = false;
  // Input of several pads is merged. The sticks are read before the Select check, so they switch
  // to pad mode even on a pad whose buttons are being ignored.
  for (const auto& usable : pads::device::usable_pads(world)) {
    const eng::Gamepad& pad = *usable.pad;
    for (float v : {pad.left_stick().x, pad.left_stick().y, pad.right_stick().x, pad.right_stick().y})
      stick |= std::abs(v) > 0.3f;
    if (pad.buttons.pressed(eng::GamepadButton::Select)) continue;
    pad_a |= pad.buttons.just_pressed(eng::GamepadButton::South);
    pad_b |= pad.buttons.just_pressed(eng::GamepadButton::East);
    pad_x |= pad.buttons.just_pressed(eng::GamepadButton::West);
    pad_y |= pad.buttons.just_pressed(eng::GamepadButton::North);
    pad_up |= pad.buttons.just_pressed(eng::GamepadButton::DPadUp);
    pad_down |= pad.buttons.just_pressed(eng::GamepadButton::DPadDown);
    pad_left |= pad.buttons.just_pressed(eng::GamepadButton::DPadLeft);
    pad_right |= pad.buttons.just_pressed(eng::GamepadButton::DPadRight);
  }
  // Any mouse button (the middle one and the side ones too) hands the editor back to the mouse.
  const bool mouse_pressed = mouse && !mouse->get_just_pressed().empty();
  // The mode stays as it was when nothing is touched, and the pad wins if both act in one frame.
  // The mouse must move more than 2 in a frame, so slight jitter does not end pad mode.
  if (pad_a || pad_b || pad_x || pad_y || pad_up || pad_down || pad_left || pad_right || stick)
    world.resource_mut<EditorPadMode>().on = true;
  else if ((motion && glm::length(motion->delta) > 2.0f) || mouse_pressed)
    world.resource_mut<EditorPadMode>().on = false;
  const bool pad_mode = world.resource<EditorPadMode>().on;
  const bool flying = mouse && mouse->pressed(eng::MouseButton::right());
  // The list may have become shorter since the selection was made, for example by an undo, so the
  // index is checked before it is used.
  const bool selected_actor = editor.selection && *editor.selection < objects.size() &&
                              layout::layout_entry_kind(objects[*editor.selection].name).kind == ObjectKind::Actor;

  // D-pad left/right: the next or previous name of the palette's filter.
  if ((pad_left || pad_right) && !(!editor.picked && selected_actor)) {
    const auto names = palette_filter(editor.palette, editor.category, editor.search);
    if (!names.empty()) {
      std::size_t i = 0;
      const auto it = editor.picked ? std::find(names.begin(), names.end(), *editor.picked) : names.end();
      if (it != names.end()) {
        const std::size_t at = static_cast<std::size_t>(it - names.begin());
        // Wraps at both ends: with 3 names, left from 0 gives (0 + 3 - 1) % 3 = 2. Without a pick,
        // or with one outside the filter, it starts at the first name.
        i = pad_right ? (at + 1) % names.size() : (at + names.size() - 1) % names.size();
      }
      editor.picked = names[i];
      editor.selection.reset();
      // Turns the panel to the page that holds the new pick, so its highlighted tile is visible.
      editor.page = i / kPageSize;
      editor.panel_dirty = true;
    }
  }
  const Pointer pointer = pointer_of(world, pad_mode);
  // Without a single main camera nothing can be pointed at, and the editing keys below are skipped
  // as well.
  if (!pointer.camera) return;
  std::optional<eng::Transform> ghost;
  // While the right button is held, the keys steer the camera. The return keeps S, D, E or the
  // wheel from also saving, copying, turning or stepping.
  if (flying) {
    update_ghost(world, editor, pointer.ray);
    return;
  }

  auto down = [&](KeyCode key) { return k.just_pressed(key); };
  // Both keys of a modifier count, and they are read once so that the shortcuts below agree within
  // the frame.
  const bool ctrl = k.pressed(KeyCode::ControlLeft) || k.pressed(KeyCode::ControlRight);
  const bool shift = k.pressed(KeyCode::ShiftLeft) || k.pressed(KeyCode::ShiftRight);
  const bool alt = k.pressed(KeyCode::AltLeft) || k.pressed(KeyCode::AltRight);
  if ((ctrl && down(KeyCode::KeyS)) || pad_y) map_editor_save(editor, world.resource<layout::Layout>(), campaign::campaign_active(world), now);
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
  // Leaves both placing and selecting. The panel is rebuilt only if a tile was highlighted.
  if (down(KeyCode::KeyX) || pad_b) {
    if (editor.picked) editor.panel_dirty = true;
    editor.picked.reset();
    editor.selection.reset();
  }
  // Looks for the nearest of the map's own models by the same box test that placed objects get.
  if (down(KeyCode::KeyH) && pointer.ray) {
    std::optional<std::pair<std::size_t, float>> stock_hit;
    for (std::size_t i = 0; i < editor.stock_models.size(); ++i) {
      const StockModel& s = editor.stock_models[i];
      if (auto d = ray_hits_object_box(pointer.ray->origin, pointer.ray->direction, stock_matrix(s), s.bounds_min,
                                       s.bounds_max))
        if (!stock_hit || *d < stock_hit->second) stock_hit = std::make_pair(i, *d);
    }
    const auto placed = map_editor_pick_placed(world, *pointer.ray);
    // A placed object in front of the stock model blocks the key, so that nothing hidden from view
    // is toggled.
    if (stock_hit && (!placed || placed->distance > stock_hit->second)) {
      // Copied, because toggle_hide is given the whole editor, and a reference would point into a
      // list that the editor owns.
      const StockModel stock = editor.stock_models[stock_hit->first];
      toggle_hide(editor, objects, stock, now);
    }
  }
  // Gives 1, -1 or 0, and 0 as well when both keys go down in the same frame. The differences
  // below work the same way.
  const int n = int(down(KeyCode::BracketRight)) - int(down(KeyCode::BracketLeft));
  const int plus_minus =
      int(down(KeyCode::Equal) || down(KeyCode::NumpadAdd)) - int(down(KeyCode::Minus) || down(KeyCode::NumpadSubtract));
  const bool lamp_selected = editor.selection && *editor.selection < objects.size() &&
                             layout::layout_entry_kind(objects[*editor.selection].name).kind == ObjectKind::Light;
  // A selected lamp takes the bracket keys for its range, and otherwise they size the brush.
  if (lamp_selected) {
    lamp_edit(editor, objects, plus_minus, n, down(KeyCode::KeyC), down(KeyCode::KeyV), now);
  } else if (n != 0) {
    // A step multiplies, so it feels alike at any size: from 2 it goes up to 2.5 or down to 1.6.
    // The radius stays between 0.25 and 20.
    editor.brush_radius = std::clamp(editor.brush_radius * std::pow(1.25f, static_cast<float>(n)), 0.25f, 20.0f);
    map_editor_set_status(editor, fmt::format("Brush {:.1f} m", editor.brush_radius), now);
  }
  // Figure keys: the pose (Down/Up, the wheel outside the panel, the D-pad
  // on a selected figure), the character (Right/Left) and the gun (K, back with Shift).
  if ((editor.picked && editor.picked->starts_with("@actor:")) || (!editor.picked && selected_actor)) {
    int p = int(down(KeyCode::ArrowDown)) - int(down(KeyCode::ArrowUp));
    // Over the panel the wheel turns pages in map_editor_search_input, so it is ignored here. In
    // pad mode the cursor's place does not matter.
    if (const auto* scroll = world.try_resource<eng::AccumulatedMouseScroll>(); scroll && scroll->delta.y != 0) {
      bool over_panel = false;
      for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
        const float sf = w.scale_factor > 0 ? w.scale_factor : 1.0f;
        if (const auto c = w.cursor_position(); c && !pad_mode) over_panel = c->x / sf < kPanelWidth;
        break;
      }
      if (!over_panel) p += scroll->delta.y < 0 ? 1 : -1;
    }
    // Counts only for a selected figure. With a figure picked, the same buttons have already moved
    // on through the palette above.
    if (!editor.picked && selected_actor) p += int(pad_right) - int(pad_left);
    const int c = int(down(KeyCode::ArrowRight)) - int(down(KeyCode::ArrowLeft));
    // K steps forward through the guns, and back with Shift.
    const int g = down(KeyCode::KeyK) ? (shift ? -1 : 1) : 0;
    actors::figure_step(editor, objects, p, c, g, supply::character_catalogue(), now);
  }
  const int t = int(down(KeyCode::KeyE) || pad_up) - int(down(KeyCode::KeyQ) || pad_down);
  const int h = int(down(KeyCode::PageUp)) - int(down(KeyCode::PageDown));
  // The turn, height and scale keys act on the selected object if nothing is picked, and otherwise
  // on the preview. Height has no effect on a preview, since it rests on the surface.
  if (!editor.picked && editor.selection) {
    step_selected(editor, objects, t, h, plus_minus, shift);
    // Deleting comes first and excludes the copy, which would have nothing to work on.
    if (down(KeyCode::Delete) || pad_x) delete_selected(editor, objects, now);
    else if (ctrl && down(KeyCode::KeyD)) copy_selected(editor, objects);
  } else if (editor.picked) {
    // A step is 15 degrees, or 1 degree with Shift. Both yaw and scale stay set after placing, so
    // the next object comes out the same way.
    editor.ghost_yaw += (shift ? 0.017453292f : 0.2617994f) * static_cast<float>(t);
    editor.ghost_scale = std::clamp(editor.ghost_scale * std::pow(1.1f, static_cast<float>(plus_minus)), 0.1f, 10.0f);
  }

  // Updated after the keys, so a turn, a new scale or a new pick of this frame is already in the
  // transform that a click places.
  ghost = update_ghost(world, editor, pointer.ray);
  const bool left_down = mouse && mouse->just_pressed(eng::MouseButton::left());
  const bool left_held = mouse && mouse->pressed(eng::MouseButton::left());
  // Alt makes it an eraser and Shift a brush. While either is held with the left button, the click
  // branch below is blocked, so a stroke does not also place or select.
  const bool painting = (shift || alt) && left_held && pointer.ray;
  if (painting && now >= editor.paint_next) {
    // Limits the brush to one step in 0.06 seconds, independent of the frame rate. After a step at
    // 10.00 the next comes at 10.06 or later.
    editor.paint_next = now + 0.06f;
    map_editor_paint(world, editor, objects, *pointer.ray, alt, left_down, now);
  }
  if ((left_down || pad_a) && !painting && pointer.ray) {
    if (ghost && editor.picked) {
      // Taken before the list changes, so undo returns to the state without the new object.
      map_editor_snapshot(editor, objects);
      LayoutObject o;
      o.name = placed_model_name(editor, *editor.picked);
      o.position = ghost->translation;
      o.rotation = ghost->rotation;
      // The scale comes from the editor, which is also what the ghost's transform was given.
      o.scale = editor.ghost_scale;
      // A new lamp starts with the default values, which lamp_edit then has something to change
      // in. Other objects start without extras.
      if (*editor.picked == "@light") o.extras.assign(layout::kLampDefaults.begin(), layout::kLampDefaults.end());
      append_object(editor, objects, std::move(o));
      map_editor_set_status(editor, "Placed " + map_editor_label(*editor.picked), now);
    } else {
      const auto hit = map_editor_pick_placed(world, *pointer.ray);
      // A click on nothing clears the selection.
      editor.selection = hit ? std::optional(hit->index) : std::nullopt;
      editor.press_pos = pointer.ray->cursor;
      // drag is 0 after a press on an object, 1 once it is being moved and 2 when no drag is
      // possible. A pad press only selects, so it goes straight to 2.
      editor.drag = (pad_a && !left_down) || !hit ? 2 : 0;
    }
  }
  if (mouse && mouse->just_released(eng::MouseButton::left())) editor.drag = 2;
  if (left_held && !left_down && editor.drag != 2 && editor.selection && *editor.selection < objects.size() &&
      pointer.ray) {
    // A press becomes a drag after 5 logical pixels, so an unsteady click moves nothing: 3 across
    // and 4 down is just enough. The snapshot is taken at this one moment, so the whole drag is
    // undone in one go.
    if (editor.drag == 0 && glm::length(pointer.ray->cursor - editor.press_pos) >= 5.0f) {
      map_editor_snapshot(editor, objects);
      editor.drag = 1;
    }
    if (editor.drag == 1) {
      const std::size_t sel = *editor.selection;
      // The object's own entities are left out of the ray. Otherwise it would hit the dragged
      // object itself and pull it toward the camera frame by frame.
      std::vector<eng::Entity> own;
      for (auto [e, p] : world.query<const layout::PlacedObject>())
        if (p.index == sel) own.push_back(e);
      const auto surface = map_editor_surface_point(world.resource<eng::physics::SpatialQuery>(), editor.grid_snap,
                                                    pointer.ray->origin, pointer.ray->direction, own);
      const auto model = map_editor_resolve_model(world, objects[sel].name);
      if (surface && model) {
        // Only the position is used. The object keeps its rotation, so the yaw of 0 passed here is
        // never seen, but the align setting still affects the direction in which it is lifted.
        LayoutObject& o = objects[sel];
        o.position = resting_transform(surface->first, surface->second, model->bounds.first.y, o.scale,
                                       editor.align_to_slopes, 0.0f)
                         .first;
        // Moves the entities directly, so no respawn is needed while dragging.
        for (eng::Entity e : own)
          if (auto* tf = world.get_mut<eng::Transform>(e)) tf->translation = o.position;
      }
    }
  }
}

// The status line: the panel's text when a panel exists, else nothing to draw.
void map_editor_selection(eng::World& world) {
  // Writes the status into the node that the panel left empty for it. This is done apart from the
  // panel's rebuild because the text can change with time alone.
  const auto& editor = world.resource<Editor>();
  if (!editor.open) return;
  std::optional<eng::Entity> only;
  int count = 0;
  for (auto [e, s] : world.query<const Status>()) {
    only = e;
    ++count;
  }
  // With no panel there is nowhere to write, and with two it would be unclear which one counts.
  if (count != 1) return;
  const auto& st = world.resource<stream::Streamer>();
  std::optional<std::string_view> loading;
  if (st.loading) loading = st.loading->zone;
  // Low memory is passed on only while zones are still queued, since with an empty queue nothing
  // is held up by it.
  const std::string text = status_text(editor, world.resource<layout::Layout>().objects, map_editor_now(world), loading,
                                       st.low_memory_warned && !st.queue.empty());
  // Compares before asking for write access, so an unchanged text is left untouched.
  if (auto* current = world.get<eng::Text>(*only); current && current->text == text) return;
  if (auto* t = world.get_mut<eng::Text>(*only)) t->text = text;
}

// The guides: outlines of the layout's objects, marks, the brush.
void map_editor_guides(eng::World& world) {
  // Gathers what the guides need into plain values and leaves the drawing to draw_guides, which
  // gets no access to the world.
  const auto& editor = world.resource<Editor>();
  auto* gizmos = world.try_resource_mut<eng::Gizmos>();
  if (!editor.open || !gizmos) return;
  GuideInputs in;
  in.editor = &editor;
  in.objects = world.resource<layout::Layout>().objects;
  in.now = map_editor_now(world);
  in.pad_mode = world.resource<EditorPadMode>().on;
  if (const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>()) {
    in.shift = keys->any_pressed({eng::KeyCode::ShiftLeft, eng::KeyCode::ShiftRight});
    in.alt = keys->any_pressed({eng::KeyCode::AltLeft, eng::KeyCode::AltRight});
  }
  if (editor.ghost)
    if (const auto* g = world.get<eng::GlobalTransform>(editor.ghost->second)) {
      // Uses the ghost's global transform. A ghost that does not have one yet is left out of this
      // frame's guides.
      const eng::Transform t = g->compute_transform();
      in.ghost = std::tuple{t.translation, t.rotation, t.scale};
    }
  // The ray for the surface mark is cast only when a mark may be wanted, in pad mode or with Shift
  // held.
  if (in.pad_mode || in.shift) {
    const Pointer p = pointer_of(world, in.pad_mode);
    const auto& q = world.resource<eng::physics::SpatialQuery>();
    if (p.ray)
      if (const auto s = map_editor_surface_point(q, editor.grid_snap, p.ray->origin, p.ray->direction, {}))
        in.surface = GuideSurface{s->first, s->second};
  }
  std::vector<GuidePlaced> placed;
  for (auto [e, po, g, b] : world.query<const layout::PlacedObject, const eng::GlobalTransform, const layout::ObjectBounds>()) {
    const eng::Transform t = g.compute_transform();
    placed.push_back({po.index, t.translation, t.scale, t.rotation, b.min, b.max});
  }
  in.placed = placed;
  draw_guides(in, *gizmos);
}

// Thumbnails: each frame the due requests get their model (or none), or go
// back while their zone streams; tiles show finished pictures.
enum class ThumbModel : std::uint8_t { Model, None, NotReady };
// None is final and the tile gets no model, while NotReady sends the request back to be tried
// again. Mixing the two up would either leave a tile empty for good or retry for ever.
std::pair<ThumbModel, std::optional<content::EditorModel>> thumbnail_model(eng::World& world, const std::string& name) {
  // A figure shows its character; one whose character cannot be had shows its box.
  if (const auto spec = parse_actor_name(name)) {
    bool wait = false;
    if (auto figure = actors::actor_thumbnail_model(world, *spec, map_editor_now(world), wait))
      return {ThumbModel::Model, std::move(figure)};
    // With neither a figure nor a reason to wait, the code runs on: the name begins with @, so it
    // counts as no other level's model and map_editor_resolve_model returns the marker box.
    if (wait) return {ThumbModel::NotReady, std::nullopt};
  }
  if (!model_from_other_level(world, name)) {
    auto m = map_editor_resolve_model(world, name);
    return {m ? ThumbModel::Model : ThumbModel::None, std::move(m)};
  }
  // Another level's model: never cached, never counted, and a failed zone ends it.
  auto& st = world.resource_mut<stream::Streamer>();
  // Null as long as the zone is not loaded, and then the zone is requested below.
  content::Content* zone = stream::streamer_zone_for_model(st, model_catalogue(), name, map_editor_now(world));
  if (!zone) {
    const auto pick = stream::streamer_pick_zone(st, model_catalogue(), name);
    // If no zone holds the model, or the chosen one failed to load, waiting would never end, so
    // the answer is final.
    if (!pick || st.failed.contains(*pick)) return {ThumbModel::None, std::nullopt};
    stream::streamer_request_zone(st, *pick);
    return {ThumbModel::NotReady, std::nullopt};
  }
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  std::optional<content::EditorModel> built;
  // The preview writes into all four stores. If one is missing, nothing is built and the result is
  // None.
  if (meshes && materials && images && bindposes)
    built = content::editor_model_preview(
        *zone, name, map_editor_object_kind(name),
        models::ModelAssets{*meshes, *materials, *images, *bindposes, models::asset_records_of(world)});
  return {built ? ThumbModel::Model : ThumbModel::None, std::move(built)};
}

// Takes the requests due in this frame, finds their models and passes them on to be drawn, then
// gives waiting tiles the pictures that have been finished.
void map_editor_thumbnail_models(eng::World& world) {
  if (!world.resource<Editor>().open) return;
  auto cmds = world.commands();
  const auto starts = thumbs::thumbs_schedule(cmds, world.resource_mut<thumbs::Thumbs>());
  for (const auto& [slot, name] : starts) {
    auto [kind, model] = thumbnail_model(world, name);
    // Fetched again for each request and not held across thumbnail_model, which works on the whole
    // world.
    auto& t = world.resource_mut<thumbs::Thumbs>();
    if (kind == ThumbModel::NotReady) thumbs::thumbs_requeue(t, name);
    else thumbs::map_editor_thumbnails(cmds, t, world.try_resource_mut<eng::RenderAssets>(), slot, name, model);
  }
  const auto& t = world.resource<thumbs::Thumbs>();
  // Only tiles without a picture are visited, so a finished tile is not touched again until the
  // panel is rebuilt.
  for (auto [e, thumb] : world.query<const Thumb>(eng::Without<eng::ImageNode>{}))
    if (const auto it = t.images.find(thumb.name); it != t.images.end())
      cmds.insert(e, eng::ImageNode{it->second, {1, 1, 1, 1}, std::nullopt});
}

}  // namespace

// Seconds since the start, or 0 without a clock. Brush timing, status messages and streaming take
// their time from here.
float map_editor_now(const eng::World& world) {
  const auto* t = world.try_resource<eng::Time>();
  return t ? t->elapsed_secs() : 0.0f;
}

// Gives names without a model of their own a box to pick and rest by. Spawns and figures stand on
// y 0 and are 1.8 high. The others are cubes around their origin with the lowest point at -0.2, so
// they come to rest 0.2 above the surface.
content::EditorModel map_editor_marker_model(std::string_view name) {
  content::EditorModel m;
  const auto kind = layout::layout_entry_kind(name).kind;
  if (kind == ObjectKind::Spawn) m.bounds = {glm::vec3(-0.4f, 0, -0.4f), glm::vec3(0.4f, 1.8f, 0.4f)};
  else if (kind == ObjectKind::Actor) m.bounds = {glm::vec3(-0.35f, 0, -0.35f), glm::vec3(0.35f, 1.8f, 0.35f)};
  else m.bounds = {glm::vec3(-0.2f), glm::vec3(0.2f)};
  return m;
}

// True only for a model that would have to be streamed in. A name already in the cache gives
// false, even one stored there as not to be had, so it is not streamed or counted a second time.
bool model_from_other_level(eng::World& world, std::string_view name) {
  if (name.starts_with("@")) return false;
  if (world.resource<ModelCache>().models.contains(std::string(name))) return false;
  if (const auto* content = world.try_resource<content::Content>())
    for (std::size_t z = 0; z < content->zone_count(); ++z)
      if (drelk::zone_find_asset(content->zone(z), name)) return false;
  // The catalogue's names are lower case, while the cache and the loaded zones above are asked
  // with the name as written.
  return model_catalogue().models.contains(base::to_ascii_lower(name));
}

// Finds or builds the model for a name. An empty result has two meanings: if it is in the cache it
// lasts for the match, and if not, the zone is still on its way and a later call may succeed.
std::optional<content::EditorModel> map_editor_resolve_model(eng::World& world, std::string_view name) {
  // A figure shows its character (kept with the figures' models once built);
  // its box while the character cannot be had or its zone still streams.
  if (const auto spec = parse_actor_name(name)) {
    bool wait = false;
    if (auto figure = actors::actor_thumbnail_model(world, *spec, map_editor_now(world), wait)) return figure;
    return map_editor_marker_model(name);
  }
  if (name.starts_with("@")) return map_editor_marker_model(name);
  const bool other_level = model_from_other_level(world, name);
  auto& cache = world.resource_mut<ModelCache>().models;
  // Stored failures are returned as well, so a name that could not be built is not tried again on
  // each frame.
  if (auto it = cache.find(std::string(name)); it != cache.end()) return it->second;
  std::optional<content::EditorModel> built;
  content::Content* content = world.try_resource_mut<content::Content>();
  if (other_level) {
    auto& st = world.resource_mut<stream::Streamer>();
    // Past the limit the name is stored as not to be had, so the warning comes once for each name.
    // The cache is cleared on leaving the match.
    if (st.borrowed >= kMaxBorrowed) {
      eng::log::warn_to(kLog, "map editor: {} models from other levels already: {} left out", kMaxBorrowed, name);
      cache.emplace(std::string(name), std::nullopt);
      return std::nullopt;
    }
    content = stream::streamer_zone_for_model(st, model_catalogue(), name, map_editor_now(world));
    if (!content) {
      // Nothing is stored here. The caller gets no model for now, and the name is looked up again
      // once the zone may have arrived.
      if (auto zone = stream::streamer_pick_zone(st, model_catalogue(), name)) stream::streamer_request_zone(st, *zone);
      return std::nullopt;
    }
    // Counted once for a model, as the next call finds it in the cache.
    ++st.borrowed;
  }
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  if (content && meshes && materials && images && bindposes)
    built = content::editor_model_preview(
        *content, name, map_editor_object_kind(name),
        models::ModelAssets{*meshes, *materials, *images, *bindposes, models::asset_records_of(world)});
  // Stored even if nothing was built, which makes a failure last until the cache is cleared.
  cache.emplace(std::string(name), built);
  return built;
}

// Returns false when nothing could be spawned yet, and callers then set editor.waiting so that a
// later arrival tries again. The index is the object's place in the layout's list.
bool map_editor_spawn_placed(eng::World& world, const LayoutObject& object, std::size_t index, eng::Entity root) {
  const auto kind = layout::layout_entry_kind(object.name);
  switch (kind.kind) {
    case ObjectKind::Hide:
      // A hide entry has no entity of its own. Returning false would keep the editor waiting for
      // something that never comes.
      return true;
    case ObjectKind::Actor: {
      const auto spec = parse_actor_name(object.name);
      if (!spec) return false;
      return actors::map_editor_actors_update(world, object, *spec, index, root, map_editor_now(world));
    }
    case ObjectKind::Light:
    case ObjectKind::Fx:
    case ObjectKind::Spawn:
      // These kinds need no streamed model, so they cannot be left waiting.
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
  // Asking for the state it is already in does nothing. Otherwise a second opening would reset
  // edited and lose track of changes.
  if (editor.open == open) return;
  editor.open = open;
  // Other systems read this resource and not the editor, among them the hold on the player's
  // input, so both must change together.
  world.insert_resource(combat::MapEditorOpen{open});
  auto& fly = world.resource_mut<flycam::Flycam>();
  if (open) {
    // The palette is built on the first opening of a match only. Brush, scale, pose and weapon are
    // set in the same place, so later openings keep what was last chosen.
    if (editor.palette.empty()) {
      editor.zone_models.clear();
      if (const auto* content = world.try_resource<content::Content>()) {
        const ModelCatalogue& catalogue = model_catalogue();
        editor.palette = map_editor_palette(*content, catalogue);
        // The catalogue may still be filling at this moment. If so, the panel's refresh builds the
        // palette again once it is ready.
        editor.palette_with_catalogue = model_catalogue_ready();
        std::set<std::string> names;
        content::content_model_names(*content, names);
        // Lowered, because the lookups in the panel compare lower-case names.
        for (const std::string& n : names) editor.zone_models.insert(base::to_ascii_lower(n));
      }
      editor.ghost_scale = 1.0f;
      editor.brush_radius = 2.0f;
      editor.actor_pose = "at_ease";
      editor.actor_weapon = "auto";
      if (const auto* content = world.try_resource<content::Content>()) editor.stock_models = collect_stock_models(*content);
      eng::log::info_to(kLog, "map editor: {} models to place, {} of the map's own, {} of other levels",
                        editor.palette.size(), editor.stock_models.size(), other_level_models(editor));
    }
    editor.panel_dirty = true;
    // edited covers this opening only and decides on closing whether navigation and spawn points
    // need work. unsaved is separate and reaches across openings.
    editor.edited = false;
    fly.on = fly.handed = true;
    map_editor_set_status(editor, "Map editor: pick an object, click to place. Hold right mouse to fly.", now);
    return;
  }
  // Hands the view back before the panel and the ghost are removed.
  fly.on = fly.handed = fly.flying = false;
  std::vector<eng::Entity> panels;
  for (auto [e, p] : world.query<const Panel>()) panels.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : panels) cmds.despawn(e);
  if (editor.ghost) cmds.despawn(editor.ghost->second);
  editor.ghost.reset();
  editor.picked.reset();
  // Ends a drag that was under way, so it does not go on at the next opening with the button still
  // held.
  editor.drag = 2;
  // Navigation and spawn points are brought up to date on closing and not with each edit. Without
  // changes the bots keep what they have.
  if (editor.edited) {
    raise_nav_rebuild(world);
    editor.spawn_points_dirty = true;
  }
  if (editor.unsaved) eng::log::info_to(kLog, "map editor: closed with unsaved changes (they stay for this match)");
}

// Gives a camera pose that looks at the middle of the placed figures, or nothing if there are
// none. It is placed 1.2 ahead of the given camera along f and 1.6 above the figures' mean height.
std::optional<flycam::Pose> overview_pose(glm::vec3 camera, glm::vec3 f, std::span<const LayoutObject> objects) {
  glm::vec3 sum(0);
  std::size_t figures = 0;
  for (const LayoutObject& o : objects)
    if (o.name.starts_with("@actor:")) sum += o.position, ++figures;
  if (figures == 0) return std::nullopt;
  const glm::vec3 mean = sum / static_cast<float>(figures);
  flycam::Pose pose;
  pose.position = glm::vec3(camera.x + 1.2f * f.x, mean.y + 1.6f, camera.z + 1.2f * f.z);
  // The fly camera's yaw and pitch of the direction to the figures (its forward is -z turned by yaw, then pitch).
  const glm::vec3 to = mean - pose.position;
  const float length = glm::length(to);
  // If the mean point coincides with the camera, there is no direction to turn to, and the
  // position is returned with the default angles.
  if (!(length > 1e-6f)) return pose;
  // A target straight along -z gives a yaw of 0, and one along +x gives minus a quarter turn. The
  // clamp keeps rounding from pushing the sine past 1, where asin would return NaN.
  pose.yaw = std::atan2(-to.x, -to.z);
  pose.pitch = std::asin(std::clamp(to.y / length, -1.0f, 1.0f));
  return pose;
}

namespace {
// Before the map load: the hash of the lines of the map's layout that light
// it, which a bake's stamp holds.
void hand_layout_lights_hash(eng::World& world) {
  // The key is used in normalised form for reading the layout but stored as it is. It is moved
  // only in the last statement, after its last use.
  std::string key = world::map_load_key(world);
  const std::uint64_t hash =
      layout::layout_read_lights(&world.resource<layout::SyncedLayout>(),
                                 layout::map_name_normalize(key, campaign::campaign_active(world)))
          .hash;
  world.insert_resource(world::LayoutLightsHash{std::move(key), hash});
}

// The editor's hold on the local player's input: with it open nothing reaches the match.
void map_editor_input_context(eng::World& world) {
  // Set from the shared flag on each run, so the hold ends by itself after closing or after the
  // reset on leaving a match.
  splitscreen::update_editor_hold<splitscreen::MapEditorHold>(world, combat::map_editor_open(world));
}
}  // namespace

// Registers resources, the systems at the start and end of a match, and the per-frame chain. The
// reads and writes listed beside each system state what it touches, so a system that starts to use
// another component or resource needs its list extended here.
void MapEditorPlugin::build(eng::App& app) {
  // Placing, painting and dragging find the surface under the cursor in the collision world.
  // The editor is flown: opening it hands the fly camera over.
  eng::needs<MapEditorPlugin, eng::physics::PhysicsPlugin, flycam::FlycamPlugin>(app);
  // Must be finished before the world is loaded, because the load compares this hash with the one
  // stored in a bake.
  app.add_systems(eng::OnEnter(GameState::InGame), hand_layout_lights_hash)
      .in_set(MatchStartSet::Content)
      .after(campaign::CampaignOrder::CampaignActiveMark)
      .before(world::WorldOrder::LoadWorld)
      .reads<state::SelectedMap, world::CampaignLevelRunning, layout::SyncedLayout>()
      .writes<world::LayoutLightsHash>();
  // The hold is set after the input context's writers, where it ran while
  // it wrote the context with them.
  app.add_systems(eng::Update, map_editor_input_context)
      .after(campaign::CampaignOrder::CampaignInputContext)
      .after(hq::HqOrder::HubInputContext)
      .reads<combat::MapEditorOpen>()
      .in_set(state::Step::Menus)
      .writes<splitscreen::MapEditorHold>();
  app.init_resource<Editor>();
  app.init_resource<combat::MapEditorOpen>();
  app.init_resource<EditorPadMode>();
  app.init_resource<layout::Layout>();
  // The host's layouts of an online match, empty offline (the world and the
  // online lobby put it in as well).
  app.init_resource<layout::SyncedLayout>();
  app.init_resource<ModelCache>();
  app.init_resource<stream::Streamer>();
  app.init_resource<thumbs::Thumbs>();
  app.init_resource<actors::ActorAssets>();
  app.add_message<eng::KeyboardInput>();
  app.add_message<eng::TextInput>();
  // Settings that another plugin has already put in are left as they are.
  if (!app.world().has_resource<dev::DevTools>()) app.insert_resource(dev::DevTools::from_env());
  // The map's layout is placed as the editor places it, figures with their
  // guns among it: an optional game's from its gun content, after that
  // game's loader has started; then its spawn points are applied. The two
  // keep one place, as one statement's systems do, each declaring what it
  // alone touches beside what they share.
  const std::source_location match_start_at = std::source_location::current();
  // Holds what the two match-start systems share. The source location is captured once outside, so
  // both are registered under the same place.
  const auto match_start = [&app, match_start_at](eng::SystemFn system) -> eng::SystemConfig {
    eng::SystemConfig c = app.add_systems(eng::OnEnter(GameState::InGame), eng::SystemItem(system, match_start_at));
    gunmodel::writes_gun_contents(c)
        .after(grenmark::GrenmarkOrder::StartLoaderSystem)
        .after(ostvald::OstvaldOrder::StartLoaderSystem)
        .after(sorrel::SorrelOrder::StartSystem)
        .in_set(MatchStartSet::Spawn)
        // Placed after the map's props and before the body camera's overlay.
        .after(props::PropsOrder::SpawnMapProps)
        .before(bodycam::BodycamSet::Overlay)
        .reads<::layout::SyncedLayout, world::CampaignLevelRunning>()
        .writes<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility,
                map_editor::Editor, ::layout::Layout, world::MapInfo, mesh_bounds::MeshBoxes,
                content::MaterialInfos>();
    return c;
  };
  // It spawns the layout's objects: models, lamps, their colliders and
  // figures with their guns, posed; it starts the streamer's reads of
  // figures from other maps.
  match_start(layout_load_for_map)
      .before(terrain::TerrainOrder::BuildTerrainIndex)
      .reads<character_look::ViewMode, eng::Time, gunmodel::CustomCamos>()
      .writes<character_look::Worn, content::Content, eng::Assets<eng::ExtendedMaterial>,
              eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>,
              eng::Assets<eng::StandardMaterial>, eng::ChildOf, eng::Children, eng::ExtendedMaterial3d,
              eng::Mesh3d, eng::MeshMaterial3d, eng::NoFrustumCulling, eng::PointLight, eng::SkinnedMesh,
              eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position,
              eng::physics::RigidBody, eng::physics::Rotation, gunmodel::GunContentCaches, gunmodel::GunShape,
              gunmodel::GunSurface, map_editor::actors::ActorAssets, actor_idle::Idling,
              ::layout::ObjectBounds, ::layout::PlacedObject, map_editor::stream::Streamer,
              models::AnimPlayer, models::ModelExtent, models::Skeleton>();
  // Ordered after the load, which fills the object list and sets the mark this system looks for.
  match_start(layout_apply_spawn_points).after(layout_load_for_map).reads<map_editor::stream::Streamer>();
  app.add_systems(eng::OnExit(GameState::InGame), map_editor_reset_on_exit)
      .writes<combat::MapEditorOpen>()
      .writes<map_editor::Editor, map_editor::ModelCache, map_editor::actors::ActorAssets, ::layout::Layout,
              map_editor::stream::Streamer, map_editor::thumbs::Thumbs>();
  // The per-frame chain, each system after the one before it. Beside what
  // the chain shares (its place in the frame and the state it reads and
  // writes as a whole), each system declares what it alone touches. They
  // keep one place, as one statement's systems do: the place tie-break
  // weighs the whole chain by that one place however its lines move.
  const std::source_location chain_at = std::source_location::current();
  // Registers one system of the chain and orders it after the one passed in, and only the first
  // has none before it. A system put in between needs both its own predecessor and that of the
  // next one set.
  const auto step = [&app, chain_at](eng::SystemFn system, std::optional<eng::SystemFn> after) {
    eng::SystemConfig c = app.add_systems(eng::Update, eng::SystemItem(system, chain_at));
    if (after) c.after(*after);
    c
        // An edit's navigation reset comes in the next frame, as the bots'
        // knowledge step of this frame has already run; the bots' decisions
        // and their shot report read the places it moves before it.
        .after(bots::BotSet::Knowledge)
        .after(bots::BotSet::Decide)
        .after(bots::BotsOrder::SimShotReport)
        // After the mission's screens, which build nodes and read the
        // content the editor changes, and the hub's ambient life, which
        // moves its own figures, and before the players' input, which moves
        // and turns the pawns the editor places and looks from.
        .after(campaign::MissionSet::Screens)
        .after(hq::HubSet::Ambient)
        .run_if(eng::in_state(GameState::InGame))
        .writes<combat::MapEditorOpen>()
        .writes<bots::LayoutChanged>()
        .reads<gunmodel::CustomCamos>()
        .in_set(state::Step::World)
        .reads<splitscreen::LocalPlayerCount>()
        .reads<pads::device::sony::SonyPads>()
        .reads<content::Content, eng::ButtonInput<eng::KeyCode>, eng::Gamepad, eng::State<state::GameState>,
               eng::Time, ::layout::Layout, world::CampaignLevelRunning>()
        .writes<eng::Gizmos, eng::Transform, fx::FxState, map_editor::Editor, actor_idle::Idling,
                ::layout::PlacedFx, map_editor::stream::Streamer, models::AnimPlayer, world::MapInfo,
                mesh_bounds::MeshBoxes, content::MaterialInfos>();
    return c;
  };
  // The self-test opens the editor, places from the camera's view, builds
  // the placed models' editor models, reads the panel and the guides it
  // drew, and lands the fly camera.
  step(map_editor_setup, std::nullopt)
      .reads<eng::ChildOf, eng::GlobalTransform, eng::Mesh3d, eng::Name, eng::Node, eng::Visibility,
             eng::physics::SpatialQuery, map_editor::Panel, ::layout::PlacedObject,
             ::layout::SyncedLayout, map_editor::thumbs::Thumbs>()
      .writes<content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
              eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::Children,
              flycam::Flycam, map_editor::ModelCache, ::layout::Layout>()
      .sends<eng::AppExit>();
  // Comes before the systems that handle clicks and keys, so they see the editor as open or closed
  // in the same frame.
  step(map_editor_key_gate, map_editor_setup).reads<dev::DevTools>();
  step(map_editor_button_actions, map_editor_key_gate).reads<eng::ButtonInput<eng::MouseButton>>();
  // Runs before map_editor_update, which returns while a search is being typed. The slash that
  // opens a search is therefore already counted when the editing keys are looked at.
  step(map_editor_search_input, map_editor_button_actions)
      .reads<eng::AccumulatedMouseScroll, eng::Window, eng::Messages<eng::KeyboardInput>,
             eng::Messages<eng::TextInput>>();
  step(map_editor_update, map_editor_search_input)
      .reads<eng::AccumulatedMouseMotion, eng::AccumulatedMouseScroll, eng::ButtonInput<eng::MouseButton>,
             eng::GlobalTransform, eng::PerspectiveProjection, eng::Window, eng::physics::SpatialQuery,
             map_editor::EditorPadMode>()
      .writes<::layout::Layout>();
  // Follows the update, whose preview and drags may have asked for zones.
  step(map_editor_stream, map_editor_update);
  // It takes the outcome of gun content a figure waited for (the figures'
  // assets hold the wait) and, once that or a streamed zone arrives, has the
  // placements made again, with a navigation reset outside the hub.
  eng::SystemConfig retry = step(layout_retry_on_stream, map_editor_stream);
  gunmodel::writes_gun_contents(retry).reads<hq::HubActive>().writes<map_editor::actors::ActorAssets>();
  // It spawns the placed objects: models, lamps, effects, their colliders
  // and figures with their guns (an optional game's from its gun content).
  // It (and the panel's refresh) sets the visibility of what it spawns after
  // the pad hints set theirs.
  eng::SystemConfig respawn = step(layout_respawn_placed, layout_retry_on_stream);
  gunmodel::writes_gun_contents(respawn)
      .after(hq::HqOrder::HubExposure)
      .after(gamepad::prompts::PromptsOrder::PadHintVisibility)
      .reads<character_look::ViewMode, gunmodel::CustomCamos>()
      .writes<character_look::Worn, collision::Surfaces, content::Content, eng::Assets<gunmodel::CamoMaterial>,
              eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>,
              eng::Assets<eng::StandardMaterial>, eng::ChildOf, eng::Children, eng::ExtendedMaterial3d,
              eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name,
              eng::NoFrustumCulling, eng::PointLight, eng::SkinnedMesh, eng::physics::Collider,
              eng::physics::CollisionLayers, eng::physics::PendingRebuild, eng::physics::Position,
              eng::physics::RigidBody, eng::physics::Rotation, eng::physics::SpatialQuery, gunmodel::GunContentCaches,
              gunmodel::GunShape, gunmodel::GunSurface, map_editor::ModelCache, map_editor::actors::ActorAssets,
              ::layout::ObjectBounds, ::layout::PlacedObject, models::ModelExtent,
              models::Skeleton, eng::Visibility>();
  // Follows the respawn, since that is what makes the effect components it looks for.
  step(layout_register_placed_fx, layout_respawn_placed).writes<fire::FireList>();
  step(layout_apply_spawn_points, layout_register_placed_fx);
  // It builds the panel's nodes (their tiles waiting for thumbnails).
  step(map_editor_panel_refresh, layout_apply_spawn_points)
      .after(gamepad::prompts::PromptsOrder::PadHintVisibility)
      .reads<hq::HubActive>()
      .writes<eng::BackgroundColor, eng::ChildOf, eng::Children, eng::ComputedNode, eng::GlobalZIndex, eng::ImageNode,
              eng::InheritedVisibility, eng::Node, eng::Text, eng::TextColor, eng::TextFont, eng::TextLayout,
              eng::UiTransform, eng::Visibility, eng::ZIndex, flycam::KeepUi, map_editor::Btn, map_editor::Panel,
              map_editor::Status, map_editor::Thumb, map_editor::thumbs::Thumbs>();
  // Follows the panel's rebuild, which leaves the status line empty. The other way round, a new
  // panel would show no status for a frame.
  step(map_editor_selection, map_editor_panel_refresh).reads<map_editor::Status>().writes<eng::Text>();
  step(map_editor_guides, map_editor_selection)
      .reads<eng::GlobalTransform, map_editor::EditorPadMode, ::layout::ObjectBounds,
             ::layout::PlacedObject>();
  // It builds the tiles' editor models and renders their thumbnails.
  step(map_editor_thumbnail_models, map_editor_guides)
      .reads<map_editor::Thumb>()
      .writes<content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
              eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::ImageNode,
              eng::RenderAssets, map_editor::ModelCache, map_editor::thumbs::Thumbs>();
  step(actors::actor_idle_update, map_editor_thumbnail_models);
}

}  // namespace map_editor
