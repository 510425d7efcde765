/*
 * Tells guests what happens in the host's match and replays it in theirs. host_world_events reads
 * the world's objectives, match state, messages and streaks, compares lasting state with what
 * HostEventState remembers and sends what is new, to everyone or to the player concerned.
 * guest_apply_world_event takes one such message at a time and changes the guest's world or raises
 * local messages from it. Airstrike times cross as seconds from now: the host subtracts its clock
 * and the guest adds its own.
 */
#include "game/netplay/world_events.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/explosives/explosives.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/modes/objectives.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/relays.hpp"
#include "game/netplay/session.hpp"
#include "game/netplay/world_state.hpp"
#include "game/player/local_player.hpp"
#include "game/match/match.hpp"
#include "game/state/award.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

namespace {

void send_game(eng::World& world, int target, const GameMessage& m) {
  online_send_lobby_message(world, target, mp::lobby::Game{encode_game_message(m)});
}

// Memory between calls, so that a lasting state is told when it changes and not every frame. A
// flag owner of 255 marks a slot with no flag seen, and an empty `triple` makes the first one
// count as a change.
struct HostEventState {
  std::array<std::uint8_t, 8> flag_owners;
  std::optional<ObjectiveTriple> triple;
  std::uint8_t round_winner = match::kNone;
  bool winner_sent = false;
  std::map<std::int16_t, DamageAccumulator> damage;
  std::vector<float> announced_strikes;
  std::map<std::int16_t, std::pair<std::uint16_t, std::uint8_t>> streak_states;  // count, held bits
  HostEventState() { flag_owners.fill(255); }
};

// -1 stands for no pawn or one without a network identity; the guest looks an id up just when it
// is 0 or more.
std::int16_t pawn_id_of(const eng::World& world, std::optional<eng::Entity> pawn) {
  if (!pawn) return -1;
  const NetIdentity* id = world.get<NetIdentity>(*pawn);
  return id ? static_cast<std::int16_t>(id->id) : std::int16_t{-1};
}

}  // namespace

std::vector<msg::Airstrike> airstrike_announcements(std::vector<float>& announced,
                                                    std::span<const killstreaks::airstrike::Strike> strikes, float now,
                                                    const std::function<std::int16_t(std::optional<eng::Entity>)>& pawn_id) {
  // Pruning keeps the list from growing through the match. A strike is known here by its start
  // time alone, matched to within 0.001 s, so shifting a listed strike's start by more would
  // announce it anew.
  std::erase_if(announced, [&](float t) { return !(t > now - 30.0f); });
  std::vector<msg::Airstrike> out;
  for (const killstreaks::airstrike::Strike& s : strikes) {
    if (std::any_of(announced.begin(), announced.end(), [&](float t) { return std::fabs(t - s.start) <= 0.001f; }))
      continue;
    announced.push_back(s.start);
    out.push_back(msg::Airstrike{pawn_id(s.owner), s.target, s.heading, s.jet_times[0] - now, s.jet_times[1] - now,
                                 s.jet_times[2] - now});
  }
  return out;
}

killstreaks::airstrike::Strike strike_from_announcement(const msg::Airstrike& m, std::optional<eng::Entity> owner,
                                                        float now) {
  killstreaks::airstrike::Strike s;
  s.owner = owner;
  s.target = m.target;
  const glm::vec2 flat(m.second.x, m.second.z);
  const float length = std::sqrt(flat.x * flat.x + flat.y * flat.y);
  // The heading is made flat and of length 1: (0, 9, -2) becomes (0, 0, -1). A line that is
  // vertical or zero would mean dividing by nearly nothing, so it gets a fixed direction along x.
  s.heading = length > 1e-3f ? glm::vec3(flat.x / length, 0.0f, flat.y / length) : glm::vec3(1.0f, 0.0f, 0.0f);
  s.start = now;
  const float times[3] = {m.time1, m.time2, m.time3};
  // A negative time means now, and a huge one is held to 30 s ahead.
  for (std::size_t i = 0; i < 3; ++i) s.jet_times[i] = now + std::clamp(times[i], 0.0f, 30.0f);
  return s;
}

