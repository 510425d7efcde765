/*
 * Carries a guest's streak requests to the host and takes them in there. On the guest,
 * guest_streak_requests compares the local pawn's laptop and choice with what it last sent, takes
 * its pressed input, and posts messages. On the host, host_streak_request finds the sender's pawn
 * by player id, checks the message and writes to the pawn's components. The checks on choice,
 * target and kind depend on their arguments alone, so they can run without a world.
 */
#include "game/netplay/streaks.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/plugin.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "game/player/local_player.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;
using killstreaks::HardpointInput;
using killstreaks::Killstreak;
using killstreaks::StreakKind;

namespace {

void send_to_host(eng::World& world, const GameMessage& m) {
  online_send_lobby_message(world, 0, mp::lobby::Game{encode_game_message(m)});
}

std::optional<eng::Entity> remote_pawn_of(const eng::World& world, std::int16_t player) {
  for (auto [e, rp] : world.query<const RemotePlayer>())
    if (rp.id == player) return e;
  return std::nullopt;
}

// Heights of the upward-facing surfaces straight below (x, z), searched as
// the streak input searches for a target's ground.
std::vector<float> ground_heights(const eng::World& world, float x, float z) {
  std::vector<float> out;
  const auto& space = world.resource<eng::physics::SpatialQuery>();
  // The ray starts at height 508 and is 1524 long, so it reaches down to -1016. All hits are
  // looked at rather than the first, so a floor under a roof is found too; a normal with y above
  // 0.5 keeps surfaces tilted less than 60 degrees.
  eng::physics::Ray ray{{x, 508.0f, z}, {0.0f, -1.0f, 0.0f}, 1524.0f, true};
  for (const auto& h : space.cast_ray_all(ray, eng::physics::QueryFilter::layers(killstreaks::kStreakSightMask)))
    if (h.normal.y > 0.5f) out.push_back(h.point.y);
  return out;
}

// What guest_streak_requests remembers between frames.
struct GuestStreakMemory {
  bool laptop = false;
  // Empty until the first send, so that a choice of no kinds is still sent once.
  std::optional<std::vector<StreakKind>> sent_choice;
};

}  // namespace

// Repeats are judged against the last kind kept, so {4, 9, 4} yields one 4: the 9 is skipped and
// does not part them. Sorting comes before the cut, so the highest kinds are the ones lost: {3, 2,
// 1, 0} becomes 0, 1, 2. The range check is what makes the later cast to StreakKind valid.
std::vector<StreakKind> streak_choice_from_guest(std::span<const std::uint8_t> kinds) {
  std::vector<std::uint8_t> kept;
  for (std::uint8_t k : kinds) {
    if (k >= killstreaks::kKindCount) continue;
    if (!kept.empty() && kept.back() == k) continue;
    kept.push_back(k);
  }
  std::sort(kept.begin(), kept.end());
  if (kept.size() > 3) kept.resize(3);
  std::vector<StreakKind> out;
  for (std::uint8_t k : kept) out.push_back(static_cast<StreakKind>(k));
  return out;
}

std::optional<glm::vec3> strike_target_on_ground(glm::vec3 claimed, std::span<const float> ground) {
  // The loop below looks at the height alone, so without this check a NaN in x or z would pass
  // into the target.
  if (!std::isfinite(claimed.x) || !std::isfinite(claimed.y) || !std::isfinite(claimed.z)) return std::nullopt;
  std::optional<float> best;
  for (float y : ground) {
    const float d = std::fabs(y - claimed.y);
    // With 7.5 claimed over ground at 8 and 0, the roof is 0.5 away and taken, while the floor is
    // 7.5 away and beyond the slack. On a tie the earlier height stays.
    if (d <= kStrikeTargetSlack && (!best || d < std::fabs(*best - claimed.y))) best = y;
  }
  if (!best) return std::nullopt;
  return glm::vec3(claimed.x, *best, claimed.z);
}

std::optional<StreakKind> call_in_kind(const Killstreak& streaks, const msg::CallIn& call) {
  const std::optional<StreakKind> kind = killstreaks::streak_kind_from_byte(call.kind);
  if (kind && streaks.holds(*kind)) return kind;
  return killstreaks::highest_held(streaks.held);
}

std::optional<std::string_view> call_in_refusal(const Killstreak& streaks, const msg::CallIn& call,
                                                const std::optional<glm::vec3>& target) {
  // The airstrike a guest calls in lands where its laptop aimed, on the map.
  if (call_in_kind(streaks, call) == StreakKind::Airstrike) {
    // Judged on the kind that would be called, not the one asked for: kind 9 falling back to a
    // held airstrike needs a target too. With nothing held there is no kind, and so no refusal.
    if (!call.has_target) return "an airstrike without a target";
    if (!target) return "a target off the map";
  }
  return std::nullopt;
}

