#pragma once
// The brain frame: once per frame it gathers what every bot may know (shots,
// hits, kills, where every pawn is, how the teams stand, what each bot
// plans), then for each bot updates perception and memory, lets at most
// three bots a frame re-decide their behaviour, runs the per-bot step that
// fills a BotCommand and turns the command into the pawn's inputs.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/bots/aim.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/perception.hpp"
#include "game/bots/tactical.hpp"
#include "game/content/map_entities.hpp"

namespace killstreaks::carepackage {
struct CrateGoals;
}
namespace movement {
struct Mover;
}
namespace weapons {
struct WeaponState;
}
namespace match {
struct Objectives;
}

namespace grenades {
struct Flashed;
struct Stunned;
}  // namespace grenades

namespace bots {

struct MotionDatabase;

using perception::PawnFact;

// What the per-bot step asks of the pawn this frame.
struct BotCommand {
  std::optional<float> turn_rate;    // rad/s instead of turning to yaw (motion clips)
  std::optional<float> motion_pitch;  // present exactly with turn_rate
  float yaw = 0.0f;
  float pitch = 0.0f;
  float aim_tolerance = 0.05f;
  LookMode look_mode = LookMode::Keep;
  glm::vec2 move_axes{0.0f};  // forward, right
  bool jump = false;
  bool sprint = false;
  bool fire = false;
  bool ads = false;
  bool reload = false;
  std::uint8_t stance = 0;
};

// A route cell: floor(x / 4.064), floor(y / 2.54), floor(z / 4.064),
// saturated, NaN as 0.
using RouteCell = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
RouteCell route_cell_of(glm::vec3 p);

struct MateSummary {
  std::optional<glm::vec3> destination;
  eng::Entity pawn;
  std::vector<RouteCell> route_cells;  // in order, each once
  std::optional<eng::Entity> focus;
  glm::vec3 pos{0.0f};
  glm::vec3 vel{0.0f};
  std::uint8_t team = 0;
  Behaviour behaviour = Behaviour::Hunt;
};

struct TeamSummary {
  std::vector<std::pair<glm::vec3, float>> candidates;
  bool has = false;
  glm::vec3 weighted_centre{0.0f};
  glm::vec3 centroid{0.0f};
};

struct HeldPost {
  std::size_t spot = 0;
  std::uint8_t team = 0;
  eng::Entity pawn;
};

// The brain frame's view of one bot's team.
struct TeamContext {
  std::uint8_t team = 0;
  bool free_for_all = false;
  std::vector<const MateSummary*> mates;
  std::vector<std::size_t> held_spots;
  const TeamSummary* summary = nullptr;
  std::optional<tactical::FrontBand> front;
  const tactical::TacticalMap* tactical = nullptr;
  const tactical::TeamIntel* intel = nullptr;
  const NavTrouble* trouble = nullptr;
  const MotionDatabase* motion = nullptr;  // the recorded players' clips, once read
  // The mode's objectives when it has flags, bomb sites or a headquarters.
  const match::Objectives* objectives = nullptr;
  // The crates the kill streaks sent bots to claim this frame (none without
  // the care package).
  const killstreaks::carepackage::CrateGoals* crates = nullptr;
};

// Everything a bot's step and choice read of the world this frame.
struct BotView {
  eng::Entity pawn;
  const eng::physics::CollisionWorld* physics = nullptr;
  const nav::NavGraph* graph = nullptr;
  const TeamContext* team = nullptr;
  std::span<const content::SpawnPoint> spawns;
  glm::vec3 feet{0.0f};
  glm::vec3 eye{0.0f};
  glm::vec3 vel{0.0f};
  float health = 100.0f;
  bool hardcore = false;
  const movement::Mover* mover = nullptr;
  glm::vec2 view{0.0f};
  const weapons::WeaponState* weapon = nullptr;
  float now = 0.0f;
  // Per-frame search counter shared by every bot's route following.
  std::uint32_t* searches = nullptr;
  // The app's route search the bots take turns at (none: no route search).
  nav::PathJob* route_job = nullptr;
  nav::LookAheadMemo* look_ahead = nullptr;  // the brain's memo of look-ahead searches
  // The app's TARNWICK_SIM (bots::BotSwitches): the simulation's log lines
  // and the shot memory's search.
  bool sim = false;
  // The app's TARNWICK_AIMWANDER (bots::BotSwitches): the aim wander's factor.
  float aim_wander = 1.0f;
  const nets::AimNet* aim_net = nullptr;  // the learned aim network, when one is loaded
};

TeamSummary team_spread(std::span<const PawnFact> pawns, std::span<const content::SpawnPoint> spawns,
                        const tactical::TacticalMap* map, std::uint8_t team);
std::vector<std::pair<glm::vec3, float>> spot_weights(std::span<const glm::vec3> candidates,
                                                      std::span<const glm::vec3> team_positions);
// Adds the cells of the route from `cursor` on to `cells`, which stay in
// order with each cell once.
void route_cells_collect(std::span<const std::uint32_t> route, std::uint64_t cursor, const nav::NavGraph& graph,
                         std::vector<RouteCell>& cells);
MateSummary mate_summary_build(eng::Entity pawn, const Bot& bot, std::uint8_t team, glm::vec3 pos, glm::vec3 vel,
                               const nav::NavGraph* graph);

// One frame's pawn facts by entity: a lookup in place of a walk of the list
// (the facts must outlive it).
class FactIndex {
 public:
  FactIndex() = default;
  explicit FactIndex(std::span<const PawnFact> facts);
  const PawnFact* find(eng::Entity e) const {
    const auto at = place(e);
    return at ? &facts_[*at] : nullptr;
  }
  // The fact's place in the list.
  std::optional<std::size_t> place(eng::Entity e) const {
    if (e.index >= at_.size()) return std::nullopt;
    const std::int32_t at = at_[e.index];
    // One pawn an entity index (a live entity of the frame): the generation tells it apart.
    if (at < 0 || facts_[std::size_t(at)].entity != e) return std::nullopt;
    return std::size_t(at);
  }
  std::span<const PawnFact> facts() const { return facts_; }