// Hits are summed per player and sent at most every 0.1 s, so rapid fire does not make a message
// per hit. After a send at 5.0, hits of 12 at 5.03 and 8 at 5.06 wait and leave as one 20 once the
// gap is over, with the last hit's attacker and location.
std::vector<std::pair<std::int16_t, msg::Damaged>> damage_feedback(std::map<std::int16_t, DamageAccumulator>& sums,
                                                                   const std::vector<DamageHit>& hits, float now) {
  for (const DamageHit& h : hits) {
    // The negated test skips NaN along with zero and negative amounts; a NaN in the sum would keep
    // it from being sent again.
    if (!(h.amount > 0.0f)) continue;
    DamageAccumulator& a = sums[h.player];
    a.amount += h.amount;
    a.attacker = h.attacker;
    a.location = h.location;
  }
  std::vector<std::pair<std::int16_t, msg::Damaged>> out;
  // Goes through all sums, not just the players hit in this call, or damage held back by the gap
  // would wait for the next hit.
  for (auto& [player, a] : sums) {
    if (!(a.amount > 0.0f) || now < a.next_send) continue;
    const float rounded = std::round(a.amount);
    // The wire has one byte. A sum of 0.3 rounds to 0 but goes as 1, so a hit is not told as none;
    // 400 goes as 255, and so does an infinite sum. What is cut off is not carried over.
    const auto amount = static_cast<std::uint8_t>(std::clamp(std::isfinite(rounded) ? rounded : 255.0f, 1.0f, 255.0f));
    out.push_back({player, msg::Damaged{a.attacker, amount, a.location}});
    a.amount = 0.0f;
    a.next_send = now + 0.1f;
  }
  return out;
}

