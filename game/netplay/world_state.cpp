/*
 * Carries the host's match state to guests as one compact byte block and writes it back into the
 * guest's own resources. On the host, pawns' pings are gathered into a table, the match,
 * objectives, radar and pings are collected into a source struct, and that is encoded behind a
 * length prefix. On the guest, each new snapshot's block is decoded and applied section by
 * section, so a block that breaks off still delivers what came before the break. Encoder and
 * decoder share one fixed field order without tags, so a change to one needs the same change in
 * the other. Times other than the match's time left travel as seconds from the sender's now and
 * are added to the receiver's now.
 */
#include "game/netplay/world_state.hpp"

#include <algorithm>
#include <cmath>

#include "base/bytes.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "fmt/format.h"
#include "game/bots/bot.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/modes/objectives.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/netplay/relays.hpp"
#include "game/player/local_player.hpp"
#include "game/match/match.hpp"

namespace netplay {

// ---- the ping table ----------------------------------------------------------

void publish_ping_table(eng::World& world, std::vector<PingEntry> list) {
  world.init_resource<PingTable>().entries = std::move(list);
}

// Returns a copy, and an empty list when no table was ever published, so callers need not tell the
// two cases apart.
std::vector<PingEntry> ping_table(const eng::World& world) {
  const auto* table = world.try_resource<PingTable>();
  return table ? table->entries : std::vector<PingEntry>{};
}

bool hud_netplay_flag(const eng::World& world) {
  const auto* table = world.try_resource<PingTable>();
  return table && !table->entries.empty();
}

std::optional<std::string> hud_netplay_entry(const PingTable& table, std::int32_t pawn) {
  // A negative pawn must leave here, because the cast below would turn it into a huge unsigned
  // number: -1 becomes 4294967295.
  if (pawn < 0) return std::nullopt;
  for (const PingEntry& p : table.entries)
    if (p.pawn == static_cast<std::uint32_t>(pawn)) return p.ping == -1 ? std::string("BOT") : std::to_string(p.ping);
  return std::nullopt;
}

// Tries the host's NetIdentity first, then the id of a puppet. A guest's own pawn may have
// neither, so it is recognised by its LocalPlayer component and gets the id kept in GuestState.
std::optional<std::uint16_t> net_pawn_id(const eng::World& world, eng::Entity e) {
  if (const NetIdentity* id = world.get<NetIdentity>(e)) return id->id;
  if (const Puppet* p = world.get<Puppet>(e)) return p->id;
  if (const auto* g = world.try_resource<GuestState>(); g && g->own_pawn && world.has<movement::LocalPlayer>(e))
    return g->own_pawn;
  return std::nullopt;
}

// Maps 0..1 to 0..255, rounding down: 0.5 gives 127, which the guest divides by 255 to get about
// 0.498. The negated test also sends NaN to 0, and fractions above 1 give 255.
std::uint8_t progress_byte(float fraction) {
  if (!(fraction > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(fraction, 1.0f) * 255.0f);
}

// ---- encoding ------------------------------------------------------------------

namespace {

// Seconds until `at`, limited to -1000..10000 (0 when not finite).
float until(float at, float now) {
  const float d = at - now;
  // This test has to come before the clamp: a NaN would pass through it unchanged, and an infinite
  // time would come out as -1000 or 10000.
  if (!std::isfinite(d)) return 0.0f;
  return std::clamp(d, -1000.0f, 10000.0f);
}
// A timer that runs only in state 1: at least 0 then, else -1.
float timer_field(std::uint32_t state, float at, float now) {
  // The sign carries the state, since the guest sets state 1 for any timer of 0 or more and state
  // 0 otherwise. An overdue timer in state 1 is therefore held at 0 and not sent as a negative
  // number.
  return state == 1 ? std::max(until(at, now), 0.0f) : -1.0f;
}

// Gives -1, which guest_pawn reads as no pawn, for a missing entity and also when the source has
// no id lookup.
std::int16_t entity_id(const WorldSource& s, std::optional<eng::Entity> e) {
  if (!e || !s.pawn_id) return -1;
  return s.pawn_id(*e);
}

}  // namespace

// Writes the fields in exactly the order decode_into reads them. Lists start with a count byte and
// optional parts with a 0 or 1 byte. All times are taken against the one `now` of the source, so
// they stay consistent with each other.
std::vector<std::uint8_t> encode_world_state(const WorldSource& s) {
  base::ByteWriter w;
  const float now = s.now;
  // Stays -1 without a match or with an unlimited one, and the guest then leaves its clock alone.
  // With a limit of 600, a start at 100 and now at 250, 450 seconds are left.
  float left = -1.0f;
  if (s.match && std::isfinite(s.match->time_limit))
    left = std::max(s.match->time_limit - (now - s.match->start_time), 0.0f);
  write_game_f32(w, left);
  // Scores stop at 65535. A plain cast would wrap 65536 to 0, and a guest whose match is over
  // takes a falling score for a restart.
  const auto score = [](std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 65535)); };
  w.u16(s.match ? score(s.match->allies_score) : 0);
  w.u16(s.match ? score(s.match->axis_score) : 0);
  const match::Objectives* o = s.objectives;
  // Bit values: 1 overtime, 2 and 4 respawning held for team 0 and team 1, 8 the match restarts in
  // place. apply_block tests the same values.
  std::uint8_t bits = 0;
  if (o && o->overtime) bits |= 1;
  if (s.spawning_closed[0]) bits |= 2;
  if (s.spawning_closed[1]) bits |= 4;
  if (s.match && s.match->restarts_in_place) bits |= 8;
  w.u8(bits);

