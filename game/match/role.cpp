/*
 * Answers the role questions from two resources, the app's GameState and the NetStart record. Host
 * and guest both also need a running match, so a record present outside InGame makes this machine
 * neither, and not_net_guest is then true.
 */
#include "game/match/records/role.hpp"

#include "engine/core/state.hpp"
#include "game/state/game_state.hpp"

namespace match {

bool in_match(const eng::World& world) {
  const auto* st = world.try_resource<eng::State<GameState>>();
  return st && st->get() == GameState::InGame;
}
bool not_net_guest(const eng::World& world) { return !match::is_guest(world); }
bool match_authority(const eng::World& world) { return in_match(world) && not_net_guest(world); }

}  // namespace match

namespace match {

bool is_host(const eng::World& w) {
  const auto* s = w.try_resource<NetStart>();
  return match::in_match(w) && s && s->player == 0;
}
bool is_guest(const eng::World& w) {
  const auto* s = w.try_resource<NetStart>();
  return match::in_match(w) && s && s->player != 0;
}
std::optional<std::uint8_t> guest_start_team(const eng::World& w) {
  const auto* s = w.try_resource<NetStart>();
  // InGame is not asked for here, so the record alone decides.
  if (!s || s->player == 0) return std::nullopt;
  for (const multiplayer::protocol::Member& m : s->members)
    if (m.peer == s->player) return m.team;
  return std::nullopt;
}

}  // namespace match
