/*
 * Finds the sites and the bomb's home in the map when a match is entered, then runs the rounds.
 * What a round shares lies in two resources, SdState and match::Objectives, which sd_start_round
 * resets together. Each frame the respawn holds are set first, then the bomb takes its step, then
 * sd_rounds decides whether the round is over, and the models follow last. A result already
 * standing in Objectives goes before elimination and the clock. Once a round is over, sd_rounds
 * waits out a pause and the killcam before it starts the next.
 */
#include "game/modes/sd.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/order_set.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/killcam/killcam.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/match/order_set.hpp"
#include "game/match/practice_targets.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/match/records/role.hpp"
#include "game/modes/dom.hpp"
#include "game/models/asset_records.hpp"
#include "game/modes/models.hpp"
#include "game/modes/objectives.hpp"
#include "game/modes/order_set.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/order_set.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace modes::sd {
namespace {

// Follows the entity's "target" key to the first entity that bears it as "targetname" and has an
// origin; one without an origin is passed over and the search goes on. The origin is converted to
// engine coordinates, like the fallback in bomb_site_from_entity.
std::optional<glm::vec3> targeted_origin(const drelk::MapEntity& e, std::span<const drelk::MapEntity> entities) {
  const auto target = drelk::ent_get(e, "target");
  if (!target) return std::nullopt;
  for (const auto& other : entities)
    if (drelk::ent_get(other, "targetname") == target)
      if (auto o = drelk::ent_origin(other)) return game_to_engine(*o);
  return std::nullopt;
}

// The pawns are gathered before anything is inserted, so that the query is not walked while
// components are added. The dead are frozen too, as the query has no filter.
void freeze_everybody(eng::World& world) {
  std::vector<eng::Entity> pawns;
  for (auto [e, pawn] : world.query<const combat::Pawn>()) pawns.push_back(e);
  for (eng::Entity e : pawns) world.commands().insert(e, movement::Frozen{});
}

}  // namespace

// Label, origin and trigger box are all required, and an entity that lacks one gives no site. The
// entity's own origin is needed even when its target supplies the position in the end.
std::optional<match::BombSite> bomb_site_from_entity(const drelk::MapEntity& e, std::span<const drelk::MapEntity> entities,
                                              std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds) {
  const auto label = entity_label(e);
  if (!label) return std::nullopt;
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  const auto box = trigger_box(e, brush_bounds, 96.0f);
  if (!box) return std::nullopt;
  match::BombSite s;
  s.label = *label;
  s.trigger_min = box->first;
  s.trigger_max = box->second;
  // The position is where the targeted entity stands, if there is one; the trigger box still comes
  // from the zone itself, so the two may lie apart.
  s.position = targeted_origin(e, entities).value_or(game_to_engine(*origin));
  return s;
}

// Keeps the map's order and any repeated labels; sd_spawn_objects thins those out afterwards. Both
// the name and the class must match, so another kind of entity named "bombzone" is not taken.
std::vector<match::BombSite> sd_sites_from_entities(std::span<const drelk::MapEntity> entities,
                                             std::span<const std::pair<glm::vec3, glm::vec3>> brush_bounds) {
  std::vector<match::BombSite> out;
  for (const auto& e : entities) {
    if (drelk::ent_get(e, "targetname") != std::optional<std::string>("bombzone")) continue;
    if (drelk::ent_classname(e) != "trigger_use_touch") continue;
    if (auto s = bomb_site_from_entity(e, entities, brush_bounds)) out.push_back(*s);
  }
  return out;
}

// Decides by who is left and by whether the bomb is planted. With Allies (0) attacking and nothing
// planted, losing all attackers gives the round to Axis (1); with the bomb planted the same loss
// decides nothing. Both sides out goes to the attackers if the bomb is planted, else to the
// defenders.
std::optional<RoundResult> elimination_result(bool attackers_out, bool defenders_out, bool planted,
                                              std::uint8_t attacking, bool clock_ran_out) {
  const std::uint8_t defending = attacking ^ 1;
  const RoundResult attackers{attacking, "MP_ENEMIES_ELIMINATED", "Enemies Eliminated"};
  const RoundResult defenders{defending, "MP_ENEMIES_ELIMINATED", "Enemies Eliminated"};
  if (attackers_out && defenders_out) return planted ? attackers : defenders;
  // With the bomb planted the defenders have not yet won by killing the attackers, as they still
  // have the bomb to deal with, so the round goes on.
  if (attackers_out) return planted ? std::nullopt : std::optional(defenders);
  if (defenders_out) return attackers;
  // Reached only while neither side is out. A planted bomb keeps the round clock from ending the
  // round here.
  if (!planted && clock_ran_out) return RoundResult{defending, "MP_TIME_LIMIT_REACHED", "Time Limit Reached"};
  return std::nullopt;
}

