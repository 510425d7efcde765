/*
 * Turns game facts into checked pawn states, packs mirror records into a snapshot's extra bytes
 * and reads them back, and handles received snapshots. On the receiving side, one part judges
 * ticks, one estimates loss from sequence numbers, and a ring ordered by tick is sampled for a
 * pawn's state between two snapshots. Ticks are compared through seq_diff and sequence numbers by
 * 16-bit subtraction, so both keep working when the counters wrap. The watches hold state between
 * calls, while the newest accepted tick is the caller's to keep.
 */
#include "game/netplay/snapshot.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "base/bytes.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/records.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

std::optional<PawnState> build_pawn_state(const PawnFacts& f) {
  PawnState p;
  p.id = f.id;
  p.position = {f.position.x, f.position.y, f.position.z};
  glm::vec3 v = f.velocity;
  const float len = glm::length(v);
  // Scaling the whole vector keeps its direction: (3000, 0, 0) becomes (999, 0, 0).
  if (len > 999.0f) v *= 999.0f / len;
  p.velocity = {v.x, v.y, v.z};
  p.yaw = wrap_angle(f.yaw);
  p.pitch = std::isnan(f.pitch) ? f.pitch : std::clamp(f.pitch, -mp::kMaxPitch, mp::kMaxPitch);
  const float hp = std::round(f.health);
  // NaN becomes 0 before the cast, since converting NaN to an integer is undefined. 130.4 rounds
  // to 130 and is then cut to 100.
  health_of(p) = static_cast<std::uint8_t>(std::isnan(hp) ? 0.0f : std::clamp(hp, 0.0f, 100.0f));
  stance_of(p) = f.stance;
  dead_of(p) = f.dead ? 1 : 0;
  // Only the low 8 bits are sent, so the count wraps: 0x1FF goes out as 0xFF.
  shots_of(p) = static_cast<std::uint8_t>(f.shots & 0xFF);
  p.flags = f.flags & 0x7F;
  if (!mp::check_pawn_state(p)) return std::nullopt;
  return p;
}

std::size_t mirror_budget(std::size_t world_bytes, std::size_t pawns) {
  // The 2 is the world-state block's u16 length. The test below keeps the unsigned subtraction
  // from wrapping.
  const std::size_t used = kSnapshotFixedBytes + pawns * kSnapshotPawnBytes + 2 + world_bytes;
  if (used >= mp::kGameplayLimit) return 0;
  return std::min<std::size_t>(mp::kGameplayLimit - used, 400);
}

namespace {
std::int16_t angle_word(float a) {
  // A half turn maps to 32767, so a quarter turn is about 16384; read_mirror_section scales back
  // by the inverse.
  const float v = std::round(wrap_angle(a) / multiplayer::protocol::kPi * 32767.0f);
  return static_cast<std::int16_t>(std::isnan(v) ? 0.0f : std::clamp(v, -32768.0f, 32767.0f));
}
}  // namespace

void write_mirror_section(std::vector<std::uint8_t>& extra, std::span<const MirrorRecord> records,
                          std::size_t budget) {
  // One budget byte pays for the count, hence the -1: 22 bytes hold no record, 23 hold one, and
  // 400 hold 399 / 22 = 18. A budget of 0 writes not even the count, which the reader takes as an
  // empty list.
  const std::size_t n = std::min({records.size(), budget == 0 ? 0 : (budget - 1) / kMirrorRecordBytes, kMaxMirrors});
  if (budget == 0) return;
  base::ByteWriter w;
  w.u8(static_cast<std::uint8_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const MirrorRecord& r = records[i];
    w.u16(r.id).u8(static_cast<std::uint8_t>(r.kind));
    write_game_vec3(w, r.position);
    w.i16(angle_word(r.yaw)).i16(angle_word(r.pitch)).i16(angle_word(r.roll)).u8(r.firing ? 1 : 0);
  }
  extra.insert(extra.end(), w.buffer().begin(), w.buffer().end());
}

