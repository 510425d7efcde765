/*
 * Runs the bomb of both modes one frame at a time. run_bomb_step turns the world into plain data
 * (living pawns, the carrier, the clock), bomb_step decides on that data alone, and run_bomb_step
 * then sends the resulting logs, awards, damage, effects and sounds out. The bomb's state lives
 * between frames in match::Objectives, BombCore and, for sabotage, SabBomb. The use key reaches
 * the step through the UseObjective component, which add_use_objective attaches and
 * use_objective_input sets, so a press counts in the bomb step that runs after it.
 */
#include "game/modes/bomb.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "game/audio/audio.hpp"
#include "game/fx/fx.hpp"
#include "game/combat/combat.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"

namespace modes {
namespace {

// Any value other than the two teams, match::kNone included, reads as "None".
std::string team_option(std::uint8_t team) {
  if (team == match::kAllies) return "Some(Allies)";
  if (team == match::kAxis) return "Some(Axis)";
  return "None";
}

// Null means the pawn was neither planting nor defusing in the last step. The pointer refers into
// the list, so the list must outlive it.
const match::UseProgress* previous(std::span<const match::UseProgress> list, eng::Entity e) {
  for (const match::UseProgress& u : list)
    if (u.pawn == e) return &u;
  return nullptr;
}

// A template so that the returned pointer is const exactly when the objectives are. Null when no
// bomb is planted; the negative test comes first because the cast would turn -1 into a huge index.
template <class O>
auto planted_at(O& o) -> decltype(&o.sites[0]) {
  if (o.planted_site < 0 || static_cast<std::size_t>(o.planted_site) >= o.sites.size()) return nullptr;
  return &o.sites[static_cast<std::size_t>(o.planted_site)];
}

}  // namespace

// The height test is lopsided: a pawn may stand up to 1.8288 m below the bomb but just 0.8128 m
// above it. Written as a negated range, it also refuses a NaN height.
bool can_pick_up(glm::vec3 pawn, glm::vec3 bomb) {
  const float dy = pawn.y - bomb.y;
  if (!(dy >= -1.8288f && dy <= 0.8128f)) return false;
  const float dx = pawn.x - bomb.x, dz = pawn.z - bomb.z;
  return std::sqrt(dx * dx + dz * dz) < 1.016f;
}

// Falls in a straight line from 200 at the bomb towards 20 at the rim: 256 inches gives 200 - 90 =
// 110. The rim itself is excluded, so damage drops from about 20 straight to none.
std::optional<float> blast_damage(float inches) {
  if (!(inches < kBlastInches)) return std::nullopt;
  return 200.0f - 180.0f * inches / kBlastInches;
}

std::string site_letter(std::uint32_t label) { return std::string(1, static_cast<char>(label)); }

const char* use_start_sound(bool defusing) { return defusing ? "mp_bomb_start_defusing" : "MP_bomb_plant"; }

void notice_both_teams(std::vector<Notice>& notices, const char* name) {
  notices.push_back({match::kAllies, name});
  notices.push_back({match::kAxis, name});
}

// The order matters: a lost carrier is handled first, then pickup, then use, then the fuse. A bomb
// dropped this frame can therefore be taken at once, and its new carrier can begin planting in the
// same frame. sab must be given for sabotage and null for search and destroy, since some branches
// test the flag and others the pointer.
void bomb_step(match::Objectives& o, BombCore& core, SabBomb* sab, const BombStepInput& in, BombStepOutput& out) {
  const bool sabotage = in.sabotage;
  const char* prefix = sabotage ? "sab" : "sd";
  if (core.round_over) {
    o.use_progress.clear();
    return;
  }
  if (o.bomb_state == 2) return;
  const bool planted = o.planted_site >= 0;

  // A developer's bomb for the local player.
  if (core.developer_bomb && !planted && in.local) {
    if (sabotage || (in.round == 1 && in.local->team == in.attacking)) {
      o.carrier = in.local->e;
      core.developer_bomb = false;
      if (!sabotage) out.logs.push_back(fmt::format("sd: debug: {} has the bomb", in.local->name));
    }
  }

  bool carried = false;
  if (o.carrier) {
    if (!in.carrier.exists || !in.carrier.alive) {
      o.carrier.reset();
      // The bomb falls where the carrier was last seen alive, because a removed pawn has no
      // position any more.
      o.bomb_position = core.bomb_last;
      if (!sabotage) out.notices.push_back({in.attacking, "bomb_lost"});
      else if (in.carrier.exists) out.notices.push_back({in.carrier.team, "bomb_lost"});
      if (sab) {
        sab->dropped = true;
        sab->dropped_at = in.now;
      }
    } else {
      // Refreshed each frame the carrier lives; this is the spot the bomb drops to later.
      core.bomb_last = in.carrier.position;
      carried = true;
    }
  }
  if (!carried && !o.carrier && !planted) {
    // A bomb left lying for 60 seconds returns home. This runs before the pickup loop, so a pawn
    // standing at the home spot can take it in the same frame.
    if (sab && sab->dropped && in.now - sab->dropped_at >= 60.0f) {
      o.bomb_position = core.bomb_home;
      sab->dropped = false;
    }
    for (const BombPawn& p : in.living) {
      if (!sabotage && p.team != in.attacking) continue;
      if (!can_pick_up(p.position, o.bomb_position)) continue;
      o.carrier = p.e;
      // Set here too, so that a carrier who dies before the next step drops the bomb at the pickup
      // spot.
      core.bomb_last = p.position;
      out.notices.push_back({p.team, "bomb_taken"});
      if (sab) {
        sab->dropped = false;
        out.logs.push_back(fmt::format("sab: {} took the bomb", p.name));
      }
      break;
    }
  }

  // Planting and defusing.
  std::vector<match::UseProgress> before = std::move(o.use_progress);
  // The list is rebuilt from nothing each step. A pawn that lets go of the key or steps out of
  // reach is not added again, so its progress is lost and a new attempt starts at zero.
  o.use_progress.clear();
  const bool defusing = o.planted_site >= 0;
  bool ended = false;
  for (const BombPawn& p : in.living) {
    if (!p.use) continue;
    std::optional<std::size_t> site;
    if (!defusing) {
      if (!o.carrier || *o.carrier != p.e) continue;
      for (std::size_t i = 0; i < o.sites.size(); ++i) {
        const match::BombSite& s = o.sites[i];
        if (s.destroyed) continue;
        // In sabotage a team cannot plant at its own site; a site without an owner is open to
        // both.
        if (sabotage && s.owner != match::kNone && s.owner == p.team) continue;
        if (in_widened_box(p.position, s.trigger_min, s.trigger_max)) {
          site = i;
          break;
        }
      }
      if (!site) continue;
    } else {
      if (!sabotage && p.team == in.attacking) continue;
      if (sabotage) {
        const match::BombSite* s = planted_at(o);
        // In sabotage the defusers are the team that owns the site, so a bomb at an unowned site
        // cannot be defused.
        if (!s || s->owner == match::kNone || s->owner != p.team) continue;
      }
      if (!(glm::distance(p.position, o.bomb_position) < 1.6256f)) continue;
    }
    // No earlier entry means the use begins now, and the start sound plays this one time.
    const match::UseProgress* prev = previous(before, p.e);
    if (!prev)
      out.sounds.emplace_back(use_start_sound(defusing), p.position);
    // Progress is a fraction of kUseTime kept per pawn: a frame of 0.02 s adds 0.004. Two defusers
    // do not add up; the first to reach 1 finishes.
    const float progress = (prev ? prev->progress : 0.0f) + in.dt / kUseTime;
    if (progress < 1.0f) {
      o.use_progress.push_back({p.e, progress, defusing});
      continue;
    }
    if (!defusing) {
      const match::BombSite& s = o.sites[*site];
      if (sabotage)
        out.logs.push_back(fmt::format("sab: {} planted the bomb at the {} target", p.name, team_option(s.owner)));
      else
        out.logs.push_back(fmt::format("sd: {} planted the bomb at {}", p.name, site_letter(s.label)));
      out.awards.push_back({p.e, state::kAwardBombPlanted});
      // The bomb snaps to the site's own position, from which defuse reach, ticks and blast are
      // measured from now on.
      o.bomb_position = s.position;
      o.planted_site = static_cast<std::int32_t>(*site);
      o.bomb_state = 1;
      o.carrier.reset();
      // Kept so that run_bomb_step can name the planter in the blast's damage.
      core.planter = p.e;
      o.detonate_at = in.now + (sab ? sab->fuse : kFuse);
      if (sab) {
        sab->planted = true;
        sab->planted_at = in.now;
      }
      o.timer_end = o.detonate_at;
      o.timer_kind = 1;
      notice_both_teams(out.notices, "bomb_planted");
    } else {
      out.logs.push_back(fmt::format("{}: {} defused the bomb", prefix, p.name));
      out.awards.push_back({p.e, state::kAwardBombDefused});
      out.sounds.emplace_back(kBombDefusedSound, o.bomb_position);
      notice_both_teams(out.notices, "bomb_defused");
      if (!sab) {
        o.bomb_state = 0;
        o.result_key = "MP_BOMB_DEFUSED";
        o.result_text = "Bomb Defused";
        o.result_team = static_cast<std::uint8_t>(in.attacking ^ 1);
        ended = true;
      } else {
        // Time spent planted comes off the fuse and is given back to the round. Planted at 100 s
        // and defused at 130 s, a fuse of 45 becomes 15 and a round length of 60 becomes 90. At
        // least one second of fuse remains.
        const float planted_for = in.now - sab->planted_at;
        sab->planted = false;
        sab->fuse = std::max(sab->fuse - planted_for, 1.0f);
        sab->round_length += planted_for;
        o.planted_site = -1;
        o.bomb_state = 0;
        // In sabotage play goes on after a defuse, with the defuser carrying the bomb.
        o.carrier = p.e;
        core.bomb_last = p.position;
        if (sab->overtime) {
          o.timer_kind = 2;
        } else {
          o.timer_end = sab->round_start + sab->round_length;
          o.timer_kind = 0;
        }
        if (sab->overtime && sab->side_out) {
          o.result_key = "MP_ENEMIES_ELIMINATED";
          o.result_text = "Enemies Eliminated";
          o.result_team = p.team;
        }
      }
    }
    // Reached after a finished plant or defuse. The value of defusing no longer fits the new
    // state, so the remaining pawns wait for the next step.
    break;
  }
  if (ended) return;

  // The planted bomb's fuse.
  if (o.planted_site >= 0 && o.bomb_state == 1) {
    if (in.now - core.last_tick >= 1.0f) {
      core.last_tick = in.now;
      out.sounds.emplace_back(kBombTickSound, o.bomb_position);
    }
    if (in.now >= o.detonate_at) {
      match::BombSite* s = planted_at(o);
      if (!sabotage)
        out.logs.push_back(
            fmt::format("sd: the bomb went off at {}", s ? fmt::format("Some('{}')", site_letter(s->label)) : "None"));
      out.effects.emplace_back(kBombBlastEffect, o.bomb_position);
      out.sounds.emplace_back(kBombBlastSound, o.bomb_position);
      // Distances are in metres and blast_damage wants inches: 5.08 m is 200 inches, which costs
      // about 129.7. Both teams are hurt, the planter's included.
      for (const BombPawn& p : in.living)
        if (auto amount = blast_damage(glm::distance(p.position, o.bomb_position) / 0.0254f))
          out.damage.emplace_back(p.e, *amount);
      if (s) s->destroyed = true;
      // Leaving state 1 keeps the blast from repeating next frame, as planted_site still names the
      // site.
      o.bomb_state = 0;
      if (sab) sab->planted = false;
      if (!sabotage) {
        o.result_key = "MP_TARGET_DESTROYED";
        o.result_text = "Target Destroyed";
        o.result_team = in.attacking;
      } else {
        const std::uint8_t owner = s ? s->owner : match::kNone;
        // The site's owner loses the round. Flipping the low bit swaps the two teams, so kNone has
        // to be handled apart; an unowned site sets no result.
        const std::uint8_t winner = owner == match::kNone ? match::kNone : static_cast<std::uint8_t>(owner ^ 1);
        out.logs.push_back(fmt::format("sab: the bomb went off; round to {}", team_option(winner)));
        if (owner != match::kNone) {
          o.result_key = "MP_TARGET_DESTROYED";
          o.result_text = "Target Destroyed";
          o.result_team = winner;
        }
      }
    }
  }
}

// The new pawns are gathered before anything is inserted, so the query is finished by then. A pawn
// that already has a UseObjective keeps it.
void add_use_objective(eng::World& world) {
  std::vector<eng::Entity> fresh;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Added<combat::Pawn>{}, eng::Without<match::UseObjective>{}))
    fresh.push_back(e);
  for (eng::Entity e : fresh) world.commands().insert(e, match::UseObjective{false});
}