// `r` is the round just finished, so the sides stay through rounds 1 to 3 and are settled anew
// after 3, 6 and so on. With a limit of 4 and a score of 3 to 3 after round 6, the next round
// decides the match, and the team with the better totals is put on defence instead of the plain
// switch.
std::uint8_t next_attacker(std::uint32_t r, std::uint8_t attacking, std::uint32_t score_limit,
                           std::uint32_t allies_score, std::uint32_t axis_score, const TeamTotals& t) {
  if (r % 3 != 0) return attacking;
  // A score limit of 0 is none: the sides simply switch.
  if (score_limit != 0 && allies_score + 1 == score_limit && axis_score + 1 == score_limit) {
    // More kills win, and equal kills fall to fewer deaths. With 20 kills each and 18 deaths
    // against 19, Allies are the stronger and Axis attacks; if both sums are equal, Allies attack.
    const bool allies_stronger =
        t.kills[0] > t.kills[1] || (t.kills[0] == t.kills[1] && t.deaths[0] < t.deaths[1]);
    return allies_stronger ? match::kAxis : match::kAllies;
  }
  // The switch relies on the two teams being numbered 0 and 1.
  return attacking ^ 1;
}

// The `any` test keeps a side without pawns from counting as wiped out, which would hand every
// round to the other side as soon as results are looked at.
bool team_eliminated(const eng::World& world, std::uint8_t team) {
  bool any = false;
  for (auto [e, pawn] : world.query<const combat::Pawn>())
    if (static_cast<std::uint8_t>(pawn.team) == team) any = true;
  return any && count_living_members(world, team) == 0;
}

// Living means having no Dead component, so a pawn waiting for its respawn is not counted.
std::uint32_t count_living_members(const eng::World& world, std::uint8_t team) {
  std::uint32_t n = 0;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<movement::Dead>{}))
    if (static_cast<std::uint8_t>(pawn.team) == team) ++n;
  return n;
}

// Survivors are marked dead as well, so that everyone enters the new round through the same
// respawn. As the respawn time is `now` and not later, sd_hold_respawns does not push it off to
// infinity.
void respawn_everybody(eng::World& world, float now) {
  std::vector<eng::Entity> pawns;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<match::PracticeDummy, match::Target>{}))
    pawns.push_back(e);
  for (eng::Entity e : pawns) world.commands().insert(e, movement::Dead{std::nullopt, now, false}, movement::Frozen{});
}

// Puts SdState and Objectives back to the start of a round; the scores are left alone. `respawn`
// is false for the first round of a match and true between rounds. Here `round_over` is cleared,
// which lets sd_rounds judge results again.
void sd_start_round(eng::World& world, float now, std::uint32_t round, std::uint8_t attacking, bool respawn) {
  eng::log::info("sd: round {}, {} attacking", round, match::team_name(static_cast<match::Team>(attacking)));
  combat::set_sd_attacking_side(world, attacking);
  SdState& s = world.resource_mut<SdState>();
  s.round = round;
  s.attacking = attacking;
  s.round_start = now;
  s.core.round_over = false;
  s.core.planter.reset();
  s.last_alive_said = {};
  s.core.bomb_last = s.core.bomb_home;
  match::Objectives& o = world.resource_mut<match::Objectives>();
  o.attacking_team = attacking;
  o.bomb_state = 0;
  o.carrier.reset();
  // A negative index means no site is planted; sd_rounds tests for 0 or more.
  o.planted_site = -1;
  o.bomb_position = s.core.bomb_home;
  // A round started at 100 seconds runs out at 250.
  o.timer_end = now + kRoundTime;
  o.timer_kind = 0;
  o.use_progress.clear();
  // Must be cleared: sd_rounds would otherwise take the last round's result for this one and score
  // it a second time.
  o.result_team = match::kNone;
  for (match::BombSite& site : o.sites) site.destroyed = false;
  if (respawn) respawn_everybody(world, now);
}