base::Result<std::vector<MirrorRecord>> read_mirror_section(std::span<const std::uint8_t> extra) {
  std::vector<MirrorRecord> out;
  if (extra.size() < 2) return out;
  const std::size_t world = base::load_le<std::uint16_t>(extra.data());
  // The size is known to be at least 2 here, so the subtraction can't wrap.
  if (extra.size() - 2 <= world) return out;
  base::ByteReader r(extra.subspan(2 + world), "truncated game message");
  const std::uint8_t n = TW_TRY(r.u8());
  if (n > kMaxMirrors) return base::fail("too many mirrors");
  for (std::uint8_t i = 0; i < n; ++i) {
    MirrorRecord m;
    m.id = TW_TRY(r.u16());
    const std::uint8_t kind = TW_TRY(r.u8());
    m.position = TW_TRY(read_game_vec3(r));
    constexpr float k = multiplayer::protocol::kPi / 32767.0f;
    m.yaw = static_cast<float>(TW_TRY(r.i16())) * k;
    m.pitch = static_cast<float>(TW_TRY(r.i16())) * k;
    m.roll = static_cast<float>(TW_TRY(r.i16())) * k;
    m.firing = TW_TRY(r.u8()) != 0;
    // Checked before the cast, so that m.kind only ever holds one of MirrorKind's values, 1 to 7.
    if (kind < 1 || kind > 7) return base::fail("unknown mirror");
    m.kind = static_cast<MirrorKind>(kind);
    out.push_back(m);
  }
  if (!r.at_end()) return base::fail("trailing game bytes");
  return out;
}

base::Result<void> snapshot_buffer_push(SnapshotRing& ring, const Snapshot& s) {
  if (s.pawns.size() > mp::kMaxPawns) return base::fail("too many pawns");
  // Every pawn is checked before the ring is touched, so a refused snapshot leaves it as it was.
  for (const PawnState& p : s.pawns) TW_TRY_VOID(mp::check_pawn_state(p));
  // A repeated or older tick is dropped but still reported as success. This keeps ticks strictly
  // rising, which sampling relies on.
  if (!ring.snapshots.empty() && seq_diff(s.tick, ring.snapshots.back().tick) <= 0) return {};
  ring.snapshots.push_back(s);
  while (ring.snapshots.size() > kMaxRingSnapshots) ring.snapshots.pop_front();
  return {};
}

