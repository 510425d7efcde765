/*
 * Runs a match from its first spawns to its end, as systems sharing the match record in the world.
 * Entering the game writes a new record and spawns local pawns, practice dummies and bots; kills
 * then raise the team scores, and match_end weighs score and clock against the limits. The
 * record's outcome is the switch: once it leaves kRunning, scoring stops, triggers are blanked and
 * pawns stand frozen. After a delay that waits for the killcam, the match either goes back to the
 * menus through MatchOver or starts again in place.
 */
#include "game/dev/dev.hpp"
#include "game/match/match.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/physics/types.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/bots/persona/plugin.hpp"
#include "game/bots/persona/profile.hpp"
#include "game/bots/rng.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killcam/killcam.hpp"
#include "game/match/fill_in.hpp"
#include "game/match/order_set.hpp"
#include "game/match/practice_targets.hpp"
#include "game/match/roster.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/role.hpp"
#include "game/models/viewer.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/photo/photo.hpp"
#include "game/settle/order_set.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/state/ui_focus.hpp"
#include "game/supply/order_set.hpp"
#include "game/weapons/record.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"

namespace match {
namespace {

// Metres in an inch: the engine's positions are in metres, the outside game's in inches.
constexpr float kInch = 0.0254f;
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;


float now_secs(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

std::string minutes_text(float seconds) {
  if (!std::isfinite(seconds)) return seconds > 0 ? "inf" : "-inf";
  // Parts of a minute are kept: 90 seconds is 1.5 minutes.
  return base::format_shortest(seconds / 60.0f);
}

// Inches and outside-game axes of an engine position.
glm::vec3 to_game(glm::vec3 p) { return {p.x / kInch, -p.z / kInch, p.y / kInch}; }

// Text without a single readable distance counts as no targets, so it does not hold the match open
// in check_match_end.
bool targets_configured() {
  auto text = base::env_text("TARNWICK_TARGETS");
  return text && !match::parse_distances(*text).empty();
}

// The menus exist and are real ones (not the HUD's stand-in).
bool real_menus(const eng::World& world) {
  return state::ui_focus_of(world).menus_loaded;
}

}  // namespace

std::string_view mode_display_name(std::uint8_t mode) {
  // A name's place in the table is its mode number, so the order must follow the mode constants.
  static constexpr std::array<std::string_view, 7> kNames = {
      "Team Deathmatch", "Free-for-all", "Domination", "Search and Destroy", "Headquarters", "Sabotage",
      "3rd Person TDM"};
  return mode < kNames.size() ? kNames[mode] : "Unknown";
}

std::string_view team_name(Team team) { return team == Team::Axis ? "Axis" : "Allies"; }

// Hands back the counter itself, so that a caller can raise it in place.
std::uint32_t& team_score(match::MatchState& state, Team team) {
  return team == Team::Axis ? state.axis_score : state.allies_score;
}

// Decides from its arguments alone and changes nothing; match_end applies the result. The clock is
// up once the limit less the time played is no longer above zero: a limit of 600 started at 100
// runs out at 700. An infinite limit never does. The kills are looked at in free-for-all only,
// while the other modes use the two team scores.
EndDecision check_match_end(const match::MatchState& state, float now,
                            std::span<const std::pair<std::string, std::uint32_t>> kills, bool targets,
                            bool ended_now) {
  EndDecision d;
  // A match with an outcome is not decided a second time.
  if (state.outcome != match::kRunning) return d;
  // Ended now: as if the clock had run out, and the practice targets do not hold it.
  const bool time_up = ended_now || !(state.time_limit - (now - state.start_time) > 0.0f);
  if (ended_now) targets = false;
  if (state.mode == match::kFreeForAll) {
    // A copy, because the caller's list is read-only and the ranking needs sorting.
    std::vector<std::pair<std::string, std::uint32_t>> ranked(kills.begin(), kills.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Set before the returns below, so the best count is there even while the match goes on.
    d.best = ranked.empty() ? 0 : ranked[0].second;
    if (!score_reached(d.best, state.score_limit) && !time_up) return d;
    // Practice targets hold the match open past both the score and the clock.
    if (targets) return d;
    // A winner needs the lead alone: 12, 12 and 7 kills name nobody, while 12, 11 and 7 name the
    // first. A single player wins with any count, even zero.
    if (!ranked.empty() && (ranked.size() < 2 || ranked[1].second != ranked[0].second)) d.winner = ranked[0].first;
    d.over = true;
    // Teams mean nothing here, so the result lies in the winner's name, which is empty on a tie.
    d.outcome = match::kNoTeam;
    return d;
  }
  const bool score = score_reached(state.allies_score, state.score_limit) ||
                     score_reached(state.axis_score, state.score_limit);
  if ((!score && !time_up) || targets) return d;
  d.over = true;
  // 0 is an Allies win and 1 an Axis win. Scores are compared with each other, not with the limit:
  // 40 to 35 when the clock runs out gives 0, and 75 to 75 gives kNoTeam.
  d.outcome = state.allies_score > state.axis_score ? 0 : state.axis_score > state.allies_score ? 1 : match::kNoTeam;
  return d;
}

// Tells when a decided match may be left, counting the delay from the later of the match's end and
// the killcam's finish. With an end at 100 and a killcam finished at 107, the wait starts at 107.
bool leave_due(const match::MatchState& state, float now, float killcam_finish, bool killcam_busy) {
  if (state.outcome == match::kRunning || killcam_busy) return false;
  // NaN stands for no killcam finish time, which leaves the match's own end.
  const float t = std::isnan(killcam_finish) ? state.end_time : std::max(state.end_time, killcam_finish);
  return now - t > kLeaveDelay;
}

std::optional<float> parse_time_limit(std::string_view text) { return base::parse_f32(text); }

namespace {

// The comma-separated items of a text, each without its leading and trailing spaces.
std::vector<std::string_view> comma_items(std::string_view text) {
  std::vector<std::string_view> out = base::split(text, ',');
  // Trimming only narrows the views, so the items last no longer than the text they were cut from.
  // Spaces alone are cut; a tab stays.
  for (std::string_view& item : out) {
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  }
  return out;
}

}  // namespace

// Forgiving: an item that is not a number is dropped and the rest are kept, so "3, x, 8" gives 3
// and 8. An empty result is possible and callers must allow for it.
std::vector<float> parse_number_list(std::string_view text) {
  std::vector<float> out;
  for (std::string_view item : comma_items(text))
    if (auto v = base::parse_f32(item)) out.push_back(*v);
  return out;
}

// Strict, unlike parse_number_list: one unreadable item, or a count other than four, refuses the
// whole text, because a dropped number would shift the others into the wrong axis.
std::optional<std::array<float, 4>> parse_spawn_override(std::string_view text) {
  std::vector<float> values;
  for (std::string_view item : comma_items(text)) {
    auto v = base::parse_f32(item);
    if (!v) return std::nullopt;
    values.push_back(*v);
  }
  if (values.size() != 4) return std::nullopt;
  // The reverse of to_game, with the input's height third and its second axis negated into the
  // engine's z. The input's yaw of 90 degrees is the engine's zero. "100, 200, 50, 90" becomes x
  // 2.54, y 1.27, z -5.08 and yaw 0.
  return std::array<float, 4>{values[0] * kInch, values[2] * kInch, -values[1] * kInch, (values[3] - 90.0f) * kDeg};
}

// Plans one dummy for each distance, measured from the given place along its yaw. Nothing is
// spawned here; match_setup does that from the plans.
std::vector<DummyPlan> dummies_at(glm::vec3 at, float yaw, std::span<const float> distances, float turn_degrees) {
  const glm::vec3 forward = movement::yaw_forward(yaw);
  const glm::vec3 right = movement::yaw_right(yaw);
  std::vector<DummyPlan> out;
  for (std::size_t k = 0; k < distances.size(); ++k) {
    const float d = distances[k];
    DummyPlan p;
    p.name = fmt::format("dummy {} m", base::format_shortest(d));
    p.team = Team::Axis;
    // The sideways step spreads the row so that nearer dummies do not hide those behind: the first
    // three stand at -1.5, 0 and 1.5 metres, so the second is straight ahead.
    p.position = at + forward * d + right * ((static_cast<float>(k) - 1.0f) * 1.5f);
    // The half turn makes a dummy face the place it is measured from; a turn of 180 degrees shows
    // its back.
    p.yaw = yaw + std::numbers::pi_v<float> + turn_degrees * kDeg;
    out.push_back(std::move(p));
  }
  return out;
}

// Four fixed plans in two rows, 3 and 5.5 metres ahead. The values after the yaw are velocity,
// stance and second_input.
std::vector<DummyPlan> fixed_dummies(glm::vec3 at, float yaw) {
  const glm::vec3 f = movement::yaw_forward(yaw);
  const glm::vec3 left = -movement::yaw_right(yaw);
  const float facing = yaw + std::numbers::pi_v<float>;
  std::vector<DummyPlan> out;
  out.push_back({"dummy axis", Team::Axis, at + 3.0f * f + 1.4f * left, facing, {}, 0, false});
  // The true at the end makes match_setup give this one a weapon input with aim held.
  out.push_back({"dummy allies", Team::Allies, at + 3.0f * f + 0.2f * left, facing, {}, 0, true});
  // Carries a velocity although match_setup also marks it Frozen; dummies are not meant to leave
  // their place.
  out.push_back({"dummy runner", Team::Axis, at + 5.5f * f + 2.0f * left, yaw - 90.0f * kDeg, left * 4.826f, 0, false});
  out.push_back({"dummy crouch", Team::Allies, at + 5.5f * f + 0.2f * left, facing, {}, 1, false});
  return out;
}

// Builds a match on entering the game. The order counts: the random source, the rules, the
// attacking side and the match record are in place before the first spawn point is chosen, since
// the choice draws on them. Each local player's place then joins the taken list, so that later
// choices can see it. Bots come last, once that list holds every local player.
void match_setup(eng::World& world) {
  // A copy, so the guest's team below changes this set-up and not the stored settings. Without
  // stored settings the defaults are played.
  state::MatchConfig config = world.try_resource<state::MatchConfig>() ? world.resource<state::MatchConfig>()
                                                                      : state::MatchConfig{};
  // A networked guest spawns on the team the host plays it on, whatever its
  // own settings say: its sounds, lines and spawn place follow that team
  // from the first frame.
  if (auto team = match::guest_start_team(world)) config.local_team = *team != 0 ? Team::Axis : Team::Allies;
  const float now = now_secs(world);
  const auto bot_list = [](const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + base::debug_quote(names[i]);
    return out + "]";
  };
  // In seconds. Unset and unreadable text both come out empty and leave the configured limit
  // standing.
  const std::optional<float> env_limit = [] {
    auto text = base::env_text("TARNWICK_TIMELIMIT");
    return text ? parse_time_limit(*text) : std::nullopt;
  }();
  // The set-up line gives the configured limit; the developer override and
  // the round modes' missing clock apply to the match record only.
  eng::log::info("match: {}, you on {}; bots {} vs {}; {} min, first to {}", mode_display_name(config.mode),
                 team_name(config.local_team), bot_list(config.friendly_bots), bot_list(config.enemy_bots),
                 minutes_text(config.time_limit), config.score_limit);
  // The override wins even in the round modes; only without it do they get an infinite limit,
  // which check_match_end never finds run out.
  float time_limit = config.time_limit;
  if (env_limit) time_limit = *env_limit;
  else if (config.mode == match::kSearchDestroy || config.mode == match::kSabotage)
    time_limit = std::numeric_limits<float>::infinity();
  // Must come before the spawn choices below, which draw from match_random.
  state::start_match_random(world);
  world.insert_resource(combat::MatchRules{config.mode, config.hardcore});
  // Every match starts with the Allies attacking in search and destroy: the
  // last match's side switch must not place this match's first spawns.
  combat::set_sd_attacking_side(world, 0);
  // Put in afresh so that no hold of an earlier match delays a respawn in this one.
  world.insert_resource(combat::RespawnHolds{});
  world.insert_resource(combat::MatchStart{now});
  world.remove_resource<combat::MatchDecided>();
  if (config.hardcore) eng::log::info("match: hardcore");
  world.insert_resource(match::MatchMode{config.mode});

  match::MatchState state;
  state.start_time = now;
  state.time_limit = time_limit;
  state.score_limit = config.score_limit;
  state.mode = config.mode;
  world.insert_resource(std::move(state));

  // Without a map record the list of points is empty instead of the set-up failing. The empty list
  // is a named local because the reference below has to stay good to the end of the function.
  const world::MapInfo* map = world.try_resource<world::MapInfo>();
  const std::vector<content::SpawnPoint> no_points;
  const std::vector<content::SpawnPoint>& points = map ? map->spawn_points : no_points;
  std::vector<glm::vec3> taken;
  // Chosen even when no local pawn follows, as for a spectator, because the dummies are placed
  // from this spot.
  combat::SpawnPlace spawn = combat::spawn_place(combat::choose_spawn_point(
      points, combat::first_spawn_request(config.local_team, config.mode, combat::sd_attacking_side(world), taken),
      state::match_random(world)));
  // Replaces the chosen place only when the text reads in full; otherwise the choice above stands.
  if (auto text = base::env_text("TARNWICK_SPAWN"))
    if (auto place = parse_spawn_override(*text)) spawn = *place;
  const glm::vec3 spawn_at(spawn[0], spawn[1], spawn[2]);
  taken.push_back(spawn_at);
  {
    // Logged in the units and axes parse_spawn_override takes, so a logged place can be given back
    // as an override.
    const glm::vec3 g = to_game(spawn_at);
    eng::log::debug("player spawn at Wrenfall {}, yaw {}",
                    fmt::format("({}, {}, {})", base::format_shortest(g.x), base::format_shortest(g.y),
                                base::format_shortest(g.z)),
                    base::format_shortest(spawn[3] / kDeg + 90.0f));
  }

  eng::Commands commands = world.commands();
  // Either resource leaves out the local pawns only; dummies and bots are still spawned.
  if (!world.has_resource<SpectatorMode>() && !world.has_resource<state::SpectateRequest>()) {
    const std::size_t players = std::clamp<std::size_t>(splitscreen::local_player_count(world), 1, 4);
    const std::vector<std::uint8_t> slot_teams = splitscreen::slot_teams(world);
    std::vector<std::string> teams;
    for (std::size_t i = 0; i < players; ++i) {
      // The first slot uses the place chosen above. The others choose their own, for their own
      // team and with the earlier places known.
      const Team team = local_slot_team(i, config.local_team, slot_teams);
      combat::SpawnPlace place = spawn;
      if (i > 0) {
        place = combat::spawn_place(combat::choose_spawn_point(
            points, combat::first_spawn_request(team, config.mode, combat::sd_attacking_side(world), taken),
            state::match_random(world)));
        taken.emplace_back(place[0], place[1], place[2]);
      }
      const std::string name = players == 1 ? "You" : fmt::format("Player {}", i + 1);
      const eng::Entity pawn = combat::spawn_pawn(commands, name, team, place);
      commands.insert(pawn, splitscreen::LocalSlot{i}, splitscreen::PlayerInput{}, weapons::WeaponInput{});
      // Only the first slot is the LocalPlayer, while every local pawn carries its LocalSlot.
      if (i == 0) commands.insert(pawn, movement::LocalPlayer{});
      teams.emplace_back(team_name(team));
    }
    if (players >= 2) {
      std::string list = "[";
      for (std::size_t i = 0; i < teams.size(); ++i) list += (i ? ", " : "") + teams[i];
      eng::log::info("match: splitscreen, {} players: {}", players, list + "]");
    }
  }

  std::vector<DummyPlan> dummies;
  if (auto text = base::env_text("TARNWICK_DUMMY_AT")) {
    float turn = 0.0f;
    if (auto t = base::env_text("TARNWICK_DUMMY_TURN"))
      if (auto v = base::parse_f32(*t)) turn = *v;
    std::vector<float> distances = parse_number_list(*text);
    // Pawns of their own: a team's worth at most.
    if (distances.size() > state::kMaxTeamPlayers) distances.resize(state::kMaxTeamPlayers);
    dummies = dummies_at(spawn_at, spawn[3], distances, turn);
  }
  // Adds to the row above when both are set, and comes after the cap, so the four fixed dummies
  // are not counted in it.
  if (base::env_present("TARNWICK_DUMMY"))
    for (DummyPlan& p : fixed_dummies(spawn_at, spawn[3])) dummies.push_back(std::move(p));
  for (const DummyPlan& p : dummies) {
    const eng::Entity e = combat::spawn_pawn(commands, p.name, p.team, {p.position.x, p.position.y, p.position.z, p.yaw});
    // Current and previous stance are set alike, so a dummy starts settled in its stance and not
    // part-way between two.
    movement::Mover mover;
    mover.velocity = p.velocity;
    mover.stance = p.stance;
    mover.prev_stance = p.stance;
    commands.insert(e, std::move(mover), movement::Frozen{}, match::PracticeDummy{});
    // Of the four inputs only aim is held; fire, reload and inspect stay off.
    if (p.second_input) commands.insert(e, weapons::WeaponInput{false, true, false, false});
  }

  spawn_bots(world, commands, config, points, taken);
}

// The first slot follows the configured team. Others follow their entry, and fall back to the
// configured team when it is absent or neither 0 nor 1: with entries 0 and 1, slot 1 is Axis and
// slot 2 takes the configured team.
Team local_slot_team(std::size_t slot, Team config_team, std::span<const std::uint8_t> slot_teams) {
  if (slot == 0 || slot >= slot_teams.size()) return config_team;
  if (slot_teams[slot] == 0) return Team::Allies;
  if (slot_teams[slot] == 1) return Team::Axis;
  return config_team;
}

// Gives the killer's team a point for each enemy killed, in the two team deathmatch modes only,
// and stops once the match is decided so that late kills cannot change the result.
void tdm_score_kills(eng::World& world) {
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  auto* state = world.try_resource_mut<match::MatchState>();
  if (!state || state->outcome != match::kRunning) return;
  for (const combat::Killed& k : kills) {
    // A death without an attacker and a pawn killing itself score for nobody.
    if (!k.attacker || *k.attacker == k.victim) continue;
    const combat::Pawn* victim = world.get<combat::Pawn>(k.victim);
    const combat::Pawn* killer = world.get<combat::Pawn>(*k.attacker);
    // Either pawn may be gone by now, and without both teams the kill cannot be judged.
    if (!victim || !killer) continue;
    if (state->mode != match::kWar && state->mode != match::kWar3p) continue;
    if (killer->team == victim->team) continue;
    ++team_score(*state, killer->team);
  }
}

// Moves the match through its end, one stage a frame at most. While it runs, a decision records
// the outcome and freezes the pawns, then returns. In later frames it waits for leave_due, then
// raises MatchOver if there are menus, or else resets the record and plays again.
void match_end(eng::World& world) {
  if (!world.try_resource<match::MatchState>()) return;
  const float now = now_secs(world);
  // End Game from the menus: taken once, whatever the match's state.
  const bool ended_now = world.has_resource<match::EndMatchNow>();
  if (ended_now) world.remove_resource<match::EndMatchNow>();
  if (world.resource<match::MatchState>().outcome == match::kRunning) {
    std::vector<std::pair<std::string, std::uint32_t>> kills;
    if (world.resource<match::MatchState>().mode == match::kFreeForAll)
      for (auto [e, pawn] : world.query<const combat::Pawn>()) kills.emplace_back(pawn.name, pawn.kills);
    const EndDecision d =
        check_match_end(world.resource<match::MatchState>(), now, kills, targets_configured(), ended_now);
    if (!d.over) return;
    if (ended_now) eng::log::info("match: ended by the host");
    match::MatchState& state = world.resource_mut<match::MatchState>();
    if (state.mode == match::kFreeForAll) {
      eng::log::info("match: {} wins with {}", d.winner ? *d.winner : std::string("nobody (a tie)"), d.best);
      // Team modes leave the winner's name alone; their result is the outcome.
      state.winner = d.winner;
    }
    // Set together with the end time, from which leave_due counts its delay.
    state.outcome = d.outcome;
    state.end_time = now;
    world.insert_resource(combat::MatchDecided{});
    std::vector<eng::Entity> pawns;
    for (auto [e, pawn] : world.query<const combat::Pawn>()) pawns.push_back(e);
    for (eng::Entity e : pawns) world.commands().insert(e, movement::Frozen{});
    return;
  }
  // Sabotage ends a tie itself: the match stands frozen from then on too.
  if (!world.has_resource<combat::MatchDecided>()) world.insert_resource(combat::MatchDecided{});
  // Compared first, so the record is written only when the answer changes and not in each frame of
  // the wait.
  if (const bool in_place = !real_menus(world); world.resource<match::MatchState>().restarts_in_place != in_place)
    world.resource_mut<match::MatchState>().restarts_in_place = in_place;
  if (!leave_due(world.resource<match::MatchState>(), now, killcam::killcam_finish_time(world), killcam::killcam_busy(world)))
    return;
  if (real_menus(world)) {
    // Already raised and not yet taken by leave_on_match_over.
    if (world.has_resource<match::MatchOver>()) return;
    match::MatchState& state = world.resource_mut<match::MatchState>();
    // MatchOver can be raised again before the game state has changed; lobby_raised keeps the log
    // line to one.
    if (!state.lobby_raised) eng::log::info("match: over, back to the lobby");
    state.lobby_raised = true;
    world.insert_resource(match::MatchOver{});
    return;
  }
  // No menus to go back to: the same match again.
  match::MatchState& state = world.resource_mut<match::MatchState>();
  // A replay does not go through match_setup: mode, limits and pawns stay, so whatever belongs to
  // the finished match must be cleared here by hand.
  state.winner.reset();
  state.outcome = match::kRunning;
  state.end_time = 0.0f;
  state.allies_score = state.axis_score = 0;
  state.start_time = now;
  state.lobby_raised = false;
  state.restarts_in_place = false;
  world.insert_resource(combat::MatchStart{now});
  world.remove_resource<combat::MatchDecided>();
  world.resource_mut<combat::KillFeed>() = combat::KillFeed{};
  // Listed first, with the fixed ones marked, because the loop below changes the pawns it would
  // otherwise be walking over.
  std::vector<std::pair<eng::Entity, bool>> pawns;
  for (auto [e, pawn] : world.query<const combat::Pawn>())
    pawns.emplace_back(e, world.has<match::PracticeDummy>(e) || world.has<match::Target>(e));
  for (auto [e, fixed] : pawns) {
    combat::Pawn* pawn = world.get_mut<combat::Pawn>(e);
    // Cleared for dummies and targets too, before they are passed over.
    pawn->kills = pawn->deaths = pawn->spare = 0;
    // Practice dummies and targets stay where they stand, frozen; everybody
    // else comes back at once at a fresh spawn point.
    if (fixed) continue;
    // Frozen was put on when the match was decided and would otherwise last into the replay. The
    // pawn is then marked dead as of now instead of being moved here, which leaves its return to
    // the respawn.
    world.commands().remove<movement::Frozen>(e);
    world.commands().insert(e, movement::Dead{std::nullopt, now, false});
  }
}

// Clears fire, reload and grenade inputs once the match is decided, but keeps aim and inspect as
// the player holds them. Inputs are written anew each frame, so this has to run each frame as
// well.
void hold_fire_after_match_end(eng::World& world) {
  const auto* state = world.try_resource<match::MatchState>();
  if (!state || state->outcome == match::kRunning) return;
  std::vector<std::pair<eng::Entity, weapons::WeaponInput>> triggers;
  // Only pawns with something to clear are listed, so the other inputs are not written at all.
  for (auto [e, input] : world.query<const weapons::WeaponInput>())
    if (input.fire || input.reload) triggers.emplace_back(e, weapons::WeaponInput{false, input.aim, false, input.inspect});
  std::vector<eng::Entity> throwers;
  for (auto [e, input] : world.query<const grenades::GrenadeInput>())
    if (input != grenades::GrenadeInput{}) throwers.push_back(e);
  // The pointer needs no check: nothing removes an entity or its input between the listing and
  // this write.
  for (const auto& [e, input] : triggers) *world.get_mut<weapons::WeaponInput>(e) = input;
  for (eng::Entity e : throwers) world.set_if_changed(e, grenades::GrenadeInput{});
}

// Takes the MatchOver raised by match_end, removing it first so that one match end asks for one
// change of state.
void leave_on_match_over(eng::World& world) {
  if (!world.has_resource<match::MatchOver>()) return;
  world.remove_resource<match::MatchOver>();
  // Put in before the change of state is asked for, so it is already there when the frontend is
  // entered.
  world.init_resource<state::ReopenPrivateMatch>();
  world.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
}

// What the killcam reads of the running match (its end starts the final
// killcam), kept just before the killcam's flow reads it.
void publish_match_view(eng::World& world) {
  const auto* state = world.try_resource<match::MatchState>();
  // With no match record the view goes too, or the killcam would keep reading the last match's
  // end.
  if (!state) {
    if (world.has_resource<killcam::MatchView>()) world.remove_resource<killcam::MatchView>();
    return;
  }
  world.set_resource_if_changed(
      killcam::MatchView{state->outcome != match::kRunning, state->end_time, combat::match_hardcore(world)});
}

void MatchPlugin::build(eng::App& app) {
  // A match played again clears the combat's kill feed.
  eng::needs<MatchPlugin, combat::CombatPlugin>(app);
  // The app's lobby: the one start-up made with the command line's bots, else
  // one seeded now; it lives as long as the app, so its bots come back.
  app.init_resource<bots::persona::BotLobby>();
  // Switches put in before this plugin is built are kept; only without them is the environment
  // read.
  if (!app.world().has_resource<RosterSwitches>()) {
    RosterSwitches switches = RosterSwitches::from_env();
    // Set after the environment is read, so the developer run's setting has the last word on this
    // switch.
    switches.sim = dev::sim_run(app.world()).on;
    app.insert_resource(std::move(switches));
  }
  // The bot player profile of --bot-profile, read once for the whole run.
  if (!app.has_plugin<bots::persona::PersonaPlugin>()) app.add_plugin<bots::persona::PersonaPlugin>();
  app.add_systems(eng::Update, publish_match_view)
      .in_set(state::Step::Progress)
      .reads<combat::MatchRules, match::MatchState>()
      .writes<killcam::MatchView>();
  match_exit::add_match_resources<match::MatchState, match::MatchMode, combat::MatchStart, combat::MatchDecided,
                                 match::EndMatchNow>(app);
  // The match's pawns are set up before the body camera's overlay is spawned, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), match_setup)
      .in_set(MatchStartSet::Spawn)
      .after(supply::SupplyOrder::SupplyNoticeSpawn)
      .after(settle::SettleOrder::SettleBegin)
      .before(bodycam::BodycamSet::Overlay)
      .reads<splitscreen::LocalPlayers, bots::persona::PlayerProfile, eng::Time, match::NetStart, state::MatchConfig,
             world::MapInfo>()
      .writes<bots::BotRandom, combat::MatchRules, combat::SdAttackingSide, combat::RespawnHolds, combat::MatchStart, combat::MatchDecided, combat::Pawn, movement::Mover, movement::LocalPlayer, splitscreen::LocalSlot, splitscreen::PlayerInput, state::MatchRandom, match::MatchMode, match::MatchState, weapons::WeaponInput>()
      .reads<splitscreen::LocalPlayerCount, weapons::StockWeapon>()
      .writes<movement::Frozen, match::PracticeDummy, bots::persona::BotLobby>()
      .reads<photo::PhotoMode, match::RosterSwitches>()
      .in_set(match::MatchOrder::MatchSetup)
          .inserts<bots::Bot, combat::Health, combat::Hitbox, eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility, eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation, models::LocalViewer, movement::MoveInput, movement::ViewAngles, weapons::WeaponState>();
  // A kill is scored in the frame it is made, after the damage is resolved.
  app.add_systems(eng::Update, tdm_score_kills)
      .in_set(state::Step::Score)
      .run_if(match::match_authority)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .writes<match::MatchState>()
      .reads<combat::Pawn>()
      .reads<eng::Messages<combat::Killed>>();
  // The match end sees the killcam and the score of the frame before.
  app.add_systems(eng::Update, match_end)
      .in_set(state::Step::World)
      .run_if(match::match_authority)
      .reads<killcam::KillcamBusy, match::NetStart>()
      .writes<combat::MatchStart, combat::MatchDecided, match::EndMatchNow>()
      .reads<eng::State<state::GameState>, eng::Time, match::MatchState>();
  // After match_end, so a MatchOver raised there is acted on in the same frame.
  app.add_systems(eng::Update, leave_on_match_over)
      .in_set(state::Step::World)
      .after(match_end)
      .run_if(match::match_authority)
      .reads<eng::State<state::GameState>, match::NetStart>();
  // Gated by in_match and not by match_authority, unlike the scoring and the match end above.
  app.add_systems(eng::Update, netplay_fill_in_bots)
      .in_set(state::Step::World)
      .run_if(match::in_match)
      .reads<eng::State<state::GameState>>()
      .writes<match::FillInRequests, bots::persona::BotLobby>()
      .reads<combat::MatchRules, combat::SdAttackingSide, weapons::StockWeapon>();
  // After every input writer (players and bots move their pawns first) and
  // before the weapons and grenades act on the inputs.
  app.add_systems(eng::Update, hold_fire_after_match_end)
      .in_set(state::Step::Spawn)
      .run_if(match::in_match)
      .reads<eng::State<state::GameState>, match::MatchState>();
}

}  // namespace match
