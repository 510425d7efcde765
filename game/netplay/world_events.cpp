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
#include "game/modes/objectives.hpp"
#include "game/netplay/netplay_plugin.hpp"
#include "game/netplay/relays.hpp"
#include "game/netplay/session.hpp"
#include "game/netplay/world_state.hpp"
#include "game/player/local_player.hpp"
#include "game/tdm/match.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

namespace {

void send_game(eng::World& world, int target, const GameMessage& m) {
  online_send_lobby_message(world, target, mp::lobby::Game{encode_game_message(m)});
}

struct HostEventState {
  std::array<std::uint8_t, 8> flag_owners;
  std::optional<ObjectiveTriple> triple;
  std::uint8_t round_winner = modes::kNone;
  bool winner_sent = false;
  std::map<std::int16_t, DamageAccumulator> damage;
  HostEventState() { flag_owners.fill(255); }
};

}  // namespace

std::vector<std::pair<std::int16_t, msg::Damaged>> damage_feedback(std::map<std::int16_t, DamageAccumulator>& sums,
                                                                   const std::vector<DamageHit>& hits, float now) {
  for (const DamageHit& h : hits) {
    if (!(h.amount > 0.0f)) continue;
    DamageAccumulator& a = sums[h.player];
    a.amount += h.amount;
    a.attacker = h.attacker;
    a.location = h.location;
  }
  std::vector<std::pair<std::int16_t, msg::Damaged>> out;
  for (auto& [player, a] : sums) {
    if (!(a.amount > 0.0f) || now < a.next_send) continue;
    const float rounded = std::round(a.amount);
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
  if (const auto* o = world.try_resource<modes::Objectives>()) {
    for (const modes::Flag& f : o->flags) {
      const std::uint8_t last = st.flag_owners[f.label & 7];
      if (last != f.owner)
        eng::log::info("netplay: objective: flag {} now {}", static_cast<char>(f.label), team_text(f.owner));
    }
    st.flag_owners.fill(255);
    for (const modes::Flag& f : o->flags) st.flag_owners[f.label & 7] = f.owner;
    const ObjectiveTriple t = objective_triple(*o);
    if (!st.triple || *st.triple != t) {
      st.triple = t;
      eng::log::info("{}", objective_triple_line(t));
    }
    // 2. Round over, once as the winner appears.
    if (o->result_team != modes::kNone && st.round_winner == modes::kNone)
      send_game(world, kEveryone, msg::RoundOver{});
    st.round_winner = o->result_team;
  } else {
    st.round_winner = modes::kNone;
  }
  // 3. The match winner's name.
  if (const auto* m = world.try_resource<tdm::MatchState>(); m && m->outcome != tdm::kRunning) {
    if (!st.winner_sent) {
      st.winner_sent = true;
      if (m->winner) send_game(world, kEveryone, msg::MatchWinner{mp::sanitize_player_name(*m->winner)});
    }
  } else {
    st.winner_sent = false;
  }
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
}

void guest_apply_world_event(eng::World& world, const GameMessage& message, float now) {
  if (std::holds_alternative<msg::RoundOver>(message)) {
    eng::log::info("netplay: the round is over");
    killcam::request_final_killcam(now);
  } else if (auto* w = std::get_if<msg::MatchWinner>(&message)) {
    if (auto* m = world.try_resource_mut<tdm::MatchState>()) m->winner = w->name;
  } else if (auto* d = std::get_if<msg::Damaged>(&message)) {
    const std::optional<eng::Entity> me = sole_local_pawn(world);
    if (!me) return;
    std::optional<eng::Entity> attacker;
    if (d->attacker >= 0) attacker = pawn_entity_by_id_or_own(world, static_cast<std::uint16_t>(d->attacker));
    world.send(combat::Damage{*me, std::string(), attacker, static_cast<float>(d->amount),
                              hit_location_of_wire(d->location)});
  } else if (auto* g = std::get_if<msg::ExplosiveGone>(&message)) {
    std::optional<eng::Entity> nearest;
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
    if (x->state == explosives::State::Triggered) return;
    x->state = explosives::State::Triggered;
    x->timer = now;
  }
  // Awards and kill-streak messages have nothing to reach on this side yet.
}

}  // namespace netplay