  // Each list is cut to its limit, because the decoder rejects a count above that same limit. The
  // limits must also stay within 255, as a count travels in one byte.
  const std::size_t flags = o ? std::min(o->flags.size(), kMaxWorldFlags) : 0;
  w.u8(static_cast<std::uint8_t>(flags));
  for (std::size_t i = 0; i < flags; ++i) {
    const match::Flag& f = o->flags[i];
    w.u8(f.owner).u8(f.capturing).u8(f.capturing == match::kNone ? 0 : progress_byte(f.progress));
    w.u8(f.contested ? 1 : 0);
  }
  const std::size_t sites = o ? std::min(o->sites.size(), kMaxWorldSites) : 0;
  w.u8(static_cast<std::uint8_t>(sites));
  for (std::size_t i = 0; i < sites; ++i) {
    const match::BombSite& site = o->sites[i];
    // Owner and destroyed share one byte: team 1 with a destroyed site gives 1 * 2 + 1 = 3, and
    // the guest gets 1 back from 3 >> 1 and true from 3 & 1. Owners above 1 are sent as 2, which
    // team_byte turns into kNone.
    const std::uint8_t team = std::min<std::uint8_t>(site.owner, 2);
    w.u8(static_cast<std::uint8_t>(team * 2 + (site.destroyed ? 1 : 0)));
  }

  // State 2 means there is no bomb. It is expressed by leaving the part out, and the guest sets
  // state 2 when the part is absent.
  const bool bomb = o && o->bomb_state != 2;
  w.u8(bomb ? 1 : 0);
  if (bomb) {
    write_game_vec3(w, o->bomb_position);
    w.i16(entity_id(s, o->carrier));
    // The site goes as its label and not as its index. The letter stays 0 when no valid site is
    // planted, and the guest matches 0 to no site.
    std::uint8_t letter = 0;
    if (o->planted_site >= 0 && static_cast<std::size_t>(o->planted_site) < o->sites.size())
      letter = static_cast<std::uint8_t>(o->sites[static_cast<std::size_t>(o->planted_site)].label);
    w.u8(letter);
    write_game_f32(w, timer_field(o->bomb_state, o->detonate_at, now));
  }
  w.u8(o ? o->attacking_team : match::kNone);

  const bool clock = o && o->timer_kind != 2;
  w.u8(clock ? 1 : 0);
  if (clock) {
    write_game_f32(w, until(o->timer_end, now));
    w.u8(o->timer_kind ? 1 : 0);
  }

