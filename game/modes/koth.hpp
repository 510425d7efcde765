#pragma once
// Headquarters: one HQ at a time comes up at one of the map's sites; a team
// captures it by standing in it, scores 5 points every 5 seconds while
// holding it and does not respawn meanwhile; the other team destroys it by
// standing in it; a held HQ goes offline after 60 seconds and the next one
// comes up 3 seconds after the last went away.
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "game/content/map_entities.hpp"
#include "game/modes/objectives.hpp"
#include "game/state/award.hpp"

namespace match {
struct MatchState;
}

namespace modes::koth {

struct HqSite {
  std::vector<content::ModelPlacement> props;
  glm::vec3 origin{0.0f};
  glm::vec3 box_min{0.0f};
  glm::vec3 box_max{0.0f};
};

struct KothState {
  std::vector<HqSite> sites;
  std::vector<std::size_t> order;  // sites still to come; the last is next
  bool waiting = true;
  float due_at = 0.0f;
  std::optional<float> empty_since;
  std::size_t current = 0;
  std::optional<eng::Entity> first;
  float next_score = 0.0f;
  float start_seen = 0.0f;
};

// An entity showing a prop of the site with this index.
struct RadioProps {
  std::size_t site = 0;
};

// The HQ sites of the map's entities ("hq_hardpoint" with their props and
// the "radiotrigger" boxes).
std::vector<HqSite> hq_sites_from_entities(std::span<const drelk::MapEntity> entities,
                                           std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds);

// A living pawn: entity, team, position.
using Body = std::tuple<eng::Entity, std::uint8_t, glm::vec3>;
// What one update did besides the state: log lines and notices.
struct Events {
  std::vector<std::string> logs;
  std::vector<Notice> notices;
  std::vector<state::Award> awards;
  // The team whose every pawn gets the holders' award this step.
  std::optional<std::uint8_t> holders_award;
};
// The lines of the HQ's life, the host's and a guest's: an HQ coming up
// (both teams), taken by `taker` (secured to it, captured to the other) and
// going away, destroyed by the other team or offline after its held time
// (both teams).
void hq_up_notices(std::vector<Notice>& notices);
void hq_taken_notices(std::uint8_t taker, std::vector<Notice>& notices);
void hq_gone_notices(bool destroyed, std::vector<Notice>& notices);

// One update of the HQ's life, capture, score and destruction (the match
// record's scores are raised here).
void koth_step(KothState& s, match::Objectives& o, match::MatchState& match, std::span<const Body> living, float now,
               float dt, std::mt19937& rng, Events& events);

// The respawn hold: both per-team flags, and the dead of the holding team
// kept dead (`held` remembers whom this did).
void respawn_hold_step(eng::World& world, std::vector<eng::Entity>& held);

void koth_setup(eng::World& world);
void koth_update(eng::World& world);
// The awards one kill earns while an HQ is held (victim in the zone, killer in
// the zone; both can apply).
std::vector<std::uint8_t> hq_kill_awards(const match::Objectives& o, std::uint8_t killer_team, glm::vec3 killer_at,
                                         std::uint8_t victim_team, glm::vec3 victim_at);
void koth_kill_awards(eng::World& world);
void koth_respawn_hold(eng::World& world);
void koth_props(eng::World& world);

struct KothPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace modes::koth
