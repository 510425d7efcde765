/*
 * Tallies shots and hits while a match runs, reports them to the log and ends the program. The
 * plugin turns the switch's text into SimLimit and registers sim_log, which on each call adds new
 * shot and hit messages to a running tally and refreshes its own copy of the score and feed. When
 * a report is due it writes the tally, summary and pawn lines through the formatting functions
 * here; the first report past the limit adds the closing feed lines and asks for the exit.
 */
#include "game/dev/dev.hpp"
#include "game/harness/sim_log.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/report_set.hpp"
#include "game/combat/combat.hpp"
#include "game/match/match.hpp"
#include "game/movement/mover.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace harness {
namespace {

struct SimLogState {
  float next_report = 0.0f;
  SimTally tally;
  // The last match's score and kill feed (its count of lines and the newest
  // of them): a match that ends on the run's last frame still has its result
  // in the closing lines.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_score;
  // KillFeed::added as of the last copy; a different value means last_feed has to be rebuilt.
  std::uint64_t feed_added = 0;
  std::vector<std::string> last_feed;  // the closing lines, newest first
};
constexpr std::size_t kClosingFeedLines = 8;

void count(eng::World& world, SimTally& tally, eng::Entity who, bool hit) {
  const combat::Pawn* pawn = world.get<combat::Pawn>(who);
  // A shooter without a Pawn has no team to count for and is left out.
  if (!pawn) return;
  auto& entry = tally[std::string(match::team_name(pawn->team))];
  ++(hit ? entry.second : entry.first);
}

}  // namespace

std::optional<float> parse_sim_seconds(std::string_view text) { return base::parse_f32(text); }

std::vector<std::string> sim_feed_lines(const combat::KillFeed& feed) {
  std::vector<std::string> lines;
  // Entries run from oldest to newest, so the walk starts at the back: ten entries give numbers 9
  // down to 2, and an empty feed gives no lines.
  for (auto it = feed.entries.rbegin(); it != feed.entries.rend() && lines.size() < kClosingFeedLines; ++it)
    lines.push_back("  feed: " + it->text);
  return lines;
}

std::string sim_tally_line(const SimTally& tally) {
  std::string out = "shots/hits by team: {";
  bool first = true;
  // The map keeps teams in name order, so the line does not depend on who fired first.
  for (const auto& [team, counts] : tally) {
    out += fmt::format("{}{}: ({}, {})", first ? "" : ", ", base::debug_quote(team), counts.first, counts.second);
    first = false;
  }
  return out + "}";
}

std::string sim_summary_line(float t, std::optional<std::pair<std::uint32_t, std::uint32_t>> score,
                             std::uint64_t feed) {
  const std::string text = score ? fmt::format("allies {} axis {}", score->first, score->second) : std::string();
  return fmt::format("t={:.0f}s {} feed={}", t, text, feed);
}

std::string sim_pawn_line(const SimPawn& p) {
  // The widths are minimums: a name over ten characters is printed whole and pushes the rest to
  // the right.
  return fmt::format("  {:<10} {} pos ({:7.2f},{:6.2f},{:7.2f}) ground {} speed {:4.1f} ammo {}/{} k/d {}/{}{}", p.name,
                     p.team, p.position.x, p.position.y, p.position.z, p.on_ground, p.speed, p.clip, p.reserve,
                     p.kills, p.deaths, p.dead ? " DEAD" : "");
}

void sim_log(eng::World& world) {
  auto& state = world.local<SimLogState>();
  std::vector<eng::Entity> shots, hits;
  // Messages are read on each call, ahead of the report check, so shots fired between two reports
  // are counted too.
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>()) shots.push_back(s.shooter);
  for (const weapons::HitConfirmed& h : world.read<weapons::HitConfirmed>()) hits.push_back(h.shooter);
  for (eng::Entity e : shots) count(world, state.tally, e, false);
  for (eng::Entity e : hits) count(world, state.tally, e, true);

  if (const auto* match = world.try_resource<match::MatchState>()) {
    state.last_score = std::pair(match->allies_score, match->axis_score);
    // The feed is looked up only while a MatchState exists, so both may be removed together at a
    // match's end.
    if (const auto& feed = world.resource<combat::KillFeed>(); feed.added != state.feed_added) {
      state.feed_added = feed.added;
      state.last_feed = sim_feed_lines(feed);
    }
  }

  const float t = world.resource<eng::Time>().elapsed_secs();
  // next_report starts at zero, so the first call reports at once. Later gaps run from the actual
  // report time: a report at 5.1 s puts the next at 10.1 s or just after.
  if (t < state.next_report) return;
  eng::log::info_to("autoshot", "{}", sim_tally_line(state.tally));
  state.next_report = t + 5.0f;
  eng::log::info_to("autoshot", "{}", sim_summary_line(t, state.last_score, state.feed_added));
  // A pawn lacking one of these four components gets no line, though its shots are still tallied.
  for (auto [e, pawn, tf, mover, weapon] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const weapons::WeaponState>()) {
    SimPawn p;
    p.name = pawn.name;
    p.team = std::string(match::team_name(pawn.team));
    p.position = tf.translation;
    p.on_ground = mover.on_ground;
    // Vertical velocity is left out: (3, -9, 4) gives a speed of 5.
    p.speed = std::hypot(mover.velocity.x, mover.velocity.z);
    p.clip = weapon.clip;
    p.reserve = weapon.reserve;
    p.kills = pawn.kills;
    p.deaths = pawn.deaths;
    p.dead = world.has<movement::Dead>(e);
    eng::log::info_to("autoshot", "{}", sim_pawn_line(p));
  }
  // Reached only when a report is written, so a limit of 12 s with reports at 10 and 15 s ends the
  // run at 15. Written as a negated comparison, a NaN limit returns here each time and the run
  // goes on, as it does with infinity.
  if (!(t > world.resource<SimLimit>().seconds)) return;
  for (const std::string& line : state.last_feed) eng::log::info_to("autoshot", "{}", line);
  world.send(eng::AppExit::success());
}

void SimLogPlugin::build(eng::App& app) {
  // The log writes the kill feed's lines.
  eng::needs<SimLogPlugin, combat::CombatPlugin>(app);
  const dev::SimRun& run = dev::sim_run(app.world());
  if (!run.on) return;
  const auto seconds = parse_sim_seconds(run.text);
  // Text that is not wholly a number, such as "30 " with its trailing space, leaves the log
  // unregistered.
  if (!seconds) return;
  app.insert_resource(SimLimit{*seconds});
  app.add_message<weapons::ShotFired>();
  app.add_message<weapons::HitConfirmed>();
  // The log is one of the match's reports (bots::ReportSet).
  app.add_systems(eng::Update, sim_log)
      .in_set(state::Step::Reports)
      .in_set(bots::ReportSet::Match)
      .reads<harness::SimLimit, combat::KillFeed, combat::Pawn, eng::Time, eng::Transform, movement::Mover,
             match::MatchState, weapons::WeaponState>()
      .reads<eng::Messages<weapons::HitConfirmed>, eng::Messages<weapons::ShotFired>>();
}

}  // namespace harness