namespace {
const PawnState* find(const Snapshot& s, std::uint16_t id) {
  for (const PawnState& p : s.pawns)
    if (p.id == id) return &p;
  return nullptr;
}
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

std::optional<PawnState> snapshot_buffer_sample(const SnapshotRing& ring, std::uint16_t pawn, std::uint32_t tick,
                                                float fraction) {
  const auto& snaps = ring.snapshots;
  if (snaps.empty()) return std::nullopt;
  auto entry = [&](const Snapshot& s) -> std::optional<PawnState> {
    if (const PawnState* p = find(s, pawn)) return *p;
    return std::nullopt;
  };
  if (seq_diff(tick, snaps.front().tick) < 0) return entry(snaps.front());
  if (seq_diff(tick, snaps.back().tick) >= 0) return entry(snaps.back());
  for (std::size_t i = 0; i + 1 < snaps.size(); ++i) {
    const Snapshot& s0 = snaps[i];
    const Snapshot& s1 = snaps[i + 1];
    // Picks the pair with s0.tick <= tick < s1.tick, so the span divided by below is at least 1.
    if (seq_diff(tick, s0.tick) < 0 || seq_diff(tick, s1.tick) >= 0) continue;
    const PawnState* a = find(s0, pawn);
    if (!a) return std::nullopt;
    const PawnState* b = find(s1, pawn);
    if (!b) return *a;
    const glm::vec3 pa(a->position[0], a->position[1], a->position[2]);
    const glm::vec3 pb(b->position[0], b->position[1], b->position[2]);
    // A move of more than 8 units or a change of the dead field is not blended: the earlier state
    // holds until the later tick, rather than sliding the pawn across the gap.
    if (glm::length(pb - pa) > 8.0f || a->state_c != b->state_c) return *a;
    const float span = static_cast<float>(s1.tick - s0.tick);
    // Between ticks 100 and 104, tick 101 with fraction 0.5 gives 1.5 / 4 = 0.375.
    const float t = std::min((std::clamp(fraction, 0.0f, 1.0f) + static_cast<float>(tick - s0.tick)) / span, 1.0f);
    // Fields not blended below, such as health, stance and flags, stay those of the earlier
    // snapshot.
    PawnState out = *a;
    for (int k = 0; k < 3; ++k) {
      out.position[k] = lerp(a->position[k], b->position[k], t);
      out.velocity[k] = lerp(a->velocity[k], b->velocity[k], t);
    }
    out.pitch = lerp(a->pitch, b->pitch, t);
    // Wrapping the difference turns the short way: from 3.0 to -3.0 it is about 0.28, not -6.
    out.yaw = wrap_angle(a->yaw + wrap_angle(b->yaw - a->yaw) * t);
    return out;
  }
  return entry(snaps.back());
}

TickVerdict judge_snapshot_tick(TickWatch& watch, std::optional<std::uint32_t> newest, std::uint32_t tick,
                                float since_newest) {
  if (!newest) {
    watch = {};
    return TickVerdict::Accept;
  }
  // The host's clock runs on while nothing comes: a silence adds its ticks.
  const float waited = std::isfinite(since_newest) ? std::clamp(since_newest, 0.0f, 3600.0f) : 0.0f;
  // After 12 silent seconds the limit is 600 + 720 = 1320 ticks. The clamp on waited keeps the
  // cast in range, and a non-finite time adds nothing.
  const std::int32_t max_lead = kMaxTickLead + static_cast<std::int32_t>(waited * 60.0f);
  const std::int32_t lead = seq_diff(tick, *newest);
  if (lead >= 1 && lead <= max_lead) {
    watch = {};
    return TickVerdict::Accept;
  }
  // A late one neither starts a run of refusals nor breaks one.
  if (lead <= 0 && lead >= -kLateTickWindow) return TickVerdict::Refuse;
  // Reached only by ticks too far ahead or more than kLateTickWindow behind. On Restart the caller
  // must take this tick as its newest.
  return refused_run_restarts(watch, tick) ? TickVerdict::Restart : TickVerdict::Refuse;
}

bool refused_run_restarts(TickWatch& watch, std::uint32_t number, std::int32_t max_step) {
  // A run of refusals counts only while each is newer than the last, within the step.
  if (watch.last_refused) {
    const std::int32_t step = seq_diff(number, *watch.last_refused);
    // A step outside the range starts a new run with this number as its first, so 5000 followed by
    // 90 counts 1 again.
    watch.refused = step >= 1 && step <= max_step ? watch.refused + 1 : 1;
  } else {
    watch.refused = 1;
  }
  watch.last_refused = number;
  if (watch.refused < kRestartAfterRefused) return false;
  watch = {};
  return true;
}

void count_snapshot_sequence(SequenceWatch& watch, float& loss, std::uint16_t sequence) {
  if (!watch.newest) {
    watch.newest = sequence;
    watch.arrived = 1;
    return;
  }
  // The cast back to 16 bits carries over the wrap: from 65535 to 1 is 2 ahead, one missed.
  const std::uint16_t ahead = static_cast<std::uint16_t>(sequence - *watch.newest);
  if (ahead == 0) return;
  if (ahead < 1000) {
    loss = loss * 0.95f + static_cast<float>(ahead - 1) * 0.05f;
    // Shifting leaves zero bits for the skipped numbers, which a late arrival can fill. A shift of
    // 64 or more would be undefined, so the history starts over instead.
    watch.arrived = ahead >= 64 ? 1 : (watch.arrived << ahead) | 1;
    watch.newest = sequence;
    return;
  }
  const std::uint16_t behind = static_cast<std::uint16_t>(*watch.newest - sequence);
  if (behind < 64) {
    const std::uint64_t bit = std::uint64_t{1} << behind;
    if (watch.arrived & bit) return;  // a repeat
    watch.arrived |= bit;
    // Takes back the 0.05 its gap added. Later steps may have decayed that share already, so the
    // result is held at 0 or above.
    loss = std::max(0.0f, loss - 0.05f);
    return;
  }
  if (behind < 1000) return;  // too late to tell
  // A jump of 1,000 or more either way: the stream starts over from it.
  watch.newest = sequence;
  // Only the history is reset; the loss estimate carries on from its old value.
  watch.arrived = 1;
}

}  // namespace netplay
