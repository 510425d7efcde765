/*
 * Turns an actor record of the layout into a standing figure, or into a palette picture of its
 * character. Models and clips are looked for in the map's own zones first, then in the one zone
 * the streamer has loaded; what was built is kept in ActorAssets and reused. While a zone or gun
 * content is still loading, placing returns false and has spawned nothing, so the caller can
 * simply try again. Weapons waited for are noted in gun_waits, which actors_gun_content_arrived
 * polls to say when a new try is worthwhile. Once placed, a figure is driven each frame through
 * its Idling and AnimPlayer.
 */
#include "game/map_editor/figures.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "base/ascii.hpp"
#include "drelk/xanim/sample.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/map_editor/actors.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/map_editor/stream.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/state/match_random.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace map_editor::actors {
namespace {

constexpr const char* kLog = "tarnwick::map_editor";
constexpr std::uint32_t kPickLayer = collision::bits(collision::Layer::World);

// Asks the zones in order and stops at the first that has the name. Callers check that the content
// has zones before they ask.
bool zone_holds(const content::Content& c, std::string_view name) {
  for (std::size_t z = 0; z < c.zone_count(); ++z)
    if (drelk::zone_find_asset(c.zone(z), name)) return true;
  return false;
}

// The character's models: from the map's zones when they hold all of them,
// else from the streamer's zone once it is the character's. None with
// `wait` set while that zone is asked for; none without it when the zone
// cannot be had.
std::optional<std::vector<std::shared_ptr<const models::ZoneModel>>> character_models(
    eng::World& world, const wardrobe::CharacterDef& row, float now, bool& wait) {
  // ActorAssets has to exist by now; both public callers create it when it is missing.
  auto& assets = world.resource_mut<ActorAssets>();
  const std::string key(row.key);
  // Answered before any zone is looked at, so a character once built stays available after the
  // streamer has moved on to another zone.
  if (auto it = assets.characters.find(key); it != assets.characters.end()) return it->second;
  content::Content* from = world.try_resource_mut<content::Content>();
  bool all = from && from->zones;
  // The && stops at a false `all`, so `from` is not dereferenced when there is no content. One
  // missing model sends the whole character to the streamer's zone, which keeps its models from
  // one source.
  for (std::string_view name : row.models()) all = all && zone_holds(*from, name);
  if (!all) {
    auto* st = world.try_resource_mut<stream::Streamer>();
    if (!st || st->failed.contains(std::string(row.zone))) return std::nullopt;
    // The streamer has a single loaded zone, so holding a different one counts as not loaded.
    // Setting `wait` is what tells the caller to come back instead of falling back to a box.
    if (!st->loaded || st->loaded->name != row.zone || !st->loaded->content) {
      stream::streamer_request_zone(*st, row.zone);
      wait = true;
      return std::nullopt;
    }
    st->loaded->last_use = now;
    from = st->loaded->content.get();
  }
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // Ends with `wait` unset, so the placing code treats a missing asset store like a zone that
  // cannot be had.
  if (!from || !meshes || !materials || !images || !bindposes) return std::nullopt;
  std::vector<std::shared_ptr<const models::ZoneModel>> built;
  for (std::string_view name : row.models())
    if (auto m = models::spawn_zone_model(*from, name,
                                          {*meshes, *materials, *images, *bindposes, models::asset_records_of(world)}))
      built.push_back(m);
  // A model that cannot be built is left out and the rest still make the character. An empty
  // result is not stored, so the next call tries again.
  if (built.empty()) return std::nullopt;
  world.resource_mut<ActorAssets>().characters[key] = built;
  return built;
}

// The pose's clips: from the map's zones, else with the pose's zone from
// the streamer. None while that zone is asked for; a zone that cannot be had
// leaves the clips the map's zones hold.
std::optional<std::vector<models::Clip>> pose_animations(eng::World& world, const PoseRow& row, float now) {
  auto& assets = world.resource_mut<ActorAssets>();
  const std::string key(row.key);
  if (auto it = assets.animations.find(key); it != assets.animations.end()) return it->second;
  const auto names = pose_clips(row);
  content::Content* map = world.try_resource_mut<content::Content>();
  std::vector<models::Clip> clips;
  if (map && map->zones)
    for (std::string_view n : names)
      if (zone_holds(*map, n))
        if (auto c = models::load_anim_clip(*map, n)) clips.push_back(c);
  // Fewer clips than names means the map lacks some of them. Without a streamer, or with the zone
  // marked failed, the code below is passed over and the map's clips are kept.
  if (clips.size() < names.size()) {
    auto* st = world.try_resource_mut<stream::Streamer>();
    if (st && !st->failed.contains(std::string(row.zone))) {
      if (!st->loaded || st->loaded->name != row.zone || !st->loaded->content) {
        stream::streamer_request_zone(*st, row.zone);
        return std::nullopt;
      }
      st->loaded->last_use = now;
      // Starts over instead of appending what was missing, to keep the row's order. With names A,
      // B, C and a map holding A and C, appending would give A, C, B; the rebuild gives A, B, C.
      // The first clip is the one a figure starts with.
      clips.clear();
      for (std::string_view n : names) {
        content::Content* from = map && map->zones && zone_holds(*map, n) ? map : st->loaded->content.get();
        if (auto c = models::load_anim_clip(*from, n)) clips.push_back(c);
      }
    }
  }
  // An empty list is stored as well, so the warning comes once per pose until the tables are
  // reset, and figures in that pose stand still.
  if (clips.empty()) eng::log::warn_to(kLog, "map editor: no animations for {} in {}", row.key, row.zone);
  world.resource_mut<ActorAssets>().animations[key] = clips;
  return clips;
}

// The figure as its box, for a character whose models cannot be had.
void spawn_box(eng::World& world, const layout::LayoutObject& o, const ActorSpec& spec, std::size_t index,
               eng::Entity root) {
  // The box gets no Idling or AnimPlayer, so actor_idle_update passes it by. PlacedObject still
  // ties it to its layout index.
  eng::Transform tf;
  tf.translation = o.position;
  tf.rotation = o.rotation;
  world.commands().spawn(eng::Name{"placed actor " + spec.character}, tf, layout::PlacedObject{index},
                         layout::ObjectBounds{map_editor_marker_model(o.name).bounds.first,
                                              map_editor_marker_model(o.name).bounds.second},
                         eng::Visibility::Inherited, eng::ChildOf{root});
}

}  // namespace

