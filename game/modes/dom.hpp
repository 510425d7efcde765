#pragma once
// Domination: capture flags taken by standing in their zones without
// enemies, one point per held flag for its team every five seconds, awards
// and notices for captures.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "game/modes/objectives.hpp"

namespace modes::dom {

// The flags' model entities: the index of the flag shown.
struct FlagModel {
  std::size_t flag = 0;
};

struct DomState {
  float next_score = 0.0f;
  float match_marker = 0.0f;
};

std::optional<match::Flag> dom_flag_from_entity(const drelk::MapEntity& e);
std::vector<match::Flag> dom_flags_from_entities(std::span<const drelk::MapEntity> entities);

// Whether a point lies in the flag's zone (bounds included).
bool in_flag_zone(const match::Flag& flag, glm::vec3 p);

// A capture under way that nobody of its team holds lapses after a second.
struct Grace {
  bool active = false;
  float start = 0.0f;
};
// One flag's capture step with the living pawns in its zone (pawn, team).
// Returns the team that captured it this step; notices are appended.
std::optional<std::uint8_t> capture_step(match::Flag& flag, Grace& grace,
                                         std::span<const std::pair<eng::Entity, std::uint8_t>> inside, float now,
                                         float dt, std::vector<Notice>& notices);
// What each team hears as `capturing` starts taking a flag from `owner`, and
// as `taker` takes it from `former` (kNone for a neutral flag); appended.
void flag_securing_notices(std::uint32_t label, std::uint8_t capturing, std::uint8_t owner,
                           std::vector<Notice>& notices);
void flag_taken_notices(std::uint32_t label, std::uint8_t taker, std::uint8_t former, std::vector<Notice>& notices);

// The award a kill earns at the first flag whose zone holds the victim: none
// for a team kill or away from every flag; a kill of an enemy on his own
// team's flag is the defence kind, any other flag the objective kind.
std::optional<std::uint8_t> flag_kill_award(std::span<const match::Flag> flags, glm::vec3 victim_at, std::uint8_t killer_team,
                                            std::uint8_t victim_team);

void dom_spawn_objects(eng::World& world);
void dom_capture(eng::World& world);
void dom_flag_kills(eng::World& world);
void dom_score_flags(eng::World& world);
void dom_flag_models(eng::World& world);

struct DomPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace modes::dom
