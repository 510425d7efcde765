/*
 * Keeps one engine entity in step with each level record worth showing, and answers animation
 * queries from the same decoded clips. stage_sync picks the wanted records, prunes the rest, then
 * updates a record's entity, or rebuilds it when its model list differs from the one stored in
 * StageEnt. Data runs both ways: pose, visibility and animation go from the record to the entity,
 * and the poses of wanted tags come back into the record. A new entity starts hidden and is first
 * posed by a later stage_sync call, once its queued spawn has been applied.
 */
#include "game/campaign/stage.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "drelk/xanim/sample.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/combat/hitbox.hpp"
#include "game/content/content.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/units.hpp"
#include "game/models/zone_model.hpp"

namespace campaign::stage {
namespace {

namespace lvl = lsc::level;
constexpr float kInch = 0.0254f;
// Shortest length StageAnimSource::info reports: one frame at 30 fps, in seconds.
constexpr float kMinLength = 1.0f / 30.0f;

// Seconds, so 10 frames at 30 fps last 0.333. A frame rate of 0 gives 0 instead of a division by
// zero, and info() raises that to kMinLength.
float clip_length(const drelk::DecodedAnim& clip) {
  return clip.framerate > 0 ? static_cast<float>(clip.numframes) / clip.framerate : 0.0f;
}

// An engine position in the outside game's frame, in inches.
lvl::Vec3 to_level_inches(const glm::vec3& p) { return {p.x / kInch, -p.z / kInch, p.y / kInch}; }

std::array<long, 3> rounded(const lvl::Vec3& p) {
  return {std::lround(p[0]), std::lround(p[1]), std::lround(p[2])};
}

std::string optional_point(const std::optional<lvl::Vec3>& p) {
  if (!p) return "None";
  const auto r = rounded(*p);
  return fmt::format("Some([{}, {}, {}])", r[0], r[1], r[2]);
}

// The staged entity, its meshes and, for a living actor, its hit boxes.
std::optional<eng::Entity> spawn_staged(eng::World& world, const lvl::LevelEntity& rec,
                                        const std::vector<std::string>& list) {
  auto* content = world.try_resource_mut<content::Content>();
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* ibp = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  // Leaves before anything is spawned, so a failure needs no cleanup and stage_sync can try again
  // on its next call.
  if (!content || !content->zones || !meshes || !materials || !images || !ibp) return std::nullopt;
  const models::ModelAssets assets{*meshes, *materials, *images, *ibp, models::asset_records_of(world)};
  // The first entry is the record's own model without a tag. stage_model_list puts it there, so
  // the list is not empty.
  auto model = models::spawn_zone_model(*content, list.front(), assets);
  if (!model) return std::nullopt;

  eng::Commands cmds = world.commands();
  // Hidden because the transform is still the identity; shown now, the model would stand at the
  // world origin until update_staged places it.
  const eng::Entity root =
      cmds.spawn(eng::Name{fmt::format("script {} {}", rec.id, rec.model)}, eng::Transform{}, eng::Visibility::Hidden)
          .id();
  models::Skeleton skeleton;
  std::vector<eng::Entity> mesh_ents = models::spawn_skeleton(cmds, skeleton, {std::nullopt, model, root, std::nullopt, true});
  for (std::size_t i = 1; i < list.size(); ++i) {
    const auto [name, tag] = stage_split_entry(list[i]);
    auto part = models::spawn_zone_model(*content, name, assets);
    // A part that cannot be made is left out and the rest still appears. StageEnt stores the full
    // list all the same, so the part is not tried again until the entity is rebuilt.
    if (!part) continue;
    // An entry without a tag, or with one the staged skeleton lacks, hangs from the root.
    eng::Entity parent = root;
    if (tag)
      if (auto bone = models::skeleton_bone_entity(skeleton, base::to_ascii_lower(*tag))) parent = *bone;
    // The attachment's own bones hang under the parent; they are not part of the staged skeleton.
    models::Skeleton part_bones;
    for (eng::Entity m : models::spawn_skeleton(cmds, part_bones, {std::nullopt, part, parent, std::nullopt, true}))
      mesh_ents.push_back(m);
  }
  if (is_character_model(list.front())) character_look::charlook_mark_entities(world, cmds, mesh_ents);
  // The skeleton is moved away here, so this has to follow the loop above, which looks up bones in
  // it.
  cmds.insert(root, StageEnt{list, rec.id}, std::move(skeleton), models::AnimPlayer{});
  if (rec.kind == lvl::EntityKind::Actor && rec.alive)
    for (const StageHitboxShape& s : stage_hitbox_shapes()) {
      // The table holds full box lengths while the box shape gets half of each: 20 inches is 0.508
      // m, passed as 0.254. A sphere uses size.x alone, as its radius.
      const eng::physics::Shape shape =
          s.sphere ? eng::physics::Shape::sphere(s.size.x) : eng::physics::Shape::box(s.size * 0.5f);
      // Parented to the root and not to a bone, so the boxes follow the actor's position and
      // angles but not its animation.
      cmds.spawn(StageHitbox{root}, combat::Hitbox{root, static_cast<combat::HitLocation>(s.location)},
                 eng::physics::Collider{shape}, eng::physics::CollisionLayers{combat::kHitboxLayer, 0},
                 eng::Transform::from_xyz(0.0f, s.height, 0.0f), eng::ChildOf{root});
    }
  return root;
}

// The record's pose, animation slots and wanted tags on its staged entity.
void update_staged(eng::World& world, lvl::LevelEntity& rec, eng::Entity e, AnimClipCache& cache, double t,
                   double dt) {
  if (auto* tf = world.get_mut<eng::Transform>(e)) {
    tf->translation = models::game_pos_to_engine(rec.origin[0], rec.origin[1], rec.origin[2]);
    tf->rotation = models::angles_to_quat(rec.angles[0], rec.angles[1], rec.angles[2]);
  }
  const eng::Visibility vis = rec.hidden ? eng::Visibility::Hidden : eng::Visibility::Inherited;
  // Inserted only when the value changes, which spares a queued command per entity per frame.
  if (const auto* v = world.get<eng::Visibility>(e); !v || *v != vis) world.commands().insert(e, vis);

  if (auto* player = world.get_mut<models::AnimPlayer>(e)) {
    // Without a first-slot animation, or when its clip is not found, the player keeps the clip it
    // already had.
    if (rec.anim)
      if (models::Clip clip = anim_clip_cached(cache, rec.anim->name)) {
        // The animator takes seconds, so the played fraction is scaled by the length: 0.5 of a
        // 10-frame clip at 30 fps is 0.167.
        const float at = lvl::anim_play_fraction(*rec.anim, t) * clip_length(*clip);
        models::animator_set_clip(*player, clip, at);
      }
    // Stays empty when there is no second animation, its clip is missing or the environment switch
    // is set; the else branch below then clears last frame's overlay.
    models::Clip overlay;
    if (rec.anim2 && !base::env_present("TARNWICK_STAGE_NO_OVERLAY")) overlay = anim_clip_cached(cache, rec.anim2->name);
    if (overlay) {
      player->overlay = overlay;
      // Unlike the first slot, the overlay is given the fraction itself and not seconds.
      player->overlay_phase = lvl::anim_play_fraction(*rec.anim2, t);
      player->overlay_weight = 1.0f;
    } else {
      player->overlay.reset();
      player->overlay_weight = 0.0f;
    }
  }

  // Root and bones are both read from GlobalTransform, which does not yet include the Transform
  // written above. Mixing the two would shift the tags by this frame's movement.
  const auto* global = world.get<eng::GlobalTransform>(e);
  const auto* skeleton = world.get<models::Skeleton>(e);
  const auto bone_global = [&](const std::string& name) -> const eng::GlobalTransform* {
    if (!skeleton) return nullptr;
    const auto bone = models::skeleton_bone_entity(*skeleton, name);
    return bone ? world.get<eng::GlobalTransform>(*bone) : nullptr;
  };

  // The text is a case-sensitive part of the model name. An empty one is ruled out because find
  // would match it in every model.
  if (const auto trace = base::env_text("TARNWICK_STAGE_TRACE");
      trace && !trace->empty() && rec.model.find(*trace) != std::string::npos && stage_trace_due(t, dt)) {
    std::vector<std::string> tags;
    for (const std::string& name : rec.wanted_tags) {
      const auto* g = bone_global(name);
      tags.push_back(fmt::format("(\"{}\", {})", name,
                                 optional_point(g ? std::optional(to_level_inches(g->translation())) : std::nullopt)));
    }
    const auto o = rounded(rec.origin);
    // The record's origin and the drawn position are printed in the same inches and axes, so they
    // can be compared directly.
    eng::log::info("stage: {} level [{}, {}, {}] drawn {} joints [{}]", rec.model, o[0], o[1], o[2],
                   optional_point(global ? std::optional(to_level_inches(global->translation())) : std::nullopt),
                   fmt::join(tags, ", "));
  }

  // Without a root pose nothing can be made relative to it, and the tag poses already in the
  // record stay as they were.
  if (!global) return;
  // Taking the root's transform out leaves tag poses relative to the entity's own origin and
  // angles.
  const glm::mat4 inv = glm::affineInverse(global->matrix);
  const glm::quat root_rot = global->rotation();
  for (const std::string& name : rec.wanted_tags) {
    const auto* g = bone_global(name);
    if (!g) continue;
    const glm::vec3 local = glm::vec3(inv * glm::vec4(g->translation(), 1.0f));
    const glm::quat rel = glm::inverse(root_rot) * g->rotation();
    // The bone's axes in the outside game's frame: forward is engine x, left is -z, up is y.
    const glm::vec3 fwd = rel * glm::vec3(1, 0, 0), left = rel * glm::vec3(0, 0, -1), up = rel * glm::vec3(0, 1, 0);
    // The same axis swap as to_level_inches, without the scale because these are unit directions.
    const glm::vec3 f{fwd.x, -fwd.z, fwd.y}, l{left.x, -left.z, left.y}, u{up.x, -up.z, up.y};
    constexpr float kRadToDeg = 57.29578f;
    // Rounding can push the sine just past 1, where asin returns NaN, hence the clamp. A bone
    // pointing straight down has f.z = -1 and gets pitch +90.
    const float pitch = -std::asin(std::clamp(f.z, -1.0f, 1.0f)) * kRadToDeg;
    const float yaw = std::atan2(f.y, f.x) * kRadToDeg;
    // The left axis tilts out of the horizontal as the bone rolls; a level bone has l.z = 0 and
    // u.z = 1, so roll 0.
    const float roll = std::atan2(l.z, u.z) * kRadToDeg;
    rec.tags[name] = lvl::TagPose{to_level_inches(local), {pitch, yaw, roll}};
  }
}

}  // namespace

std::shared_ptr<AnimClipCache> anim_clip_cache_from_zones(std::span<const drelk::Zone> zones, const drelk::Zone* first) {
  auto cache = std::make_shared<AnimClipCache>();
  if (first) models::anim_index_add_zone(cache->index, *first);
  for (const drelk::Zone& z : zones) models::anim_index_add_zone(cache->index, z);
  return cache;
}

// A lookup can add to the index, so the cache is taken as mutable. The const methods of
// StageAnimSource reach it through their shared pointer and may change it too.
models::Clip anim_clip_cached(AnimClipCache& cache, std::string_view name) {
  return models::anim_index_lookup(cache.index, name);
}

std::optional<lvl::AnimInfo> StageAnimSource::info(std::string_view name) const {
  const models::Clip clip = anim_clip_cached(*cache_, name);
  if (!clip) return std::nullopt;
  lvl::AnimInfo out;
  // One frame at 60 fps would be 0.017 s and is raised to 0.033.
  out.length = clip->framerate > 0 ? std::max(clip_length(*clip), kMinLength) : kMinLength;
  for (const drelk::AnimNotify& n : clip->notifies) out.notetracks.push_back({n.name, n.time});
  out.looping = clip->looping;
  out.delta = clip->delta;
  // Also true for a clip with no bones at all.
  out.no_root = std::none_of(clip->bones.begin(), clip->bones.end(),
                             [](const drelk::AnimBoneTracks& b) { return base::iequals(b.name, "j_mainroot"); });
  return out;
}

lvl::RootMotion StageAnimSource::root_motion(std::string_view name, float fraction) const {
  const models::Clip clip = anim_clip_cached(*cache_, name);
  if (!clip) return {};
  // A NaN would pass straight through clamp, so any fraction that is not finite counts as 0, even
  // positive infinity.
  const float u = std::clamp(std::isfinite(fraction) ? fraction : 0.0f, 0.0f, 1.0f);
  lvl::RootMotion out;
  // A clip without delta translation keeps the zero translation but still has its yaw sampled.
  if (clip->delta_trans) {
    const drelk::AnimVec3 d = drelk::xanim_delta_trans_at(*clip, u);
    out.translation = {d[0], d[1], d[2]};
  }
  out.yaw = drelk::xanim_delta_yaw_at(*clip, u) * 57.29578f;
  return out;
}

bool is_character_model(std::string_view name) {
  while (!name.empty() && name.front() == ',') name.remove_prefix(1);
  // Matching is by prefix after the leading commas are gone and case is folded, so ",,Head_x"
  // counts as a head.
  const std::string n = base::to_ascii_lower(name);
  if (n.size() >= 4 && (n.starts_with("body") || n.starts_with("head"))) return true;
  return n.starts_with("character") || n.starts_with("viewhands") || n.starts_with("viewmodel_hands");
}

bool stage_script_model_wanted(const lvl::LevelEntity& e) {
  if (const auto name = lvl::level_spawn_key_value(e, "targetname"); name && !name->empty()) return true;
  return e.model.size() >= 4 && base::to_ascii_lower(e.model).ends_with("_obj");
}

bool stage_wants_entity(const lvl::LevelEntity& e) {
  // The empty test comes first because front() on an empty string is undefined. These names are
  // ruled out for every kind, vehicles and actors included.
  if (e.model.empty() || e.model.front() == '*' || e.model == "tag_origin" || e.model == "fx") return false;
  switch (e.kind) {
    case lvl::EntityKind::Actor:
    case lvl::EntityKind::Scripted:
    case lvl::EntityKind::Vehicle: return true;
    case lvl::EntityKind::Spawner:
    case lvl::EntityKind::Player: return false;
    case lvl::EntityKind::MapEntity:
      return e.classname == "misc_turret" || e.classname.starts_with("weapon_") ||
             (e.classname == "script_model" && stage_script_model_wanted(e));
  }
  return false;
}

// Order matters: stage_sync compares this list with the stored one entry by entry, so a swapped
// gun or reordered attachments rebuild the entity.
std::vector<std::string> stage_model_list(const lvl::LevelEntity& e, const std::string* weapon_model) {
  std::vector<std::string> out{e.model};
  for (const auto& [model, tag] : e.attachments) out.push_back(fmt::format("{}@{}", model, tag));
  if (weapon_model) out.push_back(*weapon_model + "@tag_weapon_right");
  return out;
}

// Both views point into the caller's text, which must outlive them. "a@" gives a tag that is
// present but empty, unlike "a", which has none.
std::pair<std::string_view, std::optional<std::string_view>> stage_split_entry(std::string_view entry) {
  const std::size_t at = entry.find('@');
  if (at == std::string_view::npos) return {entry, std::nullopt};
  return {entry.substr(0, at), entry.substr(at + 1)};
}

std::span<const StageHitboxShape> stage_hitbox_shapes() {
  // Sizes and heights are written in inches, with y up. The boxes stack without gaps: location 4
  // covers 0 to 30, location 3 covers 30 to 40 and location 2 covers 40 to 56. The sphere spans
  // 58.5 to 69.5. Static storage keeps the returned span valid.
  static constexpr StageHitboxShape kShapes[] = {
      {0, true, {5.5f * kInch, 0, 0}, 64 * kInch},
      {2, false, {20 * kInch, 16 * kInch, 14 * kInch}, 48 * kInch},
      {3, false, {18 * kInch, 10 * kInch, 13 * kInch}, 35 * kInch},
      {4, false, {16 * kInch, 30 * kInch, 12 * kInch}, 15 * kInch},
  };
  return kShapes;
}

void stage_prune(StageMap& map, const std::unordered_set<std::uint64_t>& keep, eng::Commands& commands) {
  for (auto it = map.begin(); it != map.end();) {
    if (keep.contains(it->first)) {
      ++it;
      continue;
    }
    commands.despawn(it->second);
    // erase invalidates the iterator and returns the next one. The entry goes at once, although
    // the despawn is only queued.
    it = map.erase(it);
  }
}

// floor(2t) counts the half seconds passed. For t = 0.505 and dt = 0.02 it goes from 0 to 1, so
// the trace is due; a dt of 0 is never due.
bool stage_trace_due(double t, double dt) { return std::floor(2.0 * t) != std::floor(2.0 * (t - dt)); }

void stage_sync(eng::World& world, lvl::LevelState& level, StageMap& map, AnimClipCache& cache,
                const std::unordered_map<std::uint64_t, std::string>& weapon_models, double t, double dt) {
  std::unordered_set<std::uint64_t> keep;
  for (const lvl::LevelEntity& rec : level.entities)
    if (stage_wants_entity(rec)) keep.insert(rec.id);
  {
    eng::Commands cmds = world.commands();
    stage_prune(map, keep, cmds);
  }
  for (lvl::LevelEntity& rec : level.entities) {
    if (!keep.contains(rec.id)) continue;
    const auto weapon = weapon_models.find(rec.id);
    std::vector<std::string> list = stage_model_list(rec, weapon == weapon_models.end() ? nullptr : &weapon->second);
    const auto found = map.find(rec.id);
    // The map may name an entity that was despawned elsewhere; such an entry falls through and is
    // rebuilt.
    if (found != map.end() && world.is_alive(found->second)) {
      const auto* staged = world.get<StageEnt>(found->second);
      if (staged && staged->models == list) {
        update_staged(world, rec, found->second, cache, t, dt);
        continue;
      }
    }
    // A changed model list replaces the whole entity instead of patching its parts. The entry is
    // erased before spawning so that a failed spawn leaves no stale handle behind.
    if (found != map.end()) {
      if (world.is_alive(found->second)) world.commands().despawn(found->second);
      map.erase(found);
    }
    // On failure the map holds no entry, so the next call tries this record again.
    if (auto e = spawn_staged(world, rec, list)) map[rec.id] = *e;
  }
}

}  // namespace campaign::stage