  const std::size_t users = o ? std::min(o->use_progress.size(), kMaxWorldUsers) : 0;
  w.u8(static_cast<std::uint8_t>(users));
  for (std::size_t i = 0; i < users; ++i) {
    const match::UseProgress& u = o->use_progress[i];
    w.i16(entity_id(s, u.pawn)).u8(progress_byte(u.progress)).u8(u.defusing ? 1 : 0);
  }

  const bool round = o && o->result_team != match::kNone;
  w.u8(round ? 1 : 0);
  if (round) {
    w.u8(o->result_team);
    write_game_string(w, o->result_key, kMaxRoundText);
    write_game_string(w, o->result_text, kMaxRoundText);
  }

  // As with the bomb, state 2 is sent as an absent part, while states 0 and 1 are told apart by
  // the sign of the timer at the end.
  const bool hq = o && o->hq_state != 2;
  w.u8(hq ? 1 : 0);
  if (hq) {
    write_game_vec3(w, o->hq_origin);
    write_game_vec3(w, o->hq_box_min);
    write_game_vec3(w, o->hq_box_max);
    w.u8(o->hq_owner).u8(o->hq_progress_team);
    w.u8(o->hq_progress_team == match::kNone ? 0 : progress_byte(o->hq_progress));
    w.u8(o->hq_spare ? 1 : 0);
    write_game_f32(w, timer_field(o->hq_state, o->hq_offline_at, now));
  }

  const std::size_t uavs = std::min(s.uavs.size(), kMaxWorldUavs);
  w.u8(static_cast<std::uint8_t>(uavs));
  for (std::size_t i = 0; i < uavs; ++i) {
    const WorldUav& u = s.uavs[i];
    // Kinds 0 and 1 are teams and need no owner number, so 0 is written in its place. The field is
    // still present, which keeps every UAV record the same size.
    w.u8(u.owner_kind).i16(u.owner_kind >= 2 ? u.owner : 0);
    write_game_f32(w, until(u.start, now));
    write_game_f32(w, until(u.end, now));
  }

  const std::size_t pings = std::min(s.pings.size(), kMaxWorldPings);
  w.u8(static_cast<std::uint8_t>(pings));
  for (std::size_t i = 0; i < pings; ++i) w.u16(static_cast<std::uint16_t>(s.pings[i].pawn)).i16(s.pings[i].ping);
  return w.take();
}

void append_world_state(std::vector<std::uint8_t>& extra, const WorldSource& source) {
  const std::vector<std::uint8_t> block = encode_world_state(source);
  // The length goes in two bytes, low byte first: 300 is written as 44, 1. Both the prefix and the
  // copied range use the limited `n`, so they agree even for a block above 65535 bytes.
  const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(block.size(), 0xFFFF));
  extra.push_back(static_cast<std::uint8_t>(n & 0xFF));
  extra.push_back(static_cast<std::uint8_t>(n >> 8));
  extra.insert(extra.end(), block.begin(), block.begin() + n);
}

// Returns a view into `extra`, not a copy, so the caller must keep those bytes alive while using
// it. Bytes after the block are allowed, since snapshot_extra_error reads another section from the
// same buffer.
std::optional<std::span<const std::uint8_t>> world_state_bytes(std::span<const std::uint8_t> extra) {
  if (extra.size() < 2) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(extra[0]) | (static_cast<std::size_t>(extra[1]) << 8);
  // The size check above keeps this subtraction from wrapping below zero.
  if (n > extra.size() - 2) return std::nullopt;
  return extra.subspan(2, n);
}

// ---- decoding ------------------------------------------------------------------

