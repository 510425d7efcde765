#pragma once
// Snapshots: the host's per-pawn state, the sizes a snapshot may use, and
// the guest's ring of received snapshots sampled between ticks.
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "multiplayer/protocol/gameplay.hpp"

namespace netplay {

using multiplayer::protocol::PawnState;
using multiplayer::protocol::Snapshot;

// Fields of PawnState under their meaning (the wire record names them by slot).
inline std::uint8_t& health_of(PawnState& p) { return p.state_a; }
inline std::uint8_t& stance_of(PawnState& p) { return p.state_b; }
inline std::uint8_t& dead_of(PawnState& p) { return p.state_c; }
inline std::uint8_t& shots_of(PawnState& p) { return p.state_d; }
inline std::uint8_t health_of(const PawnState& p) { return p.state_a; }
inline std::uint8_t stance_of(const PawnState& p) { return p.state_b; }
inline std::uint8_t dead_of(const PawnState& p) { return p.state_c; }
inline std::uint8_t shots_of(const PawnState& p) { return p.state_d; }
namespace pawn_flag {
inline constexpr std::uint8_t kAim = 1 << 0, kSprinting = 1 << 1, kOnGround = 1 << 2, kWeaponBusy = 1 << 3,
                              kInCover = 1 << 4, kCoverSide = 1 << 5, kFrozen = 1 << 6;
}

// What the host knows of one pawn, in game units.
struct PawnFacts {
  std::uint16_t id = 0;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float yaw = 0, pitch = 0;
  float health = 100;
  std::uint8_t stance = 0;
  bool dead = false;
  std::uint32_t shots = 0;
  std::uint8_t flags = 0;
};
// The wire state (velocity cut to length 999, yaw wrapped, pitch limited,
// health rounded into 0..100), or none when it fails the session's check.
std::optional<PawnState> build_pawn_state(const PawnFacts& facts);

// Bytes a snapshot spends besides the extra: the packet header, the
// snapshot's own fields, each pawn state and the extra's length.
inline constexpr std::size_t kSnapshotFixedBytes = multiplayer::protocol::kHeaderSize + 16;
inline constexpr std::size_t kSnapshotPawnBytes = multiplayer::protocol::kPawnSize;
// Bytes left for the kill-streak mirror section after `pawns` states and a
// world-state block of `world_bytes` (with its u16 length), so that the
// encoded snapshot fits the gameplay packet limit exactly; at most 400.
std::size_t mirror_budget(std::size_t world_bytes, std::size_t pawns);

// One kill-streak object listed at the end of a snapshot's extra bytes.
enum class MirrorKind : std::uint8_t { Cobra = 1, Hind, Courier, CrateAllies, CrateAxis, Sentry, CourierAxis };
struct MirrorRecord {
  std::uint16_t id = 0;
  MirrorKind kind = MirrorKind::Cobra;
  glm::vec3 position{0.0f};
  float yaw = 0, pitch = 0, roll = 0;
  bool firing = false;
};
inline constexpr std::size_t kMirrorRecordBytes = 22;
inline constexpr std::size_t kMaxMirrors = 32;
// Appends the count and as many records as fit in `budget` bytes.
void write_mirror_section(std::vector<std::uint8_t>& extra, std::span<const MirrorRecord> records, std::size_t budget);
// The records after the world-state block; an extra that ends with the
// block lists none.
base::Result<std::vector<MirrorRecord>> read_mirror_section(std::span<const std::uint8_t> extra);

// The guest's ring of received snapshots, oldest first.
inline constexpr std::size_t kMaxRingSnapshots = 32;
struct SnapshotRing {
  std::deque<Snapshot> snapshots;
};
base::Result<void> snapshot_buffer_push(SnapshotRing& ring, const Snapshot& snapshot);
// The pawn's state at `tick` + `fraction`: interpolated between the two
// snapshots around it, held at the ends; none when the pawn is missing.
std::optional<PawnState> snapshot_buffer_sample(const SnapshotRing& ring, std::uint16_t pawn, std::uint32_t tick,
                                                float fraction);

// ---- a guest's intake of the host's snapshot stream ----

// A snapshot whose tick runs further ahead of the newest accepted than this
// (ten seconds of the host's 60 ticks a second), beyond the ticks of the
// real time since that one came, is refused: one faulty or forged far-ahead
// tick would otherwise make every real snapshot after it look old.
inline constexpr std::int32_t kMaxTickLead = 600;
// A refused snapshot at most this far behind the newest accepted (two
// seconds of ticks) is a late one, reordered or held up on the way: the
// stream's next snapshots pass the newest soon, so late ones, however many
// come together, never start the stream again.
inline constexpr std::int32_t kLateTickWindow = 120;
// This many snapshots refused in a row, each a little newer than the one
// before, and each ahead of the newest accepted or far behind it, are a
// stream of their own: the intake starts again from them (the newest
// accepted was the odd one, or the host's clock jumped).
inline constexpr std::uint32_t kRestartAfterRefused = 8;

struct TickWatch {
  std::uint32_t refused = 0;               // refused in a row
  std::optional<std::uint32_t> last_refused;  // the tick of the last of them
};
enum class TickVerdict { Accept, Refuse, Restart };
// What to do with a snapshot of `tick` when the newest accepted has `newest`
// (none before the first) and came `since_newest` real seconds ago: accept
// it, refuse it, or start the stream again from it.
TickVerdict judge_snapshot_tick(TickWatch& watch, std::optional<std::uint32_t> newest, std::uint32_t tick,
                                float since_newest = 0.0f);
// Counts one refused number of a stream (a tick, an input's sequence
// number): true when it ends a run of kRestartAfterRefused refused ones,
// each newer than the one before by at most `max_step`, so that the stream
// starts again from it (the watch is then cleared).
bool refused_run_restarts(TickWatch& watch, std::uint32_t number, std::int32_t max_step = kMaxTickLead);

// Which of the last 64 snapshot sequence numbers arrived, for the loss
// estimate: a snapshot that comes late, after a newer one was counted with
// it missing, takes its count back.
struct SequenceWatch {
  std::optional<std::uint16_t> newest;
  std::uint64_t arrived = 0;  // bit k: newest - k arrived
};
// Counts `sequence` into the smoothed loss (snapshots missed per snapshot
// received): a step ahead adds the ones skipped, a late one that was counted
// missing takes one back, a repeat or one later than the last 64 counts
// nothing, and a jump of 1,000 or more either way starts the count again
// from it.
void count_snapshot_sequence(SequenceWatch& watch, float& loss, std::uint16_t sequence);

}  // namespace netplay
