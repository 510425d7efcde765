/*
 * Gathers the running match's state from the world once per frame and turns it into two outputs
 * for the menus: text settings in MenuCore and one MatchFigures record. The single system works in
 * a fixed order: it settles who the local player is, updates the score-bar window that lasts
 * between frames, derives limits, factions and scores, then writes the settings and, last, the
 * figures. Settings are compared before they are written, while the figures are replaced whole.
 * Registration creates the two resources and limits the system to the in-game state with the
 * menus' records present and the HUD not hidden.
 */
#include "game/ui/match_settings.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "base/number.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/factions.hpp"
#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/local_player.hpp"
#include "game/perf/perf.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/hud/update.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

// The position is the mode number, so an entry cannot move without also changing score_factor's
// range of 2 to 5 and the `mode == 1` test for free-for-all.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kModes{{
    {"war", "Team Deathmatch"},
    {"dm", "Free-for-all"},
    {"dom", "Domination"},
    {"sd", "Search and Destroy"},
    {"koth", "Headquarters"},
    {"sab", "Sabotage"},
    {"war3p", "3rd Person TDM"},
}};

// Score limit and team scores are shown ten times over in the kill-counted modes.
std::uint32_t score_factor(std::uint8_t mode) { return mode >= 2 && mode <= 5 ? 1 : 10; }

// The score-bar window: open for five seconds each time the player comes into play.
struct ScoreBarWindow {
  // What the previous frame saw; the five seconds start only when this goes from false to true.
  bool in_play = false;
  // Elapsed time in seconds at which the bar closes. It starts at 0, so the bar stays closed until
  // a player first comes into play.
  float until = 0.0f;
};

// The comparison is of the exact text, letter case included, so a value has to be formatted the
// same way every frame or it counts as a change.
void set_if_changed(MenuCore& core, StatsStore& stats, std::string_view name, const std::string& value) {
  if (dvar_get(core, name) != value) dvar_set(core, stats, name, value);
}

// With the HUD hidden the whole system is skipped, so it leaves the settings and the figures as
// they last were.
bool runs(const eng::World& world) { return ui_records_present(world) && !perf::perf_hide_hud(world); }

}  // namespace

// The word is compared exactly and before the side, so "dez" gives the same keys to either side.
// "DEZ" or an empty word falls to the side's default, where any side other than 0 counts as axis.
FactionKeys faction_keys(std::uint8_t side, std::string_view word) {
  if (word == "dez") return {"dez", "MPUI_DEZ"};
  if (word == "soviet") return {"ussr", "MPUI_SPETSNAZ"};
  return side == 0 ? FactionKeys{"usmc", "MPUI_MARINES"} : FactionKeys{"arab", "MPUI_OPFOR"};
}

// A number past the table, such as 9, reads as "war", in step with score_factor, which gives it
// the kill-counted 10.
std::string_view game_mode_key(std::uint8_t mode) { return mode < kModes.size() ? kModes[mode].first : "war"; }

std::string game_mode_display_name(std::string_view key, bool hardcore) {
  std::string name(key);
  // The name starts out as the key, so a key that matches no row comes out unchanged: "ctf" with
  // hardcore gives "HC ctf".
  for (const auto& [k, display] : kModes)
    if (k == key) name = std::string(display);
  return hardcore ? "HC " + name : name;
}

