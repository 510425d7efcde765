// Streak input and calling in: keys (or a bot's or remote player's request)
// become HardpointInput; the call-in uses the held kind: the UAV to the
// radar, the airstrike to its queue or the laptop selection, the care
// package, sentry gun and helicopter to their pending call lists.
#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/state/award.hpp"
#include "game/state/match_random.hpp"
#include "game/state/ui_focus.hpp"

namespace killstreaks {
namespace {

using eng::KeyCode;

// Remote players' targets come off the network: only finite points within
// this many metres of the origin are taken.
constexpr float kTargetLimit = 100000.0f;

// The limit is strict and holds for each axis by itself: 99999 on both x and z passes, while
// exactly 100000 on one axis is refused. NaN and infinities fail the finite test.
bool usable_target(const glm::vec3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::abs(p.x) < kTargetLimit &&
         std::abs(p.y) < kTargetLimit && std::abs(p.z) < kTargetLimit;
}

// A local player's pawn: every split-screen slot's, or the local player's.
struct LocalPawn {
  eng::Entity e;
  combat::Pawn pawn;
  std::uint64_t slot = 0;
  // Empty when the pawn has no transform; such a player still hears announcements but gets no
  // airstrike warning.
  std::optional<glm::vec3> pos;
  bool alive = false;
};

// The local players' pawns in slot order.
std::vector<LocalPawn> local_pawns(const eng::World& world) {
  std::vector<LocalPawn> out;
  for (auto [e, pawn, tf, dead] : world.query<const combat::Pawn, const eng::Transform*, const movement::Dead*>()) {
    const std::optional<std::uint64_t> slot = local_slot_of(world, e);
    if (!slot) continue;
    out.push_back({e, pawn, *slot, tf ? std::optional(tf->translation) : std::nullopt, dead == nullptr});
  }
  // Query order is not slot order, so sorting fixes the order in which the players' lines are
  // said.
  std::stable_sort(out.begin(), out.end(), [](const LocalPawn& a, const LocalPawn& b) { return a.slot < b.slot; });
  return out;
}

// The one speaker says each local player's announcer line in that player's
// team's voice: `line` gives the line a local player hears (none for
// nothing), and a line two players would hear alike is said once.
template <class Line>
void announce(audio::Sfx& sfx, const modes::AnnouncerPrefixes* prefixes, std::span<const LocalPawn> locals,
              Line line, float now) {
  if (!prefixes) return;
  std::vector<std::string> said;
  for (const LocalPawn& l : locals) {
    const std::optional<std::string_view> what = line(l);
    if (!what) continue;
    // The prefix comes from the listener's team, not the caller's. When a UAV is called in
    // free-for-all with two local players, the caller's line and the enemy line give two different
    // aliases, so both are said; two teammates give the same alias, and it is said once.
    std::string alias = fmt::format("{}_1mc_{}", prefixes->of(static_cast<std::uint8_t>(l.pawn.team)), *what);
    if (std::find(said.begin(), said.end(), alias) != said.end()) continue;
    sfx.play_after(alias, std::nullopt, now, 0.0f);
    said.push_back(std::move(alias));
  }
}

}  // namespace

bool streak_selector_open(const eng::World& world) {
  const auto* s = world.try_resource<StreakSelectorOpen>();
  return s && s->open;
}

glm::vec3 view_direction(float yaw, float pitch) { return movement::view_direction(yaw, pitch); }

// Divides by 0.0254, rounds to whole numbers and reorders the axes to x, -z, y. The point (2.54,
// 0.254, -1.27) becomes "[100.0, 50.0, 10.0]".
std::string wrenfall_point(glm::vec3 p) {
  const auto whole = [](float v) { return static_cast<double>(std::round(v / 0.0254f)); };
  // -0.0 prints as "-0.0"; a whole zero is written without the sign.
  const auto fix = [](double v) { return v == 0.0 ? 0.0 : v; };
  return fmt::format("[{:.1f}, {:.1f}, {:.1f}]", fix(whole(p.x)), fix(whole(-p.z)), fix(whole(p.y)));
}

// Moves the selector by one step and returns the kind picked in it, or none. `aim` is only ever
// raised here, so the caller sets its starting value. The selector may change even when none is
// returned.
std::optional<killstreaks::StreakKind> streak_input_step(killstreaks::Killstreak& ks, const StreakKeys& keys, float now, bool selecting,
                                            bool& aim) {
  const std::vector<killstreaks::StreakKind> held = killstreaks::held_kinds(ks.held);
  std::optional<killstreaks::StreakKind> selection;
  // The loop does not stop at a match, so with two slot keys down in one step the higher slot
  // wins. A slot key also closes an open selector.
  for (std::size_t i = 0; i < 3; ++i) {
    if (keys.slot[i] && ks.chosen.size() > i) {
      selection = ks.chosen[i];
      ks.selector = killstreaks::SelectorIdle{};
    }
  }
  if (keys.any && keys.f13) {
    // The order of these cases matters: during a laptop selection F13 confirms the airstrike, and
    // only otherwise does it pick from or open the selector.
    if (selecting) {
      aim = true;
      selection = killstreaks::StreakKind::Airstrike;
    } else if (auto* open = std::get_if<killstreaks::SelectorOpen>(&ks.selector)) {
      // The index was stored in an earlier step and held kinds may have been used up since. An
      // index past the end picks nothing but still closes the selector.
      selection = open->index < held.size() ? std::optional(held[open->index]) : std::nullopt;
      ks.selector = killstreaks::SelectorIdle{};
    } else if (!held.empty()) {
      // Opens on the last held kind: with three held the index is 2. The block below sees it open
      // in the same step and may already move it.
      ks.selector = killstreaks::SelectorOpen{held.size() - 1, now};
    }
  }
  // With nothing held there is no valid index, so the selector falls to idle, which also keeps
  // size() - 1 from wrapping below.
  if (auto* open = std::get_if<killstreaks::SelectorOpen>(&ks.selector); open && !held.empty()) {
    const std::size_t last = held.size() - 1;
    if (!keys.any) {
      // Without a key press the time keeps running from the last move, and the index is pulled
      // back into range in case fewer kinds are held. At exactly kSelectorTimeout the selector is
      // still open.
      if (now - open->since <= kSelectorTimeout) open->index = std::min(open->index, last);
      else ks.selector = killstreaks::SelectorIdle{};
    } else if (keys.f14 || now - open->since > kSelectorTimeout) {
      ks.selector = killstreaks::SelectorIdle{};
    } else {
      // Moves clamp at the ends and do not wrap. With three held, F15 at index 2 stays at 2 but
      // restarts the timeout; F15 and F16 together at index 2 give 2, then 1. Another key changes
      // neither the index nor the time.
      std::size_t i = std::min(open->index, last);
      float since = open->since;
      if (keys.f15) {
        i = std::min(i + 1, last);
        since = now;
      }
      if (keys.f16) {
        i = i > 0 ? i - 1 : 0;
        since = now;
      }
      ks.selector = killstreaks::SelectorOpen{i, since};
    }
  } else {
    ks.selector = killstreaks::SelectorIdle{};
  }
  // A slot key names a chosen kind whether or not it has been earned, so the pick is checked
  // against what is held last of all.
  if (selection && !ks.holds(*selection)) return std::nullopt;
  return selection;
}

// Picks the highest hit no more than 63.5 above ref_y, which passes over roofs far overhead. With
// ref_y 10 the limit is 73.5, so hits 80, 12 and 3 give 12. If all hits are above the limit, as
// with 80 and 90, the lowest, 80, is taken. No hits give ref_y itself.
glm::vec3 ground_point_from_hits(float x, float z, float ref_y, std::span<const float> hits) {
  std::optional<float> highest, lowest;
  for (float y : hits) {
    if (y <= ref_y + 63.5f && (!highest || y > *highest)) highest = y;
    if (!lowest || y < *lowest) lowest = y;
  }
  if (highest) return {x, *highest, z};
  if (lowest) return {x, *lowest, z};
  return {x, ref_y, z};
}

glm::vec3 ground_point_below(const eng::World& world, float x, float z, float ref_y) {
  std::vector<float> hits;
  if (const auto* space = world.try_resource<eng::physics::SpatialQuery>()) {
    // Runs straight down from y 508 to y -1016. Every hit is wanted, not just the first, because
    // the first may be a roof above the reference height.
    eng::physics::Ray ray{{x, 508.0f, z}, {0.0f, -1.0f, 0.0f}, 1524.0f, true};
    for (const auto& h : space->cast_ray_all(ray, eng::physics::QueryFilter::layers(kStreakSightMask)))
      if (h.normal.y > 0.5f) hits.push_back(h.point.y);
  }
  return ground_point_from_hits(x, z, ref_y, hits);
}

void streak_input(eng::World& world) {
  // Cleared on each run and set again below if some selector is open, so it cannot stay set after
  // its player leaves.
  world.init_resource<StreakSelectorOpen>().open = false;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto* selecting = world.try_resource<airstrike::Selecting>();
  const std::optional<eng::Entity> chooser = selecting ? std::optional(selecting->pawn) : std::nullopt;
  const bool shared_screen = splitscreen::local_player_count(world) >= 2;
  const auto& space = world.resource<eng::physics::SpatialQuery>();

  struct Aimed {
    eng::Entity e;
    glm::vec3 eye, dir;
    float height;
  };
  std::vector<Aimed> aimed;
  bool any_open = false;
  for (auto [e, ks, req, input, tf, view, mover] :
       world.query<eng::Mut<killstreaks::Killstreak>, eng::Mut<killstreaks::HardpointInput>, const splitscreen::PlayerInput,
                   const eng::Transform*, const movement::ViewAngles*, const movement::Mover*>()) {
    if (!input.active) {
      // Written only when it is open, so an idle selector is not touched on each run.
      if (!std::holds_alternative<killstreaks::SelectorIdle>(ks.selector)) ks.selector = killstreaks::SelectorIdle{};
      continue;
    }
    StreakKeys keys;
    keys.slot[0] = input.key_pressed(KeyCode::Digit5);
    keys.slot[1] = input.key_pressed(KeyCode::Digit6);
    keys.slot[2] = input.key_pressed(KeyCode::Digit7);
    keys.f13 = input.key_pressed(KeyCode::F13);
    keys.f14 = input.key_pressed(KeyCode::F14);
    keys.f15 = input.key_pressed(KeyCode::F15);
    keys.f16 = input.key_pressed(KeyCode::F16);
    keys.any = !input.keys.get_just_pressed().empty();
    // With two or more local players an airstrike is aimed by the view at once. With one, aim
    // turns true only when F13 confirms a laptop selection, so the first request goes out without
    // a target and call_in_streaks starts the selection.
    bool aim = shared_screen;
    const std::optional<killstreaks::StreakKind> kind = streak_input_step(ks, keys, now, chooser && *chooser == e, aim);
    if (std::holds_alternative<killstreaks::SelectorOpen>(ks.selector)) any_open = true;
    if (!kind) continue;
    // The request stays on the pawn until call_in_streaks takes and empties it.
    req.pressed = true;
    req.kind = kind;
    if (aim && *kind == killstreaks::StreakKind::Airstrike && tf) {
      const float eye_height = mover ? mover->eye_height : 1.524f;
      const glm::vec3 eye = tf->translation + glm::vec3(0.0f, eye_height, 0.0f);
      const glm::vec3 dir = view ? view_direction(view->yaw, view->pitch) : glm::vec3(0, 0, -1);
      aimed.push_back({e, eye, dir, tf->translation.y});
    }
  }
  if (any_open) world.resource_mut<StreakSelectorOpen>().open = true;
  // Rays are cast after the query loop, from copied eye positions, and each target is written back
  // by looking the pawn up again.
  for (const Aimed& a : aimed) {
    // A ray that hits nothing keeps its far end, so aiming at the sky still gives a point, which
    // is then dropped to the ground. The pawn's own height is the reference for that drop.
    glm::vec3 end = a.eye + a.dir * kAimRayLength;
    const eng::physics::Ray ray{a.eye, a.dir, kAimRayLength, true};
    if (auto hit = space.cast_ray(ray, eng::physics::QueryFilter::layers(kStreakSightMask))) end = hit->point;
    const glm::vec3 target = ground_point_below(world, end.x, end.z, a.height);
    if (auto* req = world.get_mut<killstreaks::HardpointInput>(a.e)) req->target = target;
  }
}

// Works in two passes: first it takes and empties the requests, then it carries them out in turn.
// A streak is spent only if its case sets `used`; a refused call leaves it held.
void call_in_streaks(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::uint8_t mode = combat::match_mode(world);
  const bool ffa = mode == combat::kModeFreeForAll;

  // Each local player's side: in free-for-all the player's own pawn (by its
  // id), otherwise the player's team.
  const std::vector<LocalPawn> locals = local_pawns(world);
  const auto same_side = [&](const LocalPawn& l, const combat::Pawn& p) {
    return ffa ? p.id == l.pawn.id : p.team == l.pawn.team;
  };
  const auto local_of = [&](eng::Entity e) -> const LocalPawn* {
    for (const LocalPawn& l : locals)
      if (l.e == e) return &l;
    return nullptr;
  };
  // The airstrike's laptop selection is the first local player's (the
  // other split-screen players aim theirs at once).
  const std::optional<eng::Entity> chooser = [&]() -> std::optional<eng::Entity> {
    for (auto [e] : world.query<>(eng::With<movement::LocalPlayer, combat::Pawn>{})) return e;
    return std::nullopt;
  }();

  struct Request {
    eng::Entity e;
    combat::Pawn pawn;
    killstreaks::StreakKind kind;
    std::optional<glm::vec3> target;
    bool slot, remote;
  };
  std::vector<Request> requests;
  for (auto [e, ks, req, pawn, dead, slot, remote] :
       world.query<const killstreaks::Killstreak, eng::Mut<killstreaks::HardpointInput>, const combat::Pawn, const movement::Dead*,
                   const splitscreen::LocalSlot*, const netplay::RemotePlayer*>()) {
    const killstreaks::HardpointInput taken = req;
    // Emptied before the checks below, so a request made while dead or holding nothing is dropped
    // and does not fire later. A request that is already empty is not written.
    if (taken != killstreaks::HardpointInput{}) req = killstreaks::HardpointInput{};
    std::optional<killstreaks::StreakKind> kind = taken.kind;
    // A press with no kind, or with one that is not held, falls back to the highest held kind.
    if (!kind || !ks.holds(*kind)) kind = killstreaks::highest_held(ks.held);
    if (!kind || dead || !taken.pressed) continue;
    std::optional<glm::vec3> target = taken.target;
    // A refused target counts as none, so an airstrike from a remote player with a bad point does
    // nothing and stays held.
    if (target && !usable_target(*target)) target.reset();
    requests.push_back({e, pawn, *kind, target, slot != nullptr, remote != nullptr});
  }
  if (requests.empty()) return;

  auto& sfx = world.resource_mut<audio::Sfx>();
  const auto* prefixes = world.try_resource<modes::AnnouncerPrefixes>();
  // Counted once before the loop. Two helicopter requests in one run are kept apart by the pending
  // list instead: the first call fills it and the second is refused.
  const bool heli_flying = world.count<killstreaks::helicopter::Helicopter>() > 0;
  auto commands = world.commands();
  for (const Request& r : requests) {
    const auto ours_or = [&](std::string_view our_line, std::optional<std::string_view> their_line) {
      // Holds r by reference, so the closure must be used within this turn of the loop, as
      // announce does.
      return [&, our_line, their_line](const LocalPawn& l) {
        return same_side(l, r.pawn) ? std::optional(our_line) : their_line;
      };
    };
    bool used = false;
    switch (r.kind) {
      case killstreaks::StreakKind::Uav: {
        // In free-for-all the sweep belongs to the calling pawn, since pawns that share a team
        // number are still opponents there.
        const killstreaks::uav::Owner owner = ffa ? killstreaks::uav::Owner{killstreaks::uav::PawnOwner{r.e}}
                                     : killstreaks::uav::Owner{killstreaks::uav::TeamOwner{static_cast<std::uint8_t>(r.pawn.team)}};
        killstreaks::uav::radar_call(world.resource_mut<killstreaks::uav::Radar>(), owner, now);
        announce(sfx, prefixes, locals, ours_or("ouruavonline", "enemyuavair"), now);
        used = true;
        break;
      }
      case killstreaks::StreakKind::CarePackage: {
        auto& calls = world.resource_mut<carepackage::Calls>().pawns;
        // A pawn whose earlier call is still pending keeps the streak; without this check two
        // presses would spend a second one on the same delivery.
        if (std::find(calls.begin(), calls.end(), r.e) != calls.end()) break;
        calls.push_back(r.e);
        used = true;
        break;
      }
      case killstreaks::StreakKind::Sentry: {
        auto& calls = world.resource_mut<sentry::Calls>().pawns;
        if (std::find(calls.begin(), calls.end(), r.e) != calls.end()) break;
        calls.push_back(r.e);
        used = true;
        break;
      }
      case killstreaks::StreakKind::Airstrike: {
        const auto* selecting = world.try_resource<airstrike::Selecting>();
        if (r.target) {
          airstrike::MatchDraws draws(state::match_random(world));
          airstrike::queue_airstrike(world.resource_mut<airstrike::Airstrikes>(), r.e, *r.target, now, draws);
          // The confirmed target ends the selection, but only the caller's own; another pawn's
          // strike leaves it open.
          if (selecting && selecting->pawn == r.e) world.remove_resource<airstrike::Selecting>();
          if (!combat::match_hardcore(world))
            for (const LocalPawn& l : locals) {
              if (!l.alive || !l.pos || !same_side(l, r.pawn)) continue;
              // Height is left out: a player at (3, 50, 4) is 5 away from a target at the origin.
              // The warning goes to the caller's side, the caller included.
              const glm::vec2 d(l.pos->x - r.target->x, l.pos->z - r.target->z);
              if (glm::length(d) <= kWarningRadius)
                world.send(StreakNotice{StreakNotice::AirstrikeWarning{}, l.slot});
            }
          announce(sfx, prefixes, locals, ours_or("friendlyair", std::nullopt), now);
          used = true;
        } else if (chooser && *chooser == r.e) {
          if (!selecting) world.insert_resource(airstrike::Selecting{r.e});
          else world.remove_resource<airstrike::Selecting>();
        }
        break;
      }
      case killstreaks::StreakKind::Helicopter: {
        auto& calls = world.resource_mut<helicopter::Calls>().list;
        if (heli_flying || !calls.empty()) {
          // Only a local caller is told that the helicopter is taken; a bot's or remote player's
          // request just ends here.
          if (const LocalPawn* l = local_of(r.e))
            world.send(StreakNotice{StreakNotice::NotAvailable{killstreaks::StreakKind::Helicopter}, l->slot});
          break;
        }
        calls.push_back({r.e, static_cast<std::uint8_t>(r.pawn.team)});
        announce(sfx, prefixes, locals, ours_or("friendlyheli", "enemyheli"), now);
        used = true;
        break;
      }
    }
    if (!used) continue;
    // Pawns in a local slot are left out. The last value is 2 only for a remote player's airstrike
    // and 0 in all other cases.
    if (!r.slot && (r.kind == killstreaks::StreakKind::Uav || r.kind == killstreaks::StreakKind::Airstrike || r.kind == killstreaks::StreakKind::Helicopter))
      commands.insert(r.e, hands::CallingIn{now, r.kind,
                                            static_cast<std::uint8_t>(r.kind == killstreaks::StreakKind::Airstrike && r.remote ? 2 : 0)});
    // Clears this kind's bit and leaves the others: with held at 5 and a bit of 4, 1 remains. The
    // inversion widens to int, hence the cast back.
    if (auto* ks = world.get_mut<killstreaks::Killstreak>(r.e)) ks->held &= static_cast<std::uint8_t>(~streak_bit(r.kind));
    world.send(state::Award{r.e, state::kAwardStreakCalled});
    world.send(StreakNotice{StreakNotice::CalledIn{r.pawn.name, static_cast<std::uint8_t>(r.pawn.team), r.kind}});
  }
}

void airstrike_cursor(eng::World& world) {
  // Kept between runs, so the end of a selection is noticed once and the cursor is locked again
  // once, not on each run.
  bool& was_selecting = world.local<bool>();
  const bool menu_open = state::ui_focus_of(world).menu_open;
  const eng::Window* win = nullptr;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    win = &w;
    break;
  }
  const auto set_cursor = [&](eng::CursorGrabMode grab, bool visible) {
    if (win) eng::request_cursor(world, {visible, grab});
  };
  if (const auto* selecting = world.try_resource<airstrike::Selecting>()) {
    const eng::Entity pawn = selecting->pawn;
    // Whether the entity still exists is asked first, before its components are looked at.
    if (world.is_alive(pawn) && !world.has<movement::Dead>(pawn) && !menu_open) {
      if (win) {
        const bool grabbed = eng::requested_cursor(world)->grab_mode != eng::CursorGrabMode::None;
        const bool laptop = player::laptop_screen::laptop_screen_on(world);
        // The cursor is locked while the laptop is on and freed while it is off, and a request is
        // made only when the present state differs. Locking also waits for window focus.
        if (laptop && !grabbed && win->focused) set_cursor(eng::CursorGrabMode::Locked, false);
        else if (!laptop && grabbed) set_cursor(eng::CursorGrabMode::None, false);
      }
      was_selecting = true;
      return;
    }
    // Reached when the pawn is gone or dead or a menu opens: each of them cancels the selection,
    // and the streak stays held.
    world.commands().remove_resource<airstrike::Selecting>();
  }
  // An open menu keeps the cursor as it is. The flag is cleared all the same, so closing the menu
  // later does not lock the cursor from here.
  if (was_selecting && !menu_open) set_cursor(eng::CursorGrabMode::Locked, false);
  was_selecting = false;
}

