#pragma once
// Actor figures as placed objects: the character's models on one skeleton
// (with the soldiers' look on its body parts), the gun in its right hand, a
// pick box that only queries find, and an animator that changes idles and
// walks a patrol beat. Built models and loaded clips are kept per character
// and per pose for the editor's session.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/content/editor_models.hpp"
#include "game/map_editor/layout.hpp"
#include "game/map_editor/palette.hpp"
#include "game/models/anim_clip.hpp"
#include "game/models/zone_model.hpp"

namespace map_editor::actors {

struct ActorAssets {
  // catalogue key -> the character's built models, in catalogue order
  std::unordered_map<std::string, std::vector<std::shared_ptr<const models::ZoneModel>>> characters;
  // pose key -> its loaded clips, in row order (possibly empty)
  std::unordered_map<std::string, std::vector<models::Clip>> animations;
  // model records, emptied with the rest at the editor's reset
  std::unordered_map<std::string, std::shared_ptr<const models::ZoneModel>> records;
};

struct Idling {
  std::vector<models::Clip> clips;
  glm::vec3 home{0}, far_end{0};  // metres; the two ends of a patrol beat
  std::uint8_t leg = 2;           // 0 walking home, 1 walking to the far end, 2 idling
  float speed = 0;                // metres a second
  std::size_t current = 0;
  float next_at = 0;              // elapsed seconds
  std::uint8_t kind = 0;
};

// True for a model that wears the soldiers' look: after leading commas,
// "body", "head", "character", "viewhands" or "viewmodel_hands" in any case.
bool actor_idle_anim_pick(std::string_view model_name);

// Frames over frame rate, 0 without a positive frame rate.
float clip_length(const drelk::DecodedAnim& clip);
// A patrol's walking speed from its walk clip: its root travel over its
// length when that tops 5 inches a second and the clip moves its root,
// else 1.27 m/s.
float patrol_speed(const models::Clip& walk);

// Random picks: a whole number in [0, n), a number in [lo, hi).
struct IdleRandom {
  std::function<std::size_t(std::size_t)> pick;
  std::function<float(float, float)> uniform;
};
// Draws from a generator of the calling thread, seeded from the system, so
// figures differ from run to run.
IdleRandom thread_random();

// The idle state of a new figure placed at `home` facing `rotation`,
// layout object `index`, at `now`; also the clip time its first clip starts at.
Idling idling_for(std::vector<models::Clip> clips, std::uint8_t kind, glm::vec3 home, glm::quat rotation, float now);
float first_clip_time(std::size_t index, const std::vector<models::Clip>& clips);

// One frame of a figure: moves and turns `tf`, and gives the clip to play
// with its crossfade when it changes.
struct ClipChange {
  std::size_t clip = 0;
  float fade = 0;
};
std::optional<ClipChange> idle_tick(Idling& s, eng::Transform& tf, bool animator_has_clip, float dt, float now,
                                    const IdleRandom& rng);

// Spawns figure `index` under `root`: true when it stands (posed, or as its
// box when its character's zone cannot be had), false to be tried again
// while a zone it needs loads.
bool map_editor_actors_update(eng::World& world, const layout::LayoutObject& object, const ActorSpec& spec,
                              std::size_t index, eng::Entity root, float now);
// A figure's picture for the palette: its character's models (the mesh
// parts of all of them, in their common box), built as a placed figure's
// are; none when the character is unknown or its models cannot be had,
// with `wait` set while a zone they need loads.
std::optional<content::EditorModel> actor_thumbnail_model(eng::World& world, const ActorSpec& spec, float now,
                                                          bool& wait);
// Every frame: idle changes and patrol walks of the figures.
void actor_idle_update(eng::World& world);

}  // namespace map_editor::actors