 private:
  std::span<const PawnFact> facts_;
  std::vector<std::int32_t> at_;  // by entity index: the first fact of that index, or -1
};

// A bot's enemies among the frame's facts (the living pawns of the other
// team, or every other living pawn in a free-for-all), looked up through the
// frame's index: a flag per fact shared by the bots of a team (in a
// free-for-all by every bot, the flag marking the living pawns, the bot's
// own pawn id left out).
struct EnemySet {
  const FactIndex* index = nullptr;
  std::span<const std::uint8_t> flags;  // by place in the facts
  std::optional<std::int32_t> own_id;  // a free-for-all bot's pawn id: no enemy
  bool enemy_at(std::size_t place) const {
    return flags[place] && (!own_id || index->facts()[place].id != *own_id);
  }
  const PawnFact* find(eng::Entity e) const {
    const auto at = index ? index->place(e) : std::nullopt;
    return at && enemy_at(*at) ? &index->facts()[*at] : nullptr;
  }
};

// The team part of a bot's context: the summaries of the other bots of its
// team that have a pawn (none in a free-for-all), and the spots that other
// pawns of its team hold. `index` is the bot's own place in `mates`;
// `fact_index`, when given, looks up `facts`.
TeamContext team_context_mates(std::size_t index, eng::Entity pawn, std::uint8_t team, bool free_for_all,
                               std::span<const MateSummary> mates, std::span<const HeldPost> held,
                               std::span<const PawnFact> facts, const FactIndex* fact_index = nullptr);
// Where the frame's kills heat the map: for each kill with a killer, both
// with a pawn, the killer's feet for the victim's team (kills within a team
// only in a free-for-all).
std::vector<std::pair<std::uint8_t, glm::vec3>> kill_heat_spots(
    std::span<const PawnFact> facts, std::span<const std::pair<eng::Entity, std::optional<eng::Entity>>> kills,
    bool free_for_all);
// How blinded a flashed pawn is, 0 to 1 (the bot counts as blinded above
// 0.35), and how dazed a stunned one; 0 without the effect.
// The hand that turns a bot's view this frame: the learned aim network when
// one is loaded and it aims (its view then counts as the controller's last
// output), else the aim controller. `moving`: faster than 0.508 m/s
// horizontally.
void bot_aim(Bot& bot, const nets::AimNet* net, glm::vec2& view, const AimTarget& target, bool moving, float now,
             float dt, BotRng& rng);

// A dazed bot's view (daze above 0) turns at most 35 / daze degrees a second
// from where the frame began, in yaw and in pitch; in simulation runs a
// wanted turn past one and a half times that is logged.
glm::vec2 daze_turn_limit(glm::vec2 start, glm::vec2 wanted, float daze, float dt, bool sim, std::string_view name);

float flash_blind_amount(const grenades::Flashed* flashed, float now);
float stun_daze(const grenades::Stunned* stunned, float now);

// Forward of (yaw, pitch): yaw about y, then pitch about x, applied to -z.
glm::vec3 facing_of(float yaw, float pitch);

// The per-bot memory work of a frame: respawn, blinding, the paced scan,
// noises, hits, forgetting, watching still enemies, interest decay,
// retaliation and the kill-while-holding rule.
struct MemoryFrame {
  std::span<const PawnFact> pawns;
  perception::PawnList enemies;
  std::span<const std::pair<eng::Entity, eng::Entity>> hits;  // victim, attacker
  std::span<const std::pair<eng::Entity, std::optional<eng::Entity>>> kills;
  const perception::ShotTimes* shots = nullptr;
  const perception::Callouts* callouts = nullptr;
  std::vector<perception::Callout>* new_callouts = nullptr;
  std::vector<std::pair<std::uint8_t, glm::vec3>>* sightings = nullptr;
  bool blinded = false;
  float blind_amount = 0.0f;
  std::string_view name;
  bool free_for_all = false;
  std::uint8_t team = 0;
  float health = 100.0f;
  // The sight lines of this frame's scan, already cast (perception::
  // sight_lines of the view's eye and facing and `enemies`); cast in the
  // scan when absent.
  std::optional<std::span<const std::uint8_t>> sight_lines;
  // Lookups over `pawns` and `enemies` (walks of the lists without them).
  const FactIndex* pawn_index = nullptr;
  const EnemySet* enemy_index = nullptr;
  // The frame's callouts folded for this bot's team (taken one by one from
  // `callouts` without it).
  const perception::TeamCallouts* team_callouts = nullptr;
};
void bot_memory_update(Bot& bot, const BotView& view, const MemoryFrame& frame, BotRng& rng);

// Behaviour choice: scores the candidates, weighs them by the motive and
// runs the winning plan.
void bot_choose_behaviour(Bot& bot, const BotView& view, BotRng& rng);

// The per-bot step: fills the command from the bot's behaviour and plans.
void bot_step(BotCommand& cmd, Bot& bot, const BotView& view, BotRng& rng);

// Counters of the brain's work, nanoseconds (a bot's phase often takes less
// than a microsecond, and whole microseconds would sum to nothing); read by
// the cost report. `route_ns` is the time of every finished search,
// `search_count` their number, `route_count` the ones that found a route.
// Within the shared work: `sight_ns` the frame's sight scans (the bots'
// enemies gathered and their sight lines cast), `sight_gather_ns` the
// gathering alone, `callouts_ns` the callouts forgotten and folded per team.
struct BrainCounters {
  std::atomic<std::uint64_t> shared_ns{0}, perception_ns{0}, decide_ns{0}, act_ns{0}, think_ns{0},
      worst_think_ns{0}, frame_count{0}, route_ns{0}, worst_route_ns{0}, route_count{0}, search_count{0}, follow_ns{0},
      motion_ns{0}, sight_ns{0}, sight_gather_ns{0}, callouts_ns{0};
};
BrainCounters& brain_counters();

// Closes one frame of the brain in the counters: the frame's whole time goes
// to the think total and the worst. The brain's first frame with bots (its
// set-up: first searches, first decisions of every bot) is no frame of the
// cost report: it clears every counter, so the first period starts after it.
void brain_frame_end(BrainCounters& counters, std::uint64_t whole_ns, bool setup_frame);

// The motion database the brain hands its bots: the published one, none
// with the bot lab switch "nomotion".
const MotionDatabase* team_motion_database(const MotionDatabase* published);

// The system: one frame of the brain over every bot.
void bot_brain_system(eng::World& world);

}  // namespace bots
