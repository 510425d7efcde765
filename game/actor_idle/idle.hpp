#pragma once
// The idle and patrol stepping of actor figures and the body-part test, shared
// by the map editor's placed figures (map_editor/figures.hpp), the campaign's
// staged soldiers and the headquarters' ambient life.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/random.hpp"
#include "engine/core/transform.hpp"
#include "game/models/anim_clip.hpp"

namespace actor_idle {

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
// Draws from `rng`, which must outlive the picks: in a match a cosmetic
// stream of the match (state::CosmeticRandom), so a seeded match's figures
// idle the same way every time.
IdleRandom idle_random(base::ChaCha12Rng& rng);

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

}  // namespace actor_idle