void host_world_events(eng::World& world) {
  HostEventState& st = world.local<HostEventState>();
  const float now = engine_now(world);
  // 1. Objective lines.
  if (const auto* o = world.try_resource<match::Objectives>()) {
    for (const match::Flag& f : o->flags) {
      // The label's low three bits pick one of eight slots: 'A' (65) gives 1, 'H' (72) gives 0.
      const std::uint8_t last = st.flag_owners[f.label & 7];
      if (last != f.owner)
        eng::log::info("netplay: objective: flag {} now {}", static_cast<char>(f.label), team_text(f.owner));
    }
    // Wiped before refilling, so a flag that has gone leaves no old owner behind.
    st.flag_owners.fill(255);
    for (const match::Flag& f : o->flags) st.flag_owners[f.label & 7] = f.owner;
    const ObjectiveTriple t = objective_triple(*o);
    if (!st.triple || *st.triple != t) {
      st.triple = t;
      eng::log::info("{}", objective_triple_line(t));
    }
    // 2. Round over, once as the winner appears.
    if (o->result_team != match::kNone && st.round_winner == match::kNone)
      send_game(world, kEveryone, msg::RoundOver{});
    // Stored after the comparison: the message goes on the step from no winner to one, and not
    // again until the result has been none or the objectives gone.
    st.round_winner = o->result_team;
  } else {
    st.round_winner = match::kNone;
  }
  // 3. The match winner's name.
  if (const auto* m = world.try_resource<match::MatchState>(); m && m->outcome != match::kRunning) {
    if (!st.winner_sent) {
      st.winner_sent = true;
      if (m->winner) send_game(world, kEveryone, msg::MatchWinner{mp::sanitize_player_name(*m->winner)});
    }
  } else {
    st.winner_sent = false;
  }
  // 4. The awards of guests' pawns go to their players.
  std::vector<std::pair<std::int16_t, std::uint8_t>> awards;
  for (const state::Award& a : world.read<state::Award>())
    if (const RemotePlayer* rp = world.get<RemotePlayer>(a.player)) awards.push_back({rp->id, a.kind});
  for (const auto& [player, kind] : awards) send_game(world, player, msg::AwardEarned{kind});
  // 5. Named streak notices go to everyone.
  std::vector<msg::StreakNotice> notices;
  // Just the called-in notices are sent. A guest makes its own Earned notice from the StreakState
  // of step 8.
  for (const killstreaks::StreakNotice& n : world.read<killstreaks::StreakNotice>())
    if (const auto* c = std::get_if<killstreaks::StreakNotice::CalledIn>(&n.value))
      notices.push_back({0, static_cast<std::uint8_t>(c->kind), mp::sanitize_player_name(c->name), c->team});
  for (const msg::StreakNotice& n : notices) send_game(world, kEveryone, n);
  // 6. Damage feedback to the guests whose pawns were hit.
  std::vector<DamageHit> hits;
  for (const combat::Damage& d : world.read<combat::Damage>()) {
    const RemotePlayer* rp = world.get<RemotePlayer>(d.victim);
    if (!rp) continue;
    std::int16_t attacker = -1;
    if (d.attacker)
      if (const NetIdentity* id = world.get<NetIdentity>(*d.attacker)) attacker = static_cast<std::int16_t>(id->id);
    hits.push_back({rp->id, d.amount, attacker, wire_hit_location(d.location)});
  }
  for (auto& [player, m] : damage_feedback(st.damage, hits, now)) send_game(world, player, m);
  // 7. Airstrikes, each once.
  if (const auto* strikes = world.try_resource<killstreaks::airstrike::Airstrikes>()) {
    const auto announced = airstrike_announcements(
        st.announced_strikes, strikes->strikes, now,
        [&world](std::optional<eng::Entity> pawn) { return pawn_id_of(world, pawn); });
    for (const msg::Airstrike& a : announced) send_game(world, kEveryone, a);
  }
  // 8. Each guest's streak count and held kinds, when they change.
  std::vector<std::pair<std::int16_t, msg::StreakState>> states;
  for (auto [e, rp, ks, pawn] : world.query<const RemotePlayer, const killstreaks::Killstreak, const combat::Pawn>()) {
    // Both values are fitted to the wire before they are compared, so a change the guest could not
    // see sends nothing: 70000 and 70001 kills both read 65535. The mask keeps the bits of the
    // five kinds.
    const std::pair<std::uint16_t, std::uint8_t> state{static_cast<std::uint16_t>(std::min<std::uint32_t>(ks.kills, 65535)),
                                                       static_cast<std::uint8_t>(ks.held & 0x1f)};
    auto last = st.streak_states.find(rp.id);
    if (last != st.streak_states.end() && last->second == state) continue;
    st.streak_states[rp.id] = state;
    eng::log::debug("netplay: {}'s streak {} (held {:05b})", pawn.name, state.first, state.second);
    states.push_back({rp.id, msg::StreakState{state.first, state.second, {}}});
  }
  for (const auto& [player, m] : states) send_game(world, player, m);
}