// In other modes this returns before SdState is inserted, and the systems that look for that
// resource then do nothing.
void sd_spawn_objects(eng::World& world) {
  if (combat::match_mode(world) != match::kSearchDestroy) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const MapEntities map = map_entities_of(world);
  std::vector<match::BombSite> sites = sd_sites_from_entities(map.entities, map.brush_bounds);
  // Done before the spawning, so that the index in each SiteModel matches the list that goes into
  // Objectives.
  keep_first_of_each_label(sites);
  std::optional<glm::vec3> home = first_named_origin(map.entities, "sd_bomb");
  // Without an "sd_bomb" entity the bomb starts at the first site, and on a map without sites at
  // the world's origin.
  if (!home && !sites.empty()) home = sites.front().position;
  const glm::vec3 bomb_home = home.value_or(glm::vec3(0.0f));
  eng::log::info("sd: sites {}, bomb at {}", objective_points_text(sites), optional_point_text(home));

  eng::Commands commands = world.commands();
  // This loop needs `sites` whole, so it has to come before the list is moved into Objectives
  // below.
  for (std::size_t i = 0; i < sites.size(); ++i)
    commands.spawn(eng::Name{fmt::format("bomb site {}", site_letter(sites[i].label))},
                   eng::Transform::from_translation(sites[i].position), eng::Visibility::Inherited, SiteModel{i});
  commands.spawn(eng::Name{"bomb"}, eng::Transform::from_translation(bomb_home), eng::Visibility::Inherited,
                 BombModel{});

  match::Objectives& o = world.resource_mut<match::Objectives>();
  o.sites = std::move(sites);
  o.bomb_state = 0;
  o.carrier.reset();
  o.planted_site = -1;
  o.bomb_position = bomb_home;
  o.attacking_team = match::kAllies;
  o.timer_end = now + kRoundTime;
  o.timer_kind = 0;
  combat::set_sd_attacking_side(world, match::kAllies);

  SdState s;
  s.round_start = now;
  // The marker holds the start time of the match these rounds belong to. Taking it over here keeps
  // sd_rounds from seeing a new match on its first frame.
  s.match_marker = world.try_resource<match::MatchState>() ? world.resource<match::MatchState>().start_time : now;
  s.core.bomb_home = bomb_home;
  s.core.bomb_last = bomb_home;
  s.core.last_tick = now;
  s.core.developer_bomb = base::env_present("TARNWICK_SDBOMB");
  world.insert_resource(std::move(s));
}

// Works in two ways: the hold on both teams begins 15 seconds into a round, and a death with a
// later respawn time is put off for good at any moment of the round. So early in a round only
// pawns whose respawn is already due come in. Between rounds the holds are lifted, so that
// respawn_everybody can take effect.
void sd_hold_respawns(eng::World& world) {
  const auto* s = world.try_resource<SdState>();
  if (!s || s->core.round_over) {
    combat::set_respawn_held(world, 0, false);
    combat::set_respawn_held(world, 1, false);
    return;
  }
  const float now = world.resource<eng::Time>().elapsed_secs();
  const bool hold = now - s->round_start > 15.0f;
  combat::set_respawn_held(world, 0, hold);
  combat::set_respawn_held(world, 1, hold);
  std::vector<eng::Entity> late;
  // Looks only at deaths that are new or altered. At 200 seconds a respawn set for 203 becomes
  // infinite, while one set for 200 is left. The finite test passes over those already put off.
  for (auto [e, dead] : world.query<const movement::Dead>(eng::Or<eng::Changed<movement::Dead>, eng::Added<movement::Dead>>{}))
    if (dead.respawn_at > now + 0.01f && std::isfinite(dead.respawn_at)) late.push_back(e);
  // Infinity keeps the pawn dead until respawn_everybody replaces its Dead component at the next
  // round.
  for (eng::Entity e : late) world.get_mut<movement::Dead>(e)->respawn_at = std::numeric_limits<float>::infinity();
}

// The bomb's own rules are in run_bomb_step, which works on the BombCore kept in SdState; this
// adds the attacking side and the round number.
void sd_bomb(eng::World& world) {
  if (!world.try_resource<SdState>()) return;
  SdState& s = world.resource_mut<SdState>();
  run_bomb_step(world, s.core, nullptr, false, s.attacking, s.round);
}

