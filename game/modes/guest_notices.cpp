#include "game/modes/guest_notices.hpp"

#include <algorithm>
#include <array>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/pawn.hpp"
#include "game/fx/fx.hpp"
#include "game/match/records/role.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/koth.hpp"
#include "game/modes/sd.hpp"
#include "game/netplay/netplay.hpp"
#include "game/splitscreen/local_slot.hpp"

namespace modes {
namespace {

// How far the guest's reckoning of the HQ's offline time can be ahead of
// the host's (the snapshots' uneven delay).
constexpr float kHqClockSlack = 0.25f;

struct GuestSeen {
  std::optional<match::Objectives> last;
  float seen_at = 0.0f;
  float last_tick = -1e9f;
  std::array<bool, 2> last_alive_said{};  // per team, Allies first
  float round_seen_at = 0.0f;
  std::uint32_t restarts = 0;  // the host's restarts in place seen, as the state was noted
};

}  // namespace

void guest_objective_changes(const match::Objectives& before, const match::Objectives& after, float now, bool sabotage,
                             const GuestPawns& pawns, GuestObjectiveChanges& out) {
  // A flag's owner changing to a team is its capture; a team starting to
  // take it, its securing. A flag going back to nobody is the match's reset.
  if (before.flags.size() == after.flags.size())
    for (std::size_t i = 0; i < after.flags.size(); ++i) {
      const match::Flag& b = before.flags[i];
      const match::Flag& a = after.flags[i];
      if (a.label != b.label) continue;
      if (a.owner != b.owner) {
        if (a.owner != match::kNone) dom::flag_taken_notices(a.label, a.owner, b.owner, out.notices);
      } else if (a.capturing != match::kNone && a.capturing != b.capturing) {
        dom::flag_securing_notices(a.label, a.capturing, a.owner, out.notices);
      }
    }

  if (after.overtime && !before.overtime) notice_both_teams(out.notices, "overtime");

  // The HQ coming up, taken, and a held one going away: destroyed when the
  // other team was taking it before its held time ran out, else offline. A
  // neutral one going away is the match's restart.
  if (before.hq_state == 2 && after.hq_state != 2) koth::hq_up_notices(out.notices);
  if (after.hq_state == 1 && (before.hq_state != 1 || before.hq_owner != after.hq_owner))
    koth::hq_taken_notices(after.hq_owner, out.notices);
  if (before.hq_state == 1 && after.hq_state != 1) {
    const bool being_taken = before.hq_progress_team != match::kNone && before.hq_progress_team != before.hq_owner;
    koth::hq_gone_notices(being_taken && now + kHqClockSlack < before.hq_offline_at, out.notices);
  }

  if (before.bomb_state == 2 || after.bomb_state == 2) return;
  // A round's start or end moves the bomb without anybody's doing.
  const bool same_round = before.result_team == after.result_team;
  bool blast = false;
  if (before.sites.size() == after.sites.size())
    for (std::size_t i = 0; i < after.sites.size(); ++i) blast |= after.sites[i].destroyed && !before.sites[i].destroyed;
  if (blast) {
    out.effects.emplace_back(kBombBlastEffect, before.bomb_position);
    out.sounds.emplace_back(kBombBlastSound, before.bomb_position);
  }
  if (before.bomb_state != 1 && after.bomb_state == 1) notice_both_teams(out.notices, "bomb_planted");
  if (before.bomb_state == 1 && after.bomb_state != 1 && !blast) {
    // Search and destroy's defuse ends the round; sabotage's hands the bomb
    // to the defuser.
    const bool defused = sabotage ? same_round && after.carrier.has_value() : after.result_key == "MP_BOMB_DEFUSED";
    if (defused) {
      out.sounds.emplace_back(kBombDefusedSound, before.bomb_position);
      notice_both_teams(out.notices, "bomb_defused");
    }
  }
  if (same_round && before.bomb_state == 0 && after.bomb_state == 0) {
    if (!before.carrier && after.carrier) {
      if (auto team = pawns.team(*after.carrier)) out.notices.push_back({*team, "bomb_taken"});
    } else if (before.carrier && !after.carrier) {
      if (!sabotage) out.notices.push_back({after.attacking_team, "bomb_lost"});
      else if (auto team = pawns.team(*before.carrier)) out.notices.push_back({*team, "bomb_lost"});
    }
  }
  for (const match::UseProgress& u : after.use_progress) {
    const bool going = std::any_of(before.use_progress.begin(), before.use_progress.end(),
                                   [&](const match::UseProgress& p) { return p.pawn == u.pawn; });
    if (going) continue;
    if (auto at = pawns.position(u.pawn)) out.sounds.emplace_back(use_start_sound(u.defusing), *at);
  }
}

bool guest_objective_presentation_runs(const eng::World& world) {
  return match::is_guest(world) &&
         (mode_is_dom(world) || mode_is_sd(world) || mode_is_sab(world) || mode_is_koth(world));
}

void guest_objective_presentation(eng::World& world) {
  const match::Objectives& o = world.resource<match::Objectives>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  GuestSeen& seen = world.local<GuestSeen>();
  const auto* guest = world.try_resource<netplay::GuestState>();
  const std::uint32_t restarts = guest ? guest->restarts : 0;
  // The first frame of a match (a gap in the frames is the time out of one)
  // and the host's restart in place only note the state: the restart puts
  // the objectives back (a held HQ gone, the flags neutral, the bomb home)
  // without anybody's doing, and the host's players hear nothing of it.
  if (!seen.last || now - seen.seen_at > 1.0f || restarts != seen.restarts) {
    seen = GuestSeen{o, now, -1e9f, {}, now, restarts};
    return;
  }
  GuestPawns pawns;
  pawns.team = [&](eng::Entity e) -> std::optional<std::uint8_t> {
    const auto* pawn = world.is_alive(e) ? world.get<combat::Pawn>(e) : nullptr;
    if (!pawn) return std::nullopt;
    return static_cast<std::uint8_t>(pawn->team);
  };
  pawns.position = [&](eng::Entity e) -> std::optional<glm::vec3> {
    const auto* tf = world.is_alive(e) ? world.get<eng::Transform>(e) : nullptr;
    if (!tf) return std::nullopt;
    return tf->translation;
  };
  GuestObjectiveChanges changes;
  guest_objective_changes(*seen.last, o, now, mode_is_sab(world), pawns, changes);
  if (o.bomb_state == 1 && now - seen.last_tick >= 1.0f) {
    seen.last_tick = now;
    changes.sounds.emplace_back(kBombTickSound, o.bomb_position);
  }

  const LocalTeams local = local_teams(world);
  std::vector<std::uint8_t> last_alive_teams;
  if (mode_is_sd(world)) {
    if (seen.last->result_team != match::kNone && o.result_team == match::kNone) {
      seen.last_alive_said = {};
      seen.round_seen_at = now;
    }
    for (const std::uint8_t team : {match::kAllies, match::kAxis})
      if (local.has(team) && !seen.last_alive_said[team] && o.result_team == match::kNone &&
          now - seen.round_seen_at > 1.0f && sd::last_alive(world, team)) {
        seen.last_alive_said[team] = true;
        last_alive_teams.push_back(team);
      }
  }
  seen.last = o;
  seen.seen_at = now;

  for (const auto& [name, at] : changes.effects)
    fx::fx_queue_play(world, name, fx::placement_from_transform(eng::Transform::from_translation(at).to_matrix()));
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const auto& [name, at] : changes.sounds) sfx.play(name, at);
  play_team_announcer(changes.notices, local, world.try_resource<AnnouncerPrefixes>(), sfx);
  for (const std::uint8_t team : last_alive_teams) play_team_line(world, team, "lastalive");
}

}  // namespace modes