void guest_apply_world_event(eng::World& world, const GameMessage& message, float now) {
  if (std::holds_alternative<msg::RoundOver>(message)) {
    eng::log::info("netplay: the round is over");
    killcam::request_final_killcam(world, now);
  } else if (auto* w = std::get_if<msg::MatchWinner>(&message)) {
    if (auto* m = world.try_resource_mut<match::MatchState>()) m->winner = w->name;
  } else if (auto* d = std::get_if<msg::Damaged>(&message)) {
    const std::optional<eng::Entity> me = sole_local_pawn(world);
    if (!me) return;
    std::optional<eng::Entity> attacker;
    // -1 has to be caught before the cast, which would turn it into id 65535.
    if (d->attacker >= 0) attacker = pawn_entity_by_id_or_own(world, static_cast<std::uint16_t>(d->attacker));
    world.send(combat::Damage{*me, std::string(), attacker, static_cast<float>(d->amount),
                              hit_location_of_wire(d->location)});
  } else if (auto* g = std::get_if<msg::ExplosiveGone>(&message)) {
    std::optional<eng::Entity> nearest;
    // The message names no entity, so the match is the nearest explosive of the same weapon, at
    // most 1.5 away; `best` starts as that limit and shrinks with each closer find.
    float best = 1.5f;
    for (auto [e, x, tf] : world.query<const explosives::Explosive, const eng::Transform>()) {
      if (x.weapon != g->weapon) continue;
      const glm::vec3 d = tf.translation - g->position;
      const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (dist <= best) {
        best = dist;
        nearest = e;
      }
    }
    if (!nearest) return;
    auto* x = world.get_mut<explosives::Explosive>(*nearest);
    // One that is already triggered keeps its timer, so a repeated message does not restart it.
    if (x->state == explosives::State::Triggered) return;
    x->state = explosives::State::Triggered;
    x->timer = now;
  } else if (auto* award = std::get_if<msg::AwardEarned>(&message)) {
    const std::optional<eng::Entity> me = sole_local_pawn(world);
    if (!me || award->kind > state::kAwardStreakCalled) return;
    world.send(state::Award{*me, award->kind});
  } else if (auto* n = std::get_if<msg::StreakNotice>(&message)) {
    // These bytes come off the wire, so the kind is checked before it is cast to the enum.
    if (n->zero != 0 || n->kind >= killstreaks::kKindCount || n->flag >= 2) return;
    world.send(killstreaks::StreakNotice{
        killstreaks::StreakNotice::CalledIn{n->name, n->flag, static_cast<killstreaks::StreakKind>(n->kind)}});
  } else if (auto* s = std::get_if<msg::StreakState>(&message)) {
    std::optional<eng::Entity> me;
    std::size_t count = 0;
    for (auto [e, ks] : world.query<const killstreaks::Killstreak>(eng::With<movement::LocalPlayer>{})) {
      me = e;
      ++count;
    }
    if (count != 1) return;
    // `before` refers to the stored component, so the edits go to a copy and the loop keeps
    // comparing with the old bits. With 0b100 held and 0b101 received, bit 0 is added and earned
    // while bit 2 stays quiet. Bits past the known kinds are not looked at.
    const killstreaks::Killstreak& before = *world.get<killstreaks::Killstreak>(*me);
    killstreaks::Killstreak after = before;
    after.kills = s->count;
    std::vector<killstreaks::StreakKind> earned;
    for (killstreaks::StreakKind k : killstreaks::kAllKinds) {
      const std::uint8_t bit = killstreaks::streak_bit(k);
      const bool now_set = (s->held & bit) != 0;
      if (now_set && !before.holds(k)) {
        after.held |= bit;
        earned.push_back(k);
      } else if (!now_set && before.holds(k)) {
        after.held &= static_cast<std::uint8_t>(~bit);
      }
    }
    if (after != before) *world.get_mut<killstreaks::Killstreak>(*me) = std::move(after);
    for (killstreaks::StreakKind k : earned) world.send(killstreaks::StreakNotice{killstreaks::StreakNotice::Earned{s->count, k}});
  } else if (auto* a = std::get_if<msg::Airstrike>(&message)) {
    std::optional<eng::Entity> owner;
    if (a->owner >= 0) owner = pawn_entity_by_id_or_own(world, static_cast<std::uint16_t>(a->owner));
    eng::log::info("netplay: an airstrike on Wrenfall {}", killstreaks::wrenfall_point(a->target));
    if (auto* strikes = world.try_resource_mut<killstreaks::airstrike::Airstrikes>())
      strikes->strikes.push_back(strike_from_announcement(*a, owner, now));
  } else if (auto* sig = std::get_if<msg::StreakSignal>(&message)) {
    // The signal is the kind plus one, so 0 names no kind and would become -1 in the cast below.
    if (sig->kind < 1 || sig->kind > killstreaks::kKindCount) return;
    world.send(killstreaks::StreakNotice{
        killstreaks::StreakNotice::NotAvailable{static_cast<killstreaks::StreakKind>(sig->kind - 1)}});
  }
}

}  // namespace netplay