namespace {

constexpr const char* kTruncated = "truncated game message";

// Reads one little-endian number and turns a short read into the common truncation error.
template <class T>
base::Result<T> num(base::ByteReader& r) {
  auto v = r.read_le<T>();
  if (!v) return base::fail(kTruncated);
  return *v;
}

// Checks a list's count against its limit before any element is read, so an oversized count fails
// with its own message.
base::Result<std::uint8_t> count(base::ByteReader& r, std::size_t max, const char* too_many) {
  const std::uint8_t n = TW_TRY(num<std::uint8_t>(r));
  if (n > max) return base::fail(too_many);
  return n;
}

// Fills `b` in place so that the parts read before an error survive it. `reached` must be raised
// only after the whole of a section is read, because apply_block relies on it to decide what may
// be used.
base::Result<void> decode_into(base::ByteReader& r, WorldBlock& b) {
  b.time_left = TW_TRY(read_game_f32(r));
  b.allies = TW_TRY(num<std::uint16_t>(r));
  b.axis = TW_TRY(num<std::uint16_t>(r));
  b.reached = WorldBlock::kScores;
  b.bits = TW_TRY(num<std::uint8_t>(r));
  b.reached = WorldBlock::kBits;

  const std::uint8_t flags = TW_TRY(count(r, kMaxWorldFlags, "too many flags"));
  for (std::uint8_t i = 0; i < flags; ++i) {
    WorldBlock::FlagRecord f;
    f.owner = TW_TRY(num<std::uint8_t>(r));
    f.capturing = TW_TRY(num<std::uint8_t>(r));
    f.progress = TW_TRY(num<std::uint8_t>(r));
    f.contested = TW_TRY(read_game_flag(r));
    // Flags and sites are added one at a time, so a block that ends inside the fourth flag leaves
    // three usable ones while `reached` is still kBits.
    b.flags.push_back(f);
  }
  b.reached = WorldBlock::kFlags;
  const std::uint8_t sites = TW_TRY(count(r, kMaxWorldSites, "too many sites"));
  for (std::uint8_t i = 0; i < sites; ++i) b.sites.push_back(TW_TRY(num<std::uint8_t>(r)));
  b.reached = WorldBlock::kSites;

  if (TW_TRY(read_game_flag(r))) {
    WorldBlock::Bomb bomb;
    bomb.position = TW_TRY(read_game_vec3(r));
    bomb.carrier = TW_TRY(num<std::int16_t>(r));
    bomb.site = TW_TRY(num<std::uint8_t>(r));
    bomb.timer = TW_TRY(read_game_f32(r));
    // Optional parts are built in a local and stored only when complete, so a present value never
    // holds half-read fields.
    b.bomb = bomb;
  }
  b.attackers = TW_TRY(num<std::uint8_t>(r));
  if (TW_TRY(read_game_flag(r))) {
    WorldBlock::Clock c;
    c.time = TW_TRY(read_game_f32(r));
    c.kind = TW_TRY(read_game_flag(r));
    b.clock = c;
  }
  const std::uint8_t users = TW_TRY(count(r, kMaxWorldUsers, "too many users"));
  for (std::uint8_t i = 0; i < users; ++i) {
    WorldBlock::User u;
    u.pawn = TW_TRY(num<std::int16_t>(r));
    u.progress = TW_TRY(num<std::uint8_t>(r));
    u.defusing = TW_TRY(read_game_flag(r));
    b.users.push_back(u);
  }
  if (TW_TRY(read_game_flag(r))) {
    WorldBlock::Round round;
    round.winner = TW_TRY(num<std::uint8_t>(r));
    round.key = TW_TRY(read_game_string(r, kMaxRoundText));
    round.text = TW_TRY(read_game_string(r, kMaxRoundText));
    b.round = std::move(round);
  }
  if (TW_TRY(read_game_flag(r))) {
    WorldBlock::Hq hq;
    // The order is origin, box minimum, box maximum. apply_block picks the points by index.
    for (glm::vec3& p : hq.points) p = TW_TRY(read_game_vec3(r));
    hq.owner = TW_TRY(num<std::uint8_t>(r));
    hq.capturing = TW_TRY(num<std::uint8_t>(r));
    hq.progress = TW_TRY(num<std::uint8_t>(r));
    hq.flag = TW_TRY(read_game_flag(r));
    hq.timer = TW_TRY(read_game_f32(r));
    b.hq = hq;
  }
  // One mark covers everything from the bomb to the headquarters. An error anywhere in that
  // stretch makes the guest keep all its old values for it.
  b.reached = WorldBlock::kObjectives;

  const std::uint8_t uavs = TW_TRY(count(r, kMaxWorldUavs, "too many UAVs"));
  for (std::uint8_t i = 0; i < uavs; ++i) {
    WorldUav u;
    u.owner_kind = TW_TRY(num<std::uint8_t>(r));
    u.owner = TW_TRY(num<std::int16_t>(r));
    u.start = TW_TRY(read_game_f32(r));
    u.end = TW_TRY(read_game_f32(r));
    b.uavs.push_back(u);
  }
  b.reached = WorldBlock::kUavs;
  const std::uint8_t pings = TW_TRY(count(r, kMaxWorldPings, "too many pings"));
  for (std::uint8_t i = 0; i < pings; ++i) {
    PingEntry p;
    p.pawn = TW_TRY(num<std::uint16_t>(r));
    p.ping = TW_TRY(num<std::int16_t>(r));
    b.pings.push_back(p);
  }
  // Leftover bytes are an error although every field was read. `reached` then stays at kUavs, so
  // the pings are not applied but the earlier sections are.
  if (!r.at_end()) return base::fail("trailing game bytes");
  b.reached = WorldBlock::kDone;
  return {};
}

}  // namespace

