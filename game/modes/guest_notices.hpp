#pragma once
// A networked guest's objective lines and sounds. The host decides the
// modes; the guest hears what the host's players hear from the changes the
// snapshots bring to its objectives' record: the flags' captures, the bomb's
// pickup, drop, plant, defuse and blast, its fuse's tick, the plant and
// defuse starts, sabotage's overtime, the last one alive and the HQ coming
// up, taken, destroyed or going offline.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/modes/objectives.hpp"

namespace modes {

struct GuestObjectiveChanges {
  std::vector<Notice> notices;
  std::vector<std::pair<std::string, glm::vec3>> sounds;   // name, position
  std::vector<std::pair<std::string, glm::vec3>> effects;  // name, position (unrotated)
};

// The pawn lookups the changes need: a pawn's team and where it stands.
struct GuestPawns {
  std::function<std::optional<std::uint8_t>(eng::Entity)> team;
  std::function<std::optional<glm::vec3>(eng::Entity)> position;
};

// What the change from `before` to `after` (two received states, `after`
// taken at `now` on the guest's clock) plays, appended to `out`. The fuse's
// tick and the last-alive line follow the guest's own clock and are the
// system's.
void guest_objective_changes(const match::Objectives& before, const match::Objectives& after, float now, bool sabotage,
                             const GuestPawns& pawns, GuestObjectiveChanges& out);

// Plays them on a networked guest in domination, search and destroy,
// sabotage and headquarters, once a state has been received before.
void guest_objective_presentation(eng::World& world);
bool guest_objective_presentation_runs(const eng::World& world);

}  // namespace modes