// Works through its cases in order and leaves at the first that applies: a match that has begun
// anew, a match already decided, the pause after a round, and a round's first second. Only then is
// a result sought, scored and published.
void sd_rounds(eng::World& world) {
  if (!world.try_resource<SdState>() || !world.try_resource<match::MatchState>()) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const match::MatchState& match = world.resource<match::MatchState>();
  // A changed start time means the match has begun again, so the rounds start over from 1 with
  // Allies attacking. The marker is updated first, or this would repeat each frame.
  if (world.resource<SdState>().match_marker != match.start_time) {
    world.resource_mut<SdState>().match_marker = match.start_time;
    sd_start_round(world, now, 1, match::kAllies, false);
    return;
  }
  if (match.outcome != match::kRunning) return;
  const SdState& s = world.resource<SdState>();
  if (s.core.round_over) {
    // Both conditions must be met: a round that ended at 100 seconds is followed no sooner than
    // 107, and later if the killcam is still busy.
    if (now - s.round_ended_at < 7.0f || killcam::killcam_busy(world)) return;
    TeamTotals totals;
    for (auto [e, pawn] : world.query<const combat::Pawn>()) {
      // The mask keeps the index within the two-element arrays.
      const auto t = static_cast<std::uint8_t>(pawn.team) & 1;
      totals.kills[t] += pawn.kills;
      totals.deaths[t] += pawn.deaths;
    }
    // The limit in MatchConfig goes before the one in MatchState, which serves only when there is
    // no config.
    const std::uint32_t limit = world.try_resource<state::MatchConfig>()
                                    ? world.resource<state::MatchConfig>().score_limit
                                    : match.score_limit;
    const std::uint8_t next = next_attacker(s.round, s.attacking, limit, match.allies_score, match.axis_score, totals);
    sd_start_round(world, now, s.round + 1, next, true);
    return;
  }

  const match::Objectives& o = world.resource<match::Objectives>();
  // A bomb in state 2 does not count as planted, even while the site index is still set.
  const bool planted = o.bomb_state != 2 && o.planted_site >= 0;
  std::optional<RoundResult> result;
  if (o.result_team == match::kNone) {
    const bool attackers_out = team_eliminated(world, s.attacking);
    const bool defenders_out = team_eliminated(world, s.attacking ^ 1);
    // Right after respawn_everybody all pawns it touched are dead, which would read as both sides
    // eliminated and give the defenders the round. The first second is left for them to come back.
    if (now - s.round_start <= 1.0f) return;
    result = elimination_result(attackers_out, defenders_out, planted, s.attacking,
                                o.timer_kind != 2 && now >= o.timer_end);
  } else {
    result = RoundResult{o.result_team, o.result_key, o.result_text};
  }

  // The last one alive hears it once a round, for each team a local player
  // is on.
  const LocalTeams local = local_teams(world);
  // The team number doubles as the index into `last_alive_said`. The flag is set only when the
  // line is played, and sd_start_round clears it.
  for (const std::uint8_t team : {match::kAllies, match::kAxis}) {
    if (!local.has(team) || s.last_alive_said[team] || now - s.round_start <= 1.0f) continue;
    if (last_alive(world, team)) {
      world.resource_mut<SdState>().last_alive_said[team] = true;
      play_team_line(world, team, "lastalive");
    }
  }
  if (!result) return;
  eng::log::info("sd: round {} to {} ({})", s.round, match::team_name(static_cast<match::Team>(result->winner)),
                 result->text);
  // Scored once a round, because `round_over`, set below, sends the following frames into the
  // waiting branch above.
  ++match::team_score(world.resource_mut<match::MatchState>(), static_cast<match::Team>(result->winner));
  match::Objectives& out = world.resource_mut<match::Objectives>();
  // Published even when the result was read from Objectives in the first place, so that
  // eliminations and time limits end up in the same fields.
  out.result_key = result->key;
  out.result_team = result->winner;
  out.result_text = result->text;
  out.use_progress.clear();
  SdState& st = world.resource_mut<SdState>();
  st.core.round_over = true;
  st.round_ended_at = now;
  // The next round waits for this through killcam_busy, on top of the seven seconds.
  killcam::request_final_killcam(world, now);
  freeze_everybody(world);
}