// Returns the block even on failure, with the message in `error`. Callers must look at `error` and
// `reached` and not expect a failed result.
WorldBlock decode_world_state(std::span<const std::uint8_t> block) {
  WorldBlock b;
  base::ByteReader r(block, kTruncated);
  if (auto ok = decode_into(r, b); !ok) b.error = ok.error().message();
  return b;
}

// ---- host ----------------------------------------------------------------------

void host_ping_gatherer(eng::World& world) {
  // The next due time is kept between calls, so the list is rebuilt at most once a second.
  float& next = world.local<float>();
  const float now = engine_now(world);
  if (now < next) return;
  next = now + 1.0f;
  const auto* stats = world.try_resource<NetStats>();
  std::vector<PingEntry> list;
  // The bot and remote player parts are pointers because a pawn may lack them. Bots get -1, which
  // hud_netplay_entry shows as "BOT", and pawns with no measured ping keep 0.
  for (auto [e, id, bot, remote] : world.query<const NetIdentity, const bots::Bot*, const RemotePlayer*>()) {
    std::int16_t ping = 0;
    if (bot) {
      ping = -1;
    } else if (remote && stats) {
      if (auto it = stats->peer_ping.find(remote->id); it != stats->peer_ping.end() && std::isfinite(it->second))
        ping = static_cast<std::int16_t>(std::clamp(it->second, 0.0f, 9999.0f));
    }
    list.push_back({id.id, ping});
  }
  publish_ping_table(world, std::move(list));
}

// The result points into the world: match and objectives are not copied, and `pawn_id` holds a
// reference. Use it while the world and those resources are still in place.
WorldSource host_world_source(const eng::World& world) {
  WorldSource s;
  s.match = world.try_resource<match::MatchState>();
  s.objectives = world.try_resource<match::Objectives>();
  s.spawning_closed = {combat::respawn_held(world, 0), combat::respawn_held(world, 1)};
  s.pings = ping_table(world);
  s.now = engine_now(world);
  s.pawn_id = [&world](eng::Entity e) -> std::int16_t {
    const NetIdentity* id = world.get<NetIdentity>(e);
    return id ? static_cast<std::int16_t>(id->id) : std::int16_t{-1};
  };
  // The UAVs in the air. Sweeps that ran out stay in the radar's list; they
  // are left out so that they never crowd running ones out of the block.
  if (const auto* radar = world.try_resource<killstreaks::uav::Radar>()) {
    for (const killstreaks::uav::Sweep& sweep : radar->sweeps) {
      if (!(sweep.end > s.now)) continue;
      WorldUav u;
      if (const auto* team = std::get_if<killstreaks::uav::TeamOwner>(&sweep.owner)) {
        // A team number above 1 is sent as 1, because 2 and up would be read by the guest as a UAV
        // owned by a pawn.
        u.owner_kind = team->team <= 1 ? team->team : 1;
      } else {
        u.owner_kind = 2;
        u.owner = s.pawn_id(std::get<killstreaks::uav::PawnOwner>(sweep.owner).pawn);
      }
      // These times are still absolute. The encoder makes them relative to `now`.
      u.start = sweep.start;
      u.end = sweep.end;
      s.uavs.push_back(u);
    }
  }
  return s;
}

// ---- guest ---------------------------------------------------------------------

