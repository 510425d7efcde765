#pragma once
// Staged scenes: the level scripts' own entities shown as models in the game
// world (with their attachments, the gun they hold, a skeleton and their two
// animation slots), kept in step with their level records every frame, with
// hit boxes on living actors; the live poses of the tags the scripts asked
// about are written back into the records. The same clip cache answers the
// level's animation queries (length, notetracks, root motion).
#include <cstdint>
#include <span>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/models/anim_clip.hpp"
#include "lsc/level/level.hpp"

namespace campaign::stage {

// On each staged entity: its model list and the level id it shows.
struct StageEnt {
  std::vector<std::string> models;
  std::uint64_t id = 0;
};
// On each hit box of a staged actor.
struct StageHitbox {
  eng::Entity owner;
};

// Level id -> staged engine entity.
using StageMap = std::unordered_map<std::uint64_t, eng::Entity>;

// The level's animation clips, decoded once per lower-cased name (misses
// remembered too); shared by the stage and the level's animation source.
struct AnimClipCache {
  models::AnimIndex index;
};
// Every animation asset of `first` (when given) and then of the zones (a
// later zone's asset of a name wins).
std::shared_ptr<AnimClipCache> anim_clip_cache_from_zones(std::span<const drelk::Zone> zones,
                                                          const drelk::Zone* first = nullptr);
models::Clip anim_clip_cached(AnimClipCache& cache, std::string_view name);

// The level's animation sampler over a clip cache.
class StageAnimSource : public lsc::level::AnimSource {
 public:
  explicit StageAnimSource(std::shared_ptr<AnimClipCache> cache) : cache_(std::move(cache)) {}
  std::optional<lsc::level::AnimInfo> info(std::string_view name) const override;
  lsc::level::RootMotion root_motion(std::string_view name, float fraction) const override;

 private:
  std::shared_ptr<AnimClipCache> cache_;
};

// Names of bodies, heads, characters and view hands.
bool is_character_model(std::string_view name);
bool stage_script_model_wanted(const lsc::level::LevelEntity& e);
bool stage_wants_entity(const lsc::level::LevelEntity& e);
// The record's model, its attachments as "model@tag", then the held gun's
// model at the right hand.
std::vector<std::string> stage_model_list(const lsc::level::LevelEntity& e, const std::string* weapon_model);
// An entry split at its first "@" into (model, tag); no "@": no tag.
std::pair<std::string_view, std::optional<std::string_view>> stage_split_entry(std::string_view entry);

// Hit boxes of a staged actor: location, sphere radius or full box lengths
// (metres, engine axes) and the centre's height above the origin (metres).
struct StageHitboxShape {
  std::uint8_t location = 0;
  bool sphere = false;
  glm::vec3 size{0};
  float height = 0;
};
std::span<const StageHitboxShape> stage_hitbox_shapes();

// Despawns (with their children) the staged entities whose ids are not kept.
void stage_prune(StageMap& map, const std::unordered_set<std::uint64_t>& keep, eng::Commands& commands);

// One frame of the stage: the level's records, the stage map, the clip
// cache, the weapon models held (level id -> model name), the level clock and
// the frame's length on it.
void stage_sync(eng::World& world, lsc::level::LevelState& level, StageMap& map, AnimClipCache& cache,
                const std::unordered_map<std::uint64_t, std::string>& weapon_models, double t, double dt);

// Whether the stage's trace line is due at level time t: the clock crossed a
// multiple of half a second within the frame that ended at t, dt long (a
// slow frame crosses it as surely as a fast one).
bool stage_trace_due(double t, double dt);

}  // namespace campaign::stage