// Local pawns are looked for under both LocalSlot and LocalPlayer, and one living pawn on the team
// is enough. One against three is true, one against none is false, as no enemy is left to face.
bool last_alive(const eng::World& world, std::uint8_t team) {
  bool local_alive = false;
  const auto of_team = [team](const combat::Pawn& pawn) { return static_cast<std::uint8_t>(pawn.team) == team; };
  for (auto [e, slot, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>(eng::Without<movement::Dead>{}))
    local_alive = local_alive || of_team(pawn);
  for (auto [e, lp, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>(eng::Without<movement::Dead>{}))
    local_alive = local_alive || of_team(pawn);
  return local_alive && count_living_members(world, team) == 1 && count_living_members(world, team ^ 1) >= 1;
}

void sd_objective_models(eng::World& world) { objective_models<SiteModel, BombModel>(world); }

void SdPlugin::build(eng::App& app) {
  // The bomb's sounds and the announcer's lines are queued.
  eng::needs<SdPlugin, audio::SfxPlugin>(app);
  match_exit::add_match_resources<SdState>(app);
  app.add_message<state::Award>();
  // Has no run condition, so it runs in every mode; the systems that act on the use below are
  // limited to this mode and sabotage.
  app.add_systems(eng::Update, add_use_objective)
      .in_set(state::Step::World)
      .before(bots::BotsOrder::BotsIssuePawnClass)
      .reads<combat::Pawn>()
      .writes<match::UseObjective>();
  // Needs no run condition either, as sd_spawn_objects checks the mode itself.
  app.add_systems(eng::OnEnter(GameState::InGame), sd_spawn_objects)
      .in_set(MatchStartSet::Spawn)
      .in_set(ModeSet::Spawn)
      .after(dom::DomOrder::DomSpawnObjects)
      .after(match::MatchOrder::MatchSetup)
      .reads<combat::MatchRules>()
      .writes<combat::SdAttackingSide>()
      .reads<content::Content, eng::Time, match::MatchState>()
      .writes<eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility,
              match::Objectives, modes::sd::BombModel, modes::sd::SdState, modes::sd::SiteModel>()
      .in_set(modes::sd::SdOrder::SdSpawnObjects);
  // The use holds the pawn before the frame's other writers of the move
  // input (the downed crawl, the bipod, the streak hands: their statements
  // follow it) and before a guest sends it.
  app.add_systems(eng::Update, {use_objective_input, use_blocks_movement})
      .in_set(state::Step::Players)
      .chain()
      .after(player::InputSet::Read)
      .before(movement::MovementSet::Move)
      .before(netplay::NetInputSet::SendGuest)
      .before(perks::PerksOrder::DownedMoveInput)
      .run_if([](const eng::World& w) { return mode_is_sd(w) || mode_is_sab(w); })
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<match::Objectives, match::UseObjective, splitscreen::PlayerInput, weapons::WeaponInput>()
      .writes<movement::MoveInput>()
      .in_set(use_blocks_movement, modes::ModesOrder::UseBlocksMovement)
      .in_set(use_objective_input, modes::ModesOrder::UseObjectiveInput);
  // The respawn holds, the bomb and the rounds are decided where the match
  // has authority: a networked guest takes them, the score and the frozen
  // pawns from the host's snapshots and the round's end from its message.
  app.add_systems(eng::Update, {sd_hold_respawns, sd_bomb})
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .chain()
      .after(movement::MovementSet::Move)
      .after(loadout::LoadoutSet::Chain)
      .run_if([](const eng::World& w) { return mode_is_sd(w) && match::not_net_guest(w); })
      .writes<combat::RespawnHolds>()
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::Time, eng::Transform, modes::AnnouncerPrefixes, match::UseObjective,
             match::NetStart, movement::LocalPlayer, splitscreen::LocalSlot>()
      .writes<audio::Sfx, movement::Dead, match::Objectives, modes::sd::SdState>()
      .sends<state::Award>()
      .in_set(sd_bomb, modes::sd::SdOrder::SdBomb)
      .in_set(sd_hold_respawns, modes::sd::SdOrder::SdHoldRespawns);
  // The next round waits on the killcam of the frame before; its side is
  // the spawning's of the next frame.
  app.add_systems(eng::Update, sd_rounds)
      .in_set(state::Step::Rules)
      .in_set(ModeSet::Play)
      .after(sd_bomb)
      .after(combat::CombatSet::Chain)
      .after(movement::MovementSet::Move)
      .run_if([](const eng::World& w) { return mode_is_sd(w) && match::not_net_guest(w); })
      .reads<killcam::KillcamBusy>()
      .reads<eng::State<state::GameState>>()
      .reads<combat::MatchRules>()
      .writes<combat::SdAttackingSide, killcam::FinalKillcamRequest>()
      .reads<combat::Pawn, eng::Time, modes::AnnouncerPrefixes, match::NetStart, movement::LocalPlayer,
             splitscreen::LocalSlot, state::MatchConfig>()
      .writes<audio::Sfx, movement::Dead, match::Objectives, modes::sd::SdState, movement::Frozen, match::MatchState>()
      .in_set(modes::sd::SdOrder::SdRounds);
  // The condition is the mode alone, without the guest test of the systems above, so a networked
  // guest's models are kept up to date as well. Running after sd_rounds lets them show a reset
  // bomb in the same frame.
  models::writes_model_building(app.add_systems(eng::Update, sd_objective_models)
                                    .in_set(state::Step::Rules)
                                    .in_set(ModeSet::Play)
                                    .after(sd_rounds)
                                    .after(movement::MovementSet::Move)
                                    .run_if(mode_is_sd)
                                    .reads<eng::State<state::GameState>>()
                                    .reads<combat::MatchRules>()
                                    .reads<match::Objectives, modes::sd::BombModel, modes::sd::SiteModel>());
}

}  // namespace modes::sd