std::string team_text(std::uint8_t team) {
  return team == match::kAllies ? "Allies" : team == match::kAxis ? "Axis" : "none";
}

// Condenses the objectives to what the log reports. The site is set only while a bomb is planted
// at a valid index, and the headquarters' owner only while one exists, so comparing two triples
// shows a change worth a line.
ObjectiveTriple objective_triple(const match::Objectives& o) {
  ObjectiveTriple t;
  if (o.bomb_state == 1 && o.planted_site >= 0 && static_cast<std::size_t>(o.planted_site) < o.sites.size())
    t.site = o.sites[static_cast<std::size_t>(o.planted_site)].label;
  t.winner = o.result_team;
  if (o.hq_state != 2) t.hq_owner = o.hq_owner;
  return t;
}

std::string objective_triple_line(const ObjectiveTriple& t) {
  return fmt::format("netplay: objective: bomb planted {}, round over {}, hq {}",
                     t.site ? std::string(1, static_cast<char>(*t.site)) : std::string("none"), team_text(t.winner),
                     t.hq_owner ? team_text(*t.hq_owner) : std::string("none"));
}

namespace {

// Lets only teams 0 and 1 through. Every other received byte becomes kNone.
std::uint8_t team_byte(std::uint8_t b) { return b <= 1 ? b : match::kNone; }

// The guest's pawn for a network id; -1 names none.
std::optional<eng::Entity> guest_pawn(eng::World& world, std::int16_t id) {
  if (id < 0) return std::nullopt;
  return pawn_entity_by_id_or_own(world, static_cast<std::uint16_t>(id));
}

// Once the guest's copy of the match is over, the host's match does not
// move until the host restarts it in place: then its clock runs again from
// the start (a time left above 0 that puts the start more than a second
// later than before) or its scores go back to 0. Counted in GuestState;
// the host's new start, when there is one.
std::optional<float> note_host_restart(eng::World& world, const match::MatchState& m, const WorldBlock& b, float now) {
  // Must run before apply_block copies the new scores, as it compares the received values with the
  // old ones.
  auto* g = world.try_resource_mut<GuestState>();
  if (!g) return std::nullopt;
  if (m.outcome == match::kRunning) {
    g->restart_start.reset();
    return std::nullopt;
  }
  std::optional<float> host_start;
  // With a limit of 600, 590 seconds left and now at 1000, the host's start is 1000 - 10 = 990.
  if (b.time_left > 0.0f && std::isfinite(m.time_limit)) host_start = now - (m.time_limit - b.time_left);
  // Once a restart is counted, its start replaces the match's own in this test, so the following
  // blocks with the same clock do not count it again while the guest's match is still over.
  const bool clock_back = host_start && *host_start > g->restart_start.value_or(m.start_time) + 1.0f;
  const bool scores_down = b.allies < m.allies_score || b.axis < m.axis_score;
  if (!clock_back && !scores_down) return std::nullopt;
  ++g->restarts;
  // When only the scores fell and no clock can be worked out, the restart is taken to begin now.
  g->restart_start = host_start.value_or(now);
  eng::log::info("netplay: the host restarted the match");
  return g->restart_start;
}

// Applies each section only as far as `reached` or the received list sizes allow, so it also
// accepts a block whose decoding failed.
void apply_block(eng::World& world, const WorldBlock& b, float now) {
  if (b.reached >= WorldBlock::kScores) {
    if (world.has_resource<match::MatchState>())
      if (const auto start = note_host_restart(world, world.resource<match::MatchState>(), b, now))
        guest_match_restart(world, *start);
    if (auto* m = world.try_resource_mut<match::MatchState>()) {
      if (b.time_left >= 0.0f && std::isfinite(m->time_limit) && m->outcome == match::kRunning) {
        // The start is worked back from the time left and replaced only when it is more than 0.25
        // s off. A difference of 0.1 s is ignored, so small changes in delivery time do not move
        // the clock. A finished match keeps its start, which note_host_restart compares against.
        const float start = now - (m->time_limit - b.time_left);
        if (std::fabs(start - m->start_time) > 0.25f) m->start_time = start;
      }
      if (m->allies_score != b.allies || m->axis_score != b.axis) {
        m->allies_score = b.allies;
        m->axis_score = b.axis;
      }
    }
  }
  auto* o = world.try_resource_mut<match::Objectives>();
  if (b.reached >= WorldBlock::kBits) {
    if (o) o->overtime = (b.bits & 1) != 0;
    combat::set_respawn_held(world, 0, (b.bits & 2) != 0);
    combat::set_respawn_held(world, 1, (b.bits & 4) != 0);
    if (const auto* m = world.try_resource<match::MatchState>(); m && m->restarts_in_place != ((b.bits & 8) != 0))
      world.resource_mut<match::MatchState>().restarts_in_place = (b.bits & 8) != 0;
  }
  if (o) {
    // Flags are paired by position, as no label is sent, so host and guest must hold them in the
    // same order. The shorter list ends the loop, which also covers a partly received one.
    for (std::size_t i = 0; i < b.flags.size() && i < o->flags.size(); ++i) {
      match::Flag& f = o->flags[i];
      const WorldBlock::FlagRecord& r = b.flags[i];
      const std::uint8_t owner = team_byte(r.owner);
      f.capturing = team_byte(r.capturing);
      f.progress = f.capturing == match::kNone ? 0.0f : static_cast<float>(r.progress) / 255.0f;
      f.contested = r.contested;
      // The log line has to come before the owner is overwritten below.
      if (owner != f.owner)
        eng::log::info("netplay: objective: flag {} now {}", static_cast<char>(f.label), team_text(owner));
      f.owner = owner;
    }
    for (std::size_t i = 0; i < b.sites.size() && i < o->sites.size(); ++i) {
      o->sites[i].destroyed = (b.sites[i] & 1) != 0;
      o->sites[i].owner = team_byte(static_cast<std::uint8_t>(b.sites[i] >> 1));
    }
  }
  if (b.reached >= WorldBlock::kObjectives && o) {
    // Taken before any objective is changed, so that the comparison at the end sees what this
    // block altered.
    const ObjectiveTriple before = objective_triple(*o);
    if (b.bomb) {
      o->bomb_position = b.bomb->position;
      o->carrier = guest_pawn(world, b.bomb->carrier);
      // Cleared first, so a letter of 0 or one that no local site carries leaves no site planted.
      // Otherwise the label is turned into the index in the guest's own list.
      o->planted_site = -1;
      const std::uint8_t letter = b.bomb->site;
      if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))
        for (std::size_t i = 0; i < o->sites.size(); ++i)
          if (o->sites[i].label == letter) o->planted_site = static_cast<std::int32_t>(i);
      // A timer of 0 or more means planted. At -1 the state is 0, and the detonation time set
      // below has no meaning.
      o->bomb_state = b.bomb->timer >= 0.0f ? 1 : 0;
      o->detonate_at = b.bomb->timer + now;
    } else {
      o->bomb_state = 2;
      o->carrier.reset();
    }
    o->attacking_team = team_byte(b.attackers);
    if (b.clock) {
      o->timer_end = b.clock->time + now;
      o->timer_kind = b.clock->kind ? 1 : 0;
    } else {
      o->timer_kind = 2;
    }
    // Rebuilt from scratch for each block. Users whose pawn this guest does not know are skipped.
    o->use_progress.clear();
    for (const WorldBlock::User& u : b.users)
      if (auto pawn = guest_pawn(world, u.pawn))
        o->use_progress.push_back({*pawn, static_cast<float>(u.progress) / 255.0f, u.defusing});
    if (b.round) {
      o->result_team = b.round->winner == 1 ? match::kAxis : match::kAllies;
      o->result_key = b.round->key;
      o->result_text = b.round->text;
    } else {
      // Only the team is reset, so the key and text of the last round stay and count only while
      // `result_team` is a team.
      o->result_team = match::kNone;
    }
    if (b.hq) {
      o->hq_origin = b.hq->points[0];
      o->hq_box_min = b.hq->points[1];
      o->hq_box_max = b.hq->points[2];
      o->hq_owner = team_byte(b.hq->owner);
      o->hq_progress_team = team_byte(b.hq->capturing);
      o->hq_progress = o->hq_progress_team == match::kNone ? 0.0f : static_cast<float>(b.hq->progress) / 255.0f;
      o->hq_spare = b.hq->flag ? 1 : 0;
      o->hq_state = b.hq->timer >= 0.0f ? 1 : 0;
      o->hq_offline_at = b.hq->timer + now;
    } else {
      o->hq_state = 2;
    }
    const ObjectiveTriple after = objective_triple(*o);
    // Blocks arrive with every snapshot, so the line is written only when the triple really
    // changed.
    if (after != before) eng::log::info("{}", objective_triple_line(after));
    // How the round ended, as the host's result says it.
    if (after.winner != before.winner && after.winner != match::kNone)
      eng::log::info("netplay: objective: the round went to {}: {}", team_text(after.winner), o->result_text);
  }
  // UAVs: the received list replaces the radar's; a pawn's own UAV whose
  // pawn is unknown here is left out.
  if (b.reached >= WorldBlock::kUavs) {
    if (auto* radar = world.try_resource<killstreaks::uav::Radar>()) {
      killstreaks::uav::Radar next;
      for (const WorldUav& u : b.uavs) {
        // Kinds 0 and 1 become team owners directly. For 2 and up this first value is replaced by
        // the pawn's below.
        killstreaks::uav::Owner owner = killstreaks::uav::TeamOwner{u.owner_kind};
        if (u.owner_kind >= 2) {
          const std::optional<eng::Entity> pawn = guest_pawn(world, u.owner);
          if (!pawn) continue;
          owner = killstreaks::uav::PawnOwner{*pawn};
        }
        next.sweeps.push_back({owner, u.start + now, u.end + now});
      }
      if (next != *radar) world.resource_mut<killstreaks::uav::Radar>() = std::move(next);
    }
  }
  // The table is replaced as a whole, so it is taken only from a block that was read to its end.
  if (b.reached == WorldBlock::kDone) {
    std::vector<PingEntry> pings = b.pings;
    const auto* g = world.try_resource<GuestState>();
    const auto* p = world.try_resource<predict::Prediction>();
    if (g && g->own_pawn && p && p->latency) {
      // The guest's own row shows the latency it measured itself instead of the host's figure:
      // 0.0424 s becomes 42. The limit of 9999 keeps the value within 16 bits.
      const auto own_ms = static_cast<std::int16_t>(std::clamp(std::round(*p->latency * 1000.0f), 0.0f, 9999.0f));
      for (PingEntry& e : pings)
        if (e.pawn == *g->own_pawn) e.ping = own_ms;
    }
    publish_ping_table(world, std::move(pings));
  }
}

}  // namespace