void match_menu_settings(eng::World& world) {
  // The run condition checks this too; the test here lets a direct call return before it asks for
  // records that are not there.
  if (!ui_records_present(world)) return;
  MenuCore& core = world.resource_mut<MenuCore>();
  StatsStore& stats = world.resource_mut<StatsStore>();
  const LocalMenus& local = world.resource<LocalMenus>();
  const auto* time = world.try_resource<const eng::Time>();
  const float now = time ? time->elapsed_secs() : 0.0f;

  // 1. The local player: exactly one entity with the marker.
  std::optional<eng::Entity> me;
  // Every marked entity is counted instead of stopping at the first, because with two of them
  // neither may pass for the local player.
  std::size_t marked = 0;
  for (auto [e, marker] : world.query<const movement::LocalPlayer>()) {
    me = e;
    ++marked;
  }
  // With `me` empty the lookups below give null or false, so the bar counts the player as out of
  // play and the figures keep their empty player fields.
  if (marked != 1) me.reset();
  const combat::Pawn* pawn = me ? world.get<combat::Pawn>(*me) : nullptr;
  const bool dead = me && world.has<movement::Dead>(*me);
  const bool waiting = me && world.has<player::AwaitingClass>(*me);
  const auto* input = me ? world.get<splitscreen::PlayerInput>(*me) : nullptr;

  // 2. The score-bar window.
  auto& bar = world.resource_mut<ScoreBarWindow>();
  // Leaving play clears only the flag, not `until`, so an open bar runs out its own time: spawned
  // at 10 s and dead at 11 s, it still closes at 15 s. Coming back into play sets a new end.
  if (!me || dead || waiting) {
    bar.in_play = false;
  } else if (!bar.in_play) {
    bar.until = now + 5.0f;
    bar.in_play = true;
  }
  const bool bar_open = now < bar.until;

  // 3. Mode and limits.
  const auto* match = world.try_resource<const match::MatchState>();
  const std::uint8_t mode = match ? match->mode : 0;
  const std::uint32_t factor = score_factor(mode);
  // Widened to 64 bits before the multiplication, so a large 32-bit limit times ten does not wrap.
  // Mode 0 with a limit of 75 gives 750; mode 2 with 200 stays 200.
  const std::uint64_t score_limit = match ? static_cast<std::uint64_t>(match->score_limit) * factor : 0;
  // A match without a finite limit shows as 0 minutes. Step 7 tests the limit itself again, since
  // 0 here no longer tells the two cases apart.
  const float time_limit = match && std::isfinite(match->time_limit) ? match->time_limit : 0.0f;

  // 4. The sides' factions.
  const auto* factions = world.try_resource<const content::TeamFactions>();
  const FactionKeys allies = faction_keys(0, factions ? factions->allies_key : std::string_view());
  const FactionKeys axis = faction_keys(1, factions ? factions->axis_key : std::string_view());

  // 5. Every player's score, highest first.
  std::vector<std::int32_t> scores;
  // The factor here is ten in every mode, unlike the team scores. The product is taken in 64 bits
  // and capped before the cast, so 300 million kills give 2147483647 and not a negative score.
  for (auto [e, p] : world.query<const combat::Pawn>())
    scores.push_back(static_cast<std::int32_t>(std::min<std::uint64_t>(p.kills * 10ull, INT32_MAX)));
  std::ranges::sort(scores, std::greater<>());

  // 6. The settings, each written only when its text changes.
  const auto* objectives = world.try_resource<const match::Objectives>();
  // Without objectives any value other than 1 would do, as only 1 turns the bomb timer on.
  const std::uint32_t bomb_state = objectives ? objectives->bomb_state : 2;
  const std::string mode_key(game_mode_key(mode));
  set_if_changed(core, stats, "scr_allies", std::string(allies.faction));
  set_if_changed(core, stats, "scr_axis", std::string(axis.faction));
  set_if_changed(core, stats, "g_TeamIcon_Allies", "faction_128_" + std::string(allies.faction));
  set_if_changed(core, stats, "g_TeamIcon_Axis", "faction_128_" + std::string(axis.faction));
  set_if_changed(core, stats, "g_TeamName_Allies", std::string(allies.name));
  set_if_changed(core, stats, "g_TeamName_Axis", std::string(axis.name));
  set_if_changed(core, stats, "ui_scorelimit", std::to_string(score_limit));
  // Seconds become minutes: 450 gives "7.5" and 600 gives "10".
  set_if_changed(core, stats, "ui_timelimit", base::format_plain(static_cast<double>(time_limit) / 60.0));
  set_if_changed(core, stats, "ui_score_bar", bar_open ? "1" : "0");
  set_if_changed(core, stats, "ui_gametype", mode_key);
  set_if_changed(core, stats, "g_gametype", mode_key);
  set_if_changed(core, stats, "ui_netGametypeName", mode_key);
  set_if_changed(core, stats, "ui_bomb_timer", bomb_state == 1 ? "1" : "0");
  set_if_changed(core, stats, "ui_hud_hardcore", combat::match_hardcore(world) ? "1" : "0");

  // 7. Time left: the bomb's fuse while a bomb is planted, the round clock
  // while a bomb mode's round runs, else the match clock.
  float left = 0.0f;
  if (const auto clock = objectives ? match::objective_clock_left(*objectives, now) : std::nullopt)
    left = *clock;
  else if (match && std::isfinite(match->time_limit))
    left = match->time_limit - ((match->outcome != match::kRunning ? match->end_time : now) - match->start_time);
  // Once the match is over its end time stands in for `now`, so the match clock stops: a 600 s
  // limit, a start at 20 and an end at 120 leave 500. The floor keeps a clock that has run past
  // its end from going negative.
  left = std::max(left, 0.0f);

  // 8. The figures, and the show-scores flag.
  MatchFigures f;
  // The record starts from its defaults each frame, so without a pawn the name is empty, the score
  // is 0 and no team is set.
  f.player_known = me.has_value();
  if (pawn) {
    f.player_value = pawn->spare;
    f.team = static_cast<std::uint8_t>(pawn->team);
    f.player_name = pawn->name;
    f.player_score = static_cast<std::int32_t>(std::min<std::uint64_t>(pawn->kills * 10ull, INT32_MAX));
  }
  f.scores = std::move(scores);
  if (match) f.team_scores = {match->allies_score * factor, match->axis_score * factor};
  f.time_left = left;
  f.valid = true;
  f.match_over = match && match->outcome != match::kRunning;
  f.scoreboard = f.match_over || (input && input->key_held(eng::KeyCode::Tab));
  f.menu_open = !core.open.empty() || std::any_of(local.local_player_uis.begin(), local.local_player_uis.end(),
                                                  [](const LocalPlayerUi& p) { return !p.open.empty(); });
  f.free_for_all = mode == 1;
  // Both flags are copied out of `f` before it is moved into the world below.
  core.scoreboard_visible = f.scoreboard;
  // The menus' team text names the player's side while there are sides to play on.
  core.teams_set_up = f.team.has_value() && !f.free_for_all;
  world.insert_resource(std::move(f));
}

void match_menu_settings_register(eng::App& app) {
  // The system takes this resource with resource_mut, so it has to be in the world before the
  // first run.
  app.init_resource<ScoreBarWindow>();
  app.init_resource<MatchFigures>();
  app.add_systems(eng::Update, match_menu_settings)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pages)
      .run_if(eng::and_(eng::in_state(GameState::InGame), runs))
      .reads<combat::MatchRules, perf::HudHidden>()
      .reads<combat::Pawn, content::TeamFactions, eng::State<state::GameState>, eng::Time, match::Objectives,
             movement::LocalPlayer, splitscreen::PlayerInput, match::MatchState>()
      // The match's texts go into the menus' settings (a stat-backed one
      // into the stats too); the split-screen players' open menus are read.
      .writes<ui::MatchFigures, ui::ScoreBarWindow, ui::MenuCore, ui::StatsStore>()
      .reads<ui::LocalMenus>();
}

}  // namespace ui