std::optional<content::EditorModel> actor_thumbnail_model(eng::World& world, const ActorSpec& spec, float now,
                                                          bool& wait) {
  const wardrobe::CharacterDef* row = wardrobe::find_character_by_key(spec.character);
  // An unknown character leaves `wait` as it was, so the caller must set it to false beforehand.
  if (!row) return std::nullopt;
  if (!world.try_resource<ActorAssets>()) world.init_resource<ActorAssets>();
  const auto built = character_models(world, *row, now, wait);
  if (!built) return std::nullopt;
  content::EditorModel out;
  bool first = true;
  for (const auto& model : *built) {
    out.parts.insert(out.parts.end(), model->parts.begin(), model->parts.end());
    // The first model sets the box and later ones widen it; merging with the initial bounds could
    // pull in a point no model has. A body from 0 to 1.5 m and a head from 1.4 to 1.8 m give 0 to
    // 1.8 m.
    out.bounds.first = first ? model->bounds_min : glm::min(out.bounds.first, model->bounds_min);
    out.bounds.second = first ? model->bounds_max : glm::max(out.bounds.second, model->bounds_max);
    first = false;
  }
  if (out.parts.empty()) return std::nullopt;
  return out;
}

// Every return of false comes before the first spawn, so a figure tried again leaves no half-built
// entities behind. Keep new waits above the spawning part.
bool map_editor_actors_update(eng::World& world, const layout::LayoutObject& o, const ActorSpec& spec,
                              std::size_t index, eng::Entity root, float now) {
  const wardrobe::CharacterDef* row = wardrobe::find_character_by_key(spec.character);
  // An unknown character gives false on every call, not only while something loads.
  if (!row) return false;
  if (!world.try_resource<ActorAssets>()) world.init_resource<ActorAssets>();
  bool wait = false;
  auto models_built = character_models(world, *row, now, wait);
  if (!models_built) {
    if (wait) return false;
    // The character's zone cannot be had: the figure stands as its box.
    spawn_box(world, o, spec, index, root);
    return true;
  }
  const PoseRow& pose = actor_anim_table[pose_row(spec.animation)];
  auto clips = pose_animations(world, pose, now);
  if (!clips) return false;
  // An optional game's gun comes from that game's gun content, as the view
  // model's does: the figure waits while it loads; without it (not
  // installed, failed) the base game's content is looked in.
  const auto gun = actor_weapon_spec(spec, supply::character_catalogue());
  content::Content* base = world.try_resource_mut<content::Content>();
  content::Content* gun_content = nullptr;
  if (gun) {
    const std::string weapon(gunmodel::split_weapon_spec(*gun).weapon);
    gun_content = gunmodel::gun_content_for(world, weapon, base);
    if (!gun_content && gunmodel::gun_content_loading(world, weapon)) {
      // Noted only while the content is really loading. Without this entry
      // actors_gun_content_arrived would have nothing to report and the figure would not be tried
      // again.
      world.resource_mut<ActorAssets>().gun_waits.insert(weapon);
      return false;
    }
    if (!gun_content) gun_content = base;
  }

  auto cmds = world.commands();
  eng::Transform tf;
  tf.translation = o.position;
  tf.rotation = o.rotation;
  tf.scale = glm::vec3(o.scale);
  const eng::Entity figure =
      cmds.spawn(eng::Name{"placed actor " + spec.character}, layout::PlacedObject{index},
                 layout::ObjectBounds{{-0.35f, 0.0f, -0.35f}, {0.35f, 1.8f, 0.35f}}, tf, eng::Visibility::Inherited,
                 eng::ChildOf{root})
          .id();
  // The collider gets its pose and size in world terms, so the scale is multiplied in by hand. The
  // centre is raised by half the height to put the feet at the origin: at scale 1.5 it sits at
  // 1.35 m and the box reaches from 0 to 2.7 m.
  std::vector<std::pair<eng::physics::Pose, eng::physics::Shape>> box = {
      {eng::physics::Pose{glm::vec3(0, 0.9f * o.scale, 0), glm::quat(1, 0, 0, 0)},
       eng::physics::Shape::box(glm::vec3(0.35f, 0.9f, 0.35f) * o.scale)}};
  if (auto shape = eng::physics::Shape::compound(box))
    cmds.entity(figure).insert(eng::physics::Collider{*std::move(shape)}, eng::physics::RigidBody{},
                               eng::physics::CollisionLayers{kPickLayer, 0}, eng::physics::Position{o.position},
                               eng::physics::Rotation{o.rotation});

  // All the character's models join this one skeleton, and the gun joins it below, so a single
  // player can pose them together.
  models::Skeleton skeleton;
  for (const auto& model : *models_built) {
    models::SkeletonSpawnRequest req;
    req.model = model;
    req.parent = figure;
    const std::vector<eng::Entity> meshes = models::spawn_skeleton(cmds, skeleton, req);
    // Only models whose name the pick accepts get the soldiers' look on their meshes.
    if (actor_idle::actor_idle_anim_pick(model->name)) character_look::charlook_mark_entities(world, cmds, meshes);
  }
  if (gun) {
    auto* caches = world.try_resource_mut<gunmodel::GunContentCaches>();
    auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
    auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
    auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
    auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    auto* camos = world.try_resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
    // If any store or the gun content is missing, the figure is still finished, without a gun.
    if (gun_content && gun_content->zones && caches && meshes && materials && images && bindposes && camos) {
      // Looked up after the character's models have been spawned, since the bone comes from them.
      // Without that bone the gun hangs on the figure itself.
      const auto hand = models::skeleton_bone_entity(skeleton, "tag_weapon_right");
      gunmodel::build_gun_model(cmds, *gun_content, *caches,
                                {*meshes, *materials, *images, *bindposes, *camos, gunmodel::custom_camos_of(world),
                                 models::asset_records_of(world)},
                                gunmodel::GunAttach{std::nullopt, hand.value_or(figure), hand}, skeleton, *gun,
                                gunmodel::GunCamo{0}, "worldModel", gunmodel::installed_catalogs());
    }
  }
  models::AnimPlayer player;
  // Must run before the next statement, which moves the clips away. The start time depends on the
  // index so that neighbours do not move in step: figure 1 starts 1.37 s in, wrapped at the clip's
  // length.
  if (!clips->empty()) models::animator_set_clip(player, (*clips)[0], actor_idle::first_clip_time(index, *clips));
  actor_idle::Idling idling = actor_idle::idling_for(std::move(*clips), pose.kind, o.position, o.rotation, now);
  cmds.entity(figure).insert(std::move(skeleton), std::move(player), std::move(idling));
  return true;
}