// Returns nothing when the bytes are well formed, otherwise the first error found: the length
// prefix, then the block, then the mirror section.
std::optional<std::string> snapshot_extra_error(std::span<const std::uint8_t> extra) {
  const auto bytes = world_state_bytes(extra);
  if (!bytes) return std::string("no world state");
  if (const WorldBlock b = decode_world_state(*bytes); b.error) return *b.error;
  if (auto mirrors = read_mirror_section(extra); !mirrors) return mirrors.error().message();
  return std::nullopt;
}

void world_state_apply(eng::World& world) {
  std::optional<std::uint32_t>& last_tick = world.local<std::optional<std::uint32_t>>();
  const auto* g = world.try_resource<GuestState>();
  if (!g || !g->latest) return;
  // Each snapshot is applied once only. Its times are relative, so applying a bomb with 5 s left
  // again a second later would put the detonation back to 5 s away.
  if (last_tick && *last_tick == g->latest->tick) return;
  last_tick = g->latest->tick;
  // The bytes are copied because `bytes` is a view into them, and the copy does not depend on the
  // snapshot held in GuestState.
  const std::vector<std::uint8_t> extra = g->latest->extra;
  auto bytes = world_state_bytes(extra);
  if (!bytes) return;
  const WorldBlock b = decode_world_state(*bytes);
  // A bad block is logged but not dropped. The sections decoded before the error are still
  // applied.
  if (b.error) eng::log::warn("netplay: a bad snapshot state: {}", *b.error);
  apply_block(world, b, engine_now(world));
}

}  // namespace netplay
