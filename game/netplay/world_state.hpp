#pragma once
// The world-state block every snapshot carries: the match clock and scores,
// which teams may respawn, the objective modes' flags, sites, bomb, round
// clock, objective users, round result and headquarters, the UAVs in the air
// and every player's ping. The host writes it in the snapshot sender; a guest
// applies it once per new snapshot over its own copies of those records,
// which it never simulates itself.
//
// The process-wide ping table lives here too: the host fills it once a second
// from the measured pings, a guest from the block, and the scoreboard reads it.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"

namespace match {
struct Objectives;
}
namespace match {
struct MatchState;
}

namespace netplay {

// ---- the ping table ----------------------------------------------------------

// A pawn's ping in ms: -1 a bot, 0 not measured, else at most 9999.
struct PingEntry {
  std::uint32_t pawn = 0;
  std::int16_t ping = 0;
  friend bool operator==(const PingEntry&, const PingEntry&) = default;
};
// The networked match's pings: the host gathers its own once a second and
// sends them in the world block, a guest takes the host's; empty outside a
// networked match. The scoreboard shows them.
struct PingTable {
  std::vector<PingEntry> entries;
};
// Replaces the world's table whole.
void publish_ping_table(eng::World& world, std::vector<PingEntry> list);
// The world's table (empty when it has none).
std::vector<PingEntry> ping_table(const eng::World& world);
// What the scoreboard reads of it: whether the table holds any entry, and the
// text of a pawn's entry ("BOT" for a bot, else the ping in decimal), none
// when the pawn has no entry.
bool hud_netplay_flag(const eng::World& world);
std::optional<std::string> hud_netplay_entry(const PingTable& table, std::int32_t pawn);
// The network pawn id of an entity: the host's identity, a guest's puppet or
// the guest's own pawn; none outside a networked match.
std::optional<std::uint16_t> net_pawn_id(const eng::World& world, eng::Entity e);

// ---- the block -----------------------------------------------------------------

inline constexpr std::size_t kMaxWorldFlags = 8, kMaxWorldSites = 8, kMaxWorldUsers = 8, kMaxWorldUavs = 8,
                             kMaxWorldPings = 32, kMaxRoundText = 48;

// A UAV in the air: a team's (owner_kind 0 or 1) or a pawn's (kind 2).
struct WorldUav {
  std::uint8_t owner_kind = 0;
  std::int16_t owner = 0;  // the pawn's id for kind 2, else 0
  float start = 0.0f, end = 0.0f;
  friend bool operator==(const WorldUav&, const WorldUav&) = default;
};

// What the host reads besides the objectives and the match state.
struct WorldSource {
  const match::MatchState* match = nullptr;
  const match::Objectives* objectives = nullptr;
  std::array<bool, 2> spawning_closed{};  // respawning closed per team (allies first)
  std::vector<WorldUav> uavs;  // times in the host's clock
  std::vector<PingEntry> pings;
  float now = 0.0f;
  // The network id of a pawn entity, -1 when it has none.
  std::function<std::int16_t(eng::Entity)> pawn_id;
};

// The block's bytes (without its length prefix).
std::vector<std::uint8_t> encode_world_state(const WorldSource& source);
// The snapshot's leading extra bytes: the u16 length, then the block.
void append_world_state(std::vector<std::uint8_t>& extra, const WorldSource& source);

// The decoded block. Times are relative to the host's clock as sent. Decoding
// stops at the first error; `reached` says how far it got, and the record
// lists hold only the records read whole, so what came before an error can
// still be applied.
struct WorldBlock {
  enum Stage : std::uint8_t { kNothing, kScores, kBits, kFlags, kSites, kObjectives, kUavs, kDone };
  struct FlagRecord {
    std::uint8_t owner = 2, capturing = 2, progress = 0;
    bool contested = false;
    friend bool operator==(const FlagRecord&, const FlagRecord&) = default;
  };
  struct Bomb {
    glm::vec3 position{0.0f};
    std::int16_t carrier = -1;
    std::uint8_t site = 0;
    float timer = -1.0f;
    friend bool operator==(const Bomb&, const Bomb&) = default;
  };
  struct Clock {
    float time = 0.0f;
    bool kind = false;
    friend bool operator==(const Clock&, const Clock&) = default;
  };
  struct User {
    std::int16_t pawn = -1;
    std::uint8_t progress = 0;
    bool defusing = false;
    friend bool operator==(const User&, const User&) = default;
  };
  struct Round {
    std::uint8_t winner = 0;
    std::string key, text;
    friend bool operator==(const Round&, const Round&) = default;
  };
  struct Hq {
    std::array<glm::vec3, 3> points{};
    std::uint8_t owner = 2, capturing = 2, progress = 0;
    bool flag = false;
    float timer = -1.0f;
    friend bool operator==(const Hq&, const Hq&) = default;
  };

  float time_left = -1.0f;
  std::uint16_t allies = 0, axis = 0;
  std::uint8_t bits = 0;
  std::vector<FlagRecord> flags;
  std::vector<std::uint8_t> sites;
  std::optional<Bomb> bomb;
  std::uint8_t attackers = 2;
  std::optional<Clock> clock;
  std::vector<User> users;
  std::optional<Round> round;
  std::optional<Hq> hq;
  std::vector<WorldUav> uavs;
  std::vector<PingEntry> pings;
  Stage reached = kNothing;
  std::optional<std::string> error;
};
WorldBlock decode_world_state(std::span<const std::uint8_t> block);
// The block inside a snapshot's extra bytes, or none when the length prefix is
// missing or larger than what follows.
std::optional<std::span<const std::uint8_t>> world_state_bytes(std::span<const std::uint8_t> extra);
// Why a snapshot's extra bytes can't be read (no world-state block, a block
// that does not decode, or kill-streak objects after it that do not), none
// when they can.
std::optional<std::string> snapshot_extra_error(std::span<const std::uint8_t> extra);

// A fraction 0..1 as a byte (clamped, x 255, truncated).
std::uint8_t progress_byte(float fraction);

// The bomb's planted site, the round winner and the headquarters' owner,
// whose changes both sides log.
struct ObjectiveTriple {
  std::optional<std::uint32_t> site;
  std::uint8_t winner = 2;
  std::optional<std::uint8_t> hq_owner;
  friend bool operator==(const ObjectiveTriple&, const ObjectiveTriple&) = default;
};
ObjectiveTriple objective_triple(const match::Objectives& objectives);
// "netplay: objective: bomb planted B, round over Axis, hq none".
std::string objective_triple_line(const ObjectiveTriple& triple);
// "Allies", "Axis" or "none" for a team byte.
std::string team_text(std::uint8_t team);

// Systems: the host's ping gathering (once a second) and the guest's
// application of each new snapshot's block.
void host_ping_gatherer(eng::World& world);
void world_state_apply(eng::World& world);

// The host's block for this frame's snapshot.
WorldSource host_world_source(const eng::World& world);

}  // namespace netplay