void use_objective_input(eng::World& world) {
  const match::Objectives* objectives = &world.resource<match::Objectives>();
  struct Use {
    eng::Entity e;
    bool value;
  };
  std::vector<Use> uses;
  for (auto [e, input, use, weapon] :
       world.query<const splitscreen::PlayerInput, const match::UseObjective, const weapons::WeaponInput>())
    // The slot's use action: F, or the pad's use button.
    uses.push_back({e, input.active && (input.key_held(eng::KeyCode::KeyF) || input.pad_west_held)});
  for (const Use& u : uses) {
    world.set_if_changed(u.e, match::UseObjective{u.value});
    if (!u.value) continue;
    // use_progress is what the last bomb step left, so a pawn that has just pressed the key has no
    // entry yet and its reload still goes through on that frame.
    const bool busy = std::any_of(objectives->use_progress.begin(), objectives->use_progress.end(),
                                  [&](const match::UseProgress& p) { return p.pawn == u.e; });
    // Holding the use key to plant or defuse does no other weapon action.
    if (busy) world.get_mut<weapons::WeaponInput>(u.e)->reload = false;
  }
}

void run_bomb_step(eng::World& world, BombCore& core, SabBomb* sab, bool sabotage, std::uint8_t attacking,
                   std::uint32_t round) {
  const auto& time = world.resource<eng::Time>();
  std::vector<BombPawn> living;
  for (auto [e, pawn, tf, use] :
       world.query<const combat::Pawn, const eng::Transform, const match::UseObjective*>(eng::Without<movement::Dead>{}))
    living.push_back({e, static_cast<std::uint8_t>(pawn.team), tf.translation, use && use->value, pawn.name});
  BombStepInput in;
  in.sabotage = sabotage;
  in.attacking = attacking;
  in.round = round;
  // A view into the local vector, which must not grow or go away before bomb_step returns.
  in.living = living;
  in.now = time.elapsed_secs();
  in.dt = time.delta_secs();
  const match::Objectives& o = world.resource<match::Objectives>();
  // If the carrier's entity is gone, the view keeps its default of not existing, and bomb_step
  // takes that as the bomb being dropped.
  if (o.carrier && world.is_alive(*o.carrier)) {
    const combat::Pawn* pawn = world.get<combat::Pawn>(*o.carrier);
    const eng::Transform* tf = world.get<eng::Transform>(*o.carrier);
    in.carrier.exists = pawn != nullptr;
    in.carrier.alive = pawn && !world.has<movement::Dead>(*o.carrier);
    if (pawn) in.carrier.team = static_cast<std::uint8_t>(pawn->team);
    if (tf) in.carrier.position = tf->translation;
  }
  int locals = 0;
  for (auto [e, local, pawn, tf] : world.query<const movement::LocalPlayer, const combat::Pawn, const eng::Transform>()) {
    in.local = BombPawn{e, static_cast<std::uint8_t>(pawn.team), tf.translation, false, pawn.name};
    ++locals;
  }
  // With several local players, as in splitscreen, none is singled out.
  if (locals != 1) in.local.reset();

  BombStepOutput out;
  bomb_step(world.resource_mut<match::Objectives>(), core, sab, in, out);
  for (const std::string& line : out.logs) eng::log::info("{}", line);
  for (const auto& a : out.awards) world.send(a);
  for (const auto& [victim, amount] : out.damage)
    world.send(combat::Damage{victim, kBombWeapon, core.planter, amount, combat::HitLocation::Torso});
  for (const auto& [name, at] : out.effects)
    fx::fx_queue_play(world, name, fx::placement_from_transform(eng::Transform::from_translation(at).to_matrix()));
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const auto& [name, at] : out.sounds) sfx.play(name, at);
  play_team_announcer(out.notices, local_teams(world), world.try_resource<AnnouncerPrefixes>(), sfx);
}

}  // namespace modes