// True means the message was one of the three streak requests and is used up, even when the pawn
// is missing or the call-in refused.
bool host_streak_request(eng::World& world, std::int16_t player, const GameMessage& message, float now) {
  if (const auto* call = std::get_if<msg::CallIn>(&message)) {
    const std::optional<eng::Entity> pawn = remote_pawn_of(world, player);
    if (!pawn) return true;
    const Killstreak* ks = world.get<Killstreak>(*pawn);
    if (!ks || !world.has<HardpointInput>(*pawn)) return true;
    std::optional<glm::vec3> target;
    if (call_in_kind(*ks, *call) == StreakKind::Airstrike && call->has_target)
      target = strike_target_on_ground(call->target, ground_heights(world, call->target.x, call->target.z));
    // A refusal returns before the input is touched, so a request already waiting there stays.
    if (auto why = call_in_refusal(*ks, *call, target)) {
      eng::log::debug("netplay: refusing player {}'s call-in: {}", player, *why);
      return true;
    }
    // A later request replaces one still waiting; an unknown kind asks for
    // none, and the streak input then calls in the highest one held.
    HardpointInput& req = *world.get_mut<HardpointInput>(*pawn);
    req.pressed = true;
    req.kind = killstreaks::streak_kind_from_byte(call->kind);
    req.target = target;
    return true;
  }
  if (const auto* choice = std::get_if<msg::StreakChoice>(&message)) {
    const std::optional<eng::Entity> pawn = remote_pawn_of(world, player);
    if (!pawn || !world.has<Killstreak>(*pawn)) return true;
    world.get_mut<Killstreak>(*pawn)->chosen = streak_choice_from_guest(choice->kinds);
    return true;
  }
  if (const auto* laptop = std::get_if<msg::AirstrikeSelecting>(&message)) {
    const std::optional<eng::Entity> pawn = remote_pawn_of(world, player);
    if (!pawn) return true;
    if (laptop->selecting) {
      // The guest's soldier raises the laptop for everyone.
      world.commands().insert(*pawn, killstreaks::hands::CallingIn{now, StreakKind::Airstrike, 1});
    } else if (const auto* c = world.get<killstreaks::hands::CallingIn>(*pawn); c && c->step == 1) {
      // Lowering applies to a laptop still at step 1; a close for a pawn without one, or past that
      // step, changes nothing.
      world.commands().insert(*pawn, killstreaks::hands::CallingIn{now, StreakKind::Airstrike, 3});
    }
    return true;
  }
  return false;
}

void guest_streak_requests(eng::World& world) {
  GuestStreakMemory& memory = world.local<GuestStreakMemory>();
  std::optional<eng::Entity> local;
  std::size_t count = 0;
  for (auto [e, ks, req] : world.query<const Killstreak, const HardpointInput>(eng::With<movement::LocalPlayer>{})) {
    local = e;
    ++count;
  }
  // With no local pawn or several, none is used. `open` below is then false, so a laptop that was
  // up is still reported closed before the early return.
  if (count != 1) local.reset();
  const auto* selecting = world.try_resource<killstreaks::airstrike::Selecting>();

  // 1. The laptop opened or closed.
  const bool open = selecting && local && selecting->pawn == *local;
  if (open != memory.laptop) {
    memory.laptop = open;
    send_to_host(world, msg::AirstrikeSelecting{open});
  }
  if (!local) return;

  // 2. The choice, once at first and again whenever it changes.
  const Killstreak& ks = *world.get<Killstreak>(*local);
  if (!memory.sent_choice || *memory.sent_choice != ks.chosen) {
    memory.sent_choice = ks.chosen;
    msg::StreakChoice m;
    for (StreakKind k : ks.chosen) m.kinds.push_back(static_cast<std::uint8_t>(k));
    send_to_host(world, m);
  }

  // 3. A call-in: the request is taken and reset.
  if (!world.get<HardpointInput>(*local)->pressed) return;
  // Taken and cleared in one go, so one press makes one call-in; a press with nothing held is used
  // up here as well.
  const HardpointInput taken = std::exchange(*world.get_mut<HardpointInput>(*local), HardpointInput{});
  std::optional<StreakKind> kind = taken.kind;
  if (!kind || !ks.holds(*kind)) kind = killstreaks::highest_held(ks.held);
  if (!kind) return;

  // 4. The airstrike without a target opens the laptop, or closes it.
  if (*kind == StreakKind::Airstrike && !taken.target) {
    // Step 1 has already run, so the host hears of this change on a later run.
    if (selecting) world.commands().remove_resource<killstreaks::airstrike::Selecting>();
    else world.commands().insert_resource(killstreaks::airstrike::Selecting{*local});
    return;
  }
  // 5. Anything else goes to the host.
  if (selecting) world.commands().remove_resource<killstreaks::airstrike::Selecting>();
  eng::log::info("netplay: calling in {}", killstreaks::streak_display_name(*kind));
  // The kind sent is the one resolved above. Without a target the vector is a filler, and
  // has_target tells the host so.
  send_to_host(world, msg::CallIn{static_cast<std::uint8_t>(*kind), taken.target.has_value(),
                                  taken.target.value_or(glm::vec3(0.0f))});
}

}  // namespace netplay