// Works by resetting the keys in the player's input, so it affects only code that reads that input
// afterwards. Players with neither component are left alone.
void hold_back_keys(eng::World& world) {
  constexpr KeyCode kAlways[] = {KeyCode::KeyR,   KeyCode::KeyV,   KeyCode::KeyG,   KeyCode::Digit1, KeyCode::Digit2,
                                 KeyCode::Digit3, KeyCode::Digit4, KeyCode::KeyI,   KeyCode::KeyB};
  constexpr KeyCode kStreakKeys[] = {KeyCode::Digit5, KeyCode::Digit6, KeyCode::Digit7, KeyCode::F13};
  for (auto [e, input, hands, carrying] :
       world.query<eng::Mut<splitscreen::PlayerInput>, const hands::HardpointHands*, const sentry::Carrying*>()) {
    if (!hands && !carrying) continue;
    for (KeyCode k : kAlways) input.keys.reset(k);
    // Streak keys get through only in the hold state of HardpointHands, where a slot key or F13
    // must still reach streak_input_step. A pawn that is only carrying has them held back too.
    if (!(hands && (hands->hold || hands->phase == hands::HandsPhase::Hold)))
      for (KeyCode k : kStreakKeys) input.keys.reset(k);
    for (eng::MouseButton b : {eng::MouseButton::left(), eng::MouseButton::right(), eng::MouseButton::middle()})
      input.mouse.reset(b);
  }
}

// Empties the radar, the strikes, the pending calls and the laptop selection. The pawns' own held
// kinds and selectors are not touched here.
void streak_match_reset(eng::World& world) {
  world.resource_mut<killstreaks::uav::Radar>().sweeps.clear();
  world.resource_mut<airstrike::Airstrikes>().strikes.clear();
  world.resource_mut<helicopter::Calls>().list.clear();
  world.resource_mut<carepackage::Calls>().pawns.clear();
  world.resource_mut<sentry::Calls>().pawns.clear();
  world.remove_resource<airstrike::Selecting>();
  // The helicopters are gathered first and despawned after the loop, so the world does not change
  // while the query walks it.
  std::vector<eng::Entity> helis;
  for (auto [e, h] : world.query<const killstreaks::helicopter::Helicopter>()) helis.push_back(e);
  for (eng::Entity e : helis) world.despawn(e);
}

}  // namespace killstreaks