// Forgets the weapons waited for too; a figure still waiting is noted again when it is next tried.
void actor_assets_reset(ActorAssets& assets) { assets = ActorAssets{}; }

bool actors_gun_content_arrived(eng::World& world) {
  auto* assets = world.try_resource_mut<ActorAssets>();
  if (!assets || assets->gun_waits.empty()) return false;
  // The lookup takes a finished loader's outcome; until then it still runs.
  std::vector<std::string> waits(assets->gun_waits.begin(), assets->gun_waits.end());
  bool arrived = false;
  // Walks a copy because entries are erased from the set inside the loop. A loader that failed
  // counts as arrived, so its figure gets the fallback. Each weapon is reported once, since its
  // entry is then gone.
  for (const std::string& weapon : waits)
    if (gunmodel::gun_content_for(world, weapon, nullptr) || !gunmodel::gun_content_loading(world, weapon)) {
      world.resource_mut<ActorAssets>().gun_waits.erase(weapon);
      arrived = true;
    }
  return arrived;
}

void actor_idle_update(eng::World& world) {
  const auto* time = world.try_resource<eng::Time>();
  if (!time) return;
  const float dt = time->delta_secs(), now = time->elapsed_secs();
  // The editor is no match: its figures idle differently from run to run.
  constexpr std::uint64_t kFigureSalt = 0x6669677572657365ull;
  // Drawn from the cosmetic random state, apart from anything a match depends on.
  const actor_idle::IdleRandom rng = actor_idle::idle_random(world.local<state::CosmeticRandom>().at(nullptr, kFigureSalt));
  for (auto [e, s, tf, player] : world.query<eng::Mut<actor_idle::Idling>, eng::Mut<eng::Transform>, eng::Mut<models::AnimPlayer>>())
    if (auto change = actor_idle::idle_tick(s, tf, static_cast<bool>(player.clip), dt, now, rng))
      models::animator_play(player, s.clips[change->clip], change->fade);
}

}  // namespace map_editor::actors
