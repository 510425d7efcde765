// The timed runs of the training base (obstacle course, shoot house), their
// best times in the player's stats, and the record the HUD draws.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/guarded.hpp"
#include "engine/core/log.hpp"
#include "game/hq/base/base.hpp"

namespace hq::base {
namespace {

// Steps the obstacle course and the shoot house one frame per call and turns their state into what
// the HUD shows. Both work on the shared Base, whose clock, player position, hits and fired flag
// must be current before the call. The house goes from IdleRun through GetReady to Running, and a
// failure or a finish returns it to IdleRun. A finish puts its time in a best list, sets a notice
// and returns the course number, 0 for the house and 1 for the obstacle course.
constexpr const char* kStageTriggers[6] = {"area_two_one",  "area_two_two",  "area_two_three",
                                           "area_two_four", "area_two_five", "area_two_finish"};
// The shoot house's display name: the training level's short name.
constexpr const char* kHouseName = "Drillyard";
constexpr const char* kNewBest = "  New personal best!";

// Replaces a notice still showing; the expiry counts from base.now, so the clock must be set
// first.
void set_notice(Base& base, std::string text, float seconds) {
  base.notice = std::move(text);
  base.notice_until = base.now + seconds;
}

void deck_down(Base& base) {
  for (auto& t : base.targets)
    if (t.kind == TargetKind::Deck) t.up = false;
}

// Assigning IdleRun destroys the Running state, so a caller holding a reference into it must
// return straight after this call.
void house_fail(Base& base, const char* why, float seconds) {
  set_notice(base, why, seconds);
  deck_down(base);
  base.house_run = IdleRun{};
}

// The stage's Deck targets: for each word of the trigger's link list the first target of that link name.
std::vector<std::size_t> stage_targets(const Base& base, const char* trigger) {
  std::vector<std::size_t> out;
  auto it = base.link_lists.find(trigger);
  if (it == base.link_lists.end()) return out;
  for (const std::string& word : it->second)
    for (std::size_t i = 0; i < base.targets.size(); ++i) {
      const TrainingTarget& t = base.targets[i];
      // Words that match no Deck target are skipped, so the result can be shorter than the link
      // list, or empty.
      if (t.kind == TargetKind::Deck && t.link_name == word) {
        out.push_back(i);
        break;
      }
    }
  return out;
}

}  // namespace

std::string run_time_text(float seconds) {
  const float s = std::max(seconds, 0.0f);
  const auto minutes = static_cast<std::int64_t>(std::floor(s / 60));
  // The width of four counts the point and the decimal: 65.3 gives 1 minute and "05.3", hence
  // "1:05.3".
  return fmt::format("{}:{:04.1f}", minutes, std::fmod(s, 60.0f));
}

std::size_t best_times_insert(std::vector<float>& list, float time) {
  // The list must already be ascending. An equal time goes after the old one, so 20 into {20, 30}
  // gets index 1 and is not announced as a best.
  const auto at = std::upper_bound(list.begin(), list.end(), time);
  const auto index = static_cast<std::size_t>(at - list.begin());
  list.insert(at, time);
  // A time slower than five kept ones is cut off again here, and the returned index is then 5,
  // past the end of the list.
  if (list.size() > 5) list.resize(5);
  return index;
}

std::vector<std::string> best_time_lines(std::span<const float> list) {
  std::vector<std::string> out;
  for (std::size_t n = 1; n <= 5; ++n)
    out.push_back(fmt::format("{}.  {}", n, n <= list.size() ? run_time_text(list[n - 1]) : std::string("--")));
  return out;
}

float house_accuracy_bonus(std::uint32_t shots) {
  // The comparison keeps the unsigned subtraction from wrapping below 20 shots. With 25 shots,
  // beyond is 5 and the bonus (15 - 5) * 0.2 = 2.0 s.
  const float beyond = shots > 20 ? static_cast<float>(shots - 20) : 0.0f;
  return std::max(0.0f, (15 - beyond) * 0.2f);
}

std::optional<Finished> course_step(Base& base) {
  if (!base.course_running) {
    if (in_trigger(base, "start_course")) {
      base.course_running = true;
      base.course_prone = base.course_sprint = false;
      base.course_started_at = base.now;
    }
    return std::nullopt;
  }
  if (in_trigger(base, "obstacle_course_start")) {
    base.course_running = false;
    return std::nullopt;
  }
  // The clock starts when the player leaves the start trigger.
  if (in_trigger(base, "start_course")) base.course_started_at = base.now;
  // Both flags stay set until the next start, so the sections count in either order.
  if (in_trigger(base, "obstacleTraining_prone")) base.course_prone = true;
  if (in_trigger(base, "obstacleTraining_sprint")) base.course_sprint = true;
  const float elapsed = base.now - base.course_started_at;
  // Tested before the end trigger, so arriving after more than 180 s records no time.
  if (elapsed > 180) {
    base.course_running = false;
    return std::nullopt;
  }
  if (base.course_prone && base.course_sprint && in_trigger(base, "obstacle_course_end")) {
    const std::size_t at = best_times_insert(base.course_best, elapsed);
    set_notice(base, "Obstacle course " + run_time_text(elapsed) + (at == 0 ? kNewBest : ""), 6);
    base.course_running = false;
    return Finished{1};
  }
  return std::nullopt;
}

std::optional<Finished> house_step(Base& base, bool armed_now) {
  // Comes before the state handling so that leaving the live-fire zone ends the countdown as well
  // as a run.
  if (!std::holds_alternative<IdleRun>(base.house_run) && !armed_now) {
    house_fail(base, "Run called off", 3);
    return std::nullopt;
  }
  if (std::holds_alternative<IdleRun>(base.house_run)) {
    // An unexpired notice holds back a new run: after a failure at 10 s with a 4 s notice,
    // standing in the first trigger starts nothing until the clock is past 14.
    if (in_trigger(base, kStageTriggers[0]) && armed_now && (!base.notice || base.now > base.notice_until)) {
      base.house_run = GetReady{base.now + 2};
      set_notice(base, "Get ready...", 2);
    }
    return std::nullopt;
  }
  if (const auto* ready = std::get_if<GetReady>(&base.house_run)) {
    if (base.now >= ready->go_at) {
      set_notice(base, "Go go go!", 1.2f);
      Running run;
      run.started_at = base.now;
      // This ends the life of the GetReady that `ready` points to, so go_at must not be read
      // afterwards.
      base.house_run = std::move(run);
    }
    return std::nullopt;
  }
  Running& run = std::get<Running>(base.house_run);
  if (base.fired) ++run.shots;
  // Hits are handled before the time limit and the finish, so a friendly shot in the same frame
  // decides the result.
  for (std::size_t i : base.hits) {
    const TrainingTarget& t = base.targets[i];
    if (t.kind != TargetKind::Deck) continue;
    if (t.name == "friendly") {
      house_fail(base, "You shot a friendly. Run failed.", 4);
      return std::nullopt;
    }
    ++run.enemy_hits;
  }
  const float elapsed = base.now - run.started_at;
  if (elapsed > 60) {
    house_fail(base, "Too slow. Run failed.", 4);
    return std::nullopt;
  }
  // Stage 5 means all five positions are cleared and only the finish trigger is left.
  if (run.stage >= 5) {
    if (!in_trigger(base, kStageTriggers[5])) return std::nullopt;
    const float bonus = house_accuracy_bonus(run.shots);
    const float time = std::max(0.0f, elapsed - bonus);
    const std::size_t at = best_times_insert(base.house_best, time);
    set_notice(base, fmt::format("Time {}  (accuracy bonus -{:.1f} s){}", run_time_text(time), bonus, at == 0 ? kNewBest : ""),
               6);
    base.house_run = IdleRun{};
    return Finished{0};
  }
  // The position's targets are chosen once, when the player reaches its trigger; until then the
  // run waits with its clock going.
  if (!run.popped) {
    if (!in_trigger(base, kStageTriggers[run.stage])) return std::nullopt;
    std::vector<std::size_t> picks = stage_targets(base, kStageTriggers[run.stage]);
    // Shuffles the picks in place, from the last slot down, so both the choice and the order of
    // targets vary between runs.
    for (std::size_t i = picks.size(); i > 1; --i)
      std::swap(picks[i - 1], picks[static_cast<std::size_t>(base.rng.uniform_index(0, i))]);
    run.queue.clear();
    run.needed = 0;
    for (std::size_t i : picks) {
      // Stops at three enemies; friendlies drawn before the third are queued too. The order enemy,
      // friendly, enemy, enemy, friendly queues the first four and leaves needed at 3.
      if (run.needed >= 3) break;
      run.queue.push_back(i);
      if (base.targets[i].name != "friendly") ++run.needed;
    }
    // Drops hits counted before this position was set up, so they can't help to clear it.
    run.enemy_hits = 0;
    run.friendlies.clear();
    run.popped = true;
    // Lets the first target rise on the next call.
    run.next_pop = base.now;
    if (run.stage >= 1) set_notice(base, fmt::format("Position {}!", run.stage + 1), 1);
    return std::nullopt;
  }
  // Raises at most one target per call, with 0.25 s plus a random part of 0.15 s between them. The
  // position can't be cleared while targets are still queued, even if enough enemies are hit.
  if (!run.queue.empty()) {
    if (base.now >= run.next_pop) {
      const std::size_t i = run.queue.front();
      run.queue.erase(run.queue.begin());
      if (base.targets[i].name == "friendly") run.friendlies.push_back(i);
      raise_target(base, i);
      run.next_pop = base.now + 0.25f + 0.15f * base.uniform();
    }
    return std::nullopt;
  }
  // A position without enemies has needed at 0 and is cleared here as soon as its queue is empty.
  if (run.enemy_hits >= run.needed) {
    for (std::size_t i : run.friendlies) base.targets[i].up = false;
    // The old stage number is kept for the test below: clearing stage 4, the fifth position, moves
    // the run to stage 5.
    const std::uint32_t cleared = run.stage++;
    run.popped = false;
    if (cleared == 4) set_notice(base, "Final position, go!", 1.2f);
  }
  return std::nullopt;
}

HubHudShare hud_share_step(Base& base) {
  HubHudShare out;
  if (std::holds_alternative<GetReady>(base.house_run)) {
    out.timer = run_time_text(0);
  } else if (const auto* run = std::get_if<Running>(&base.house_run)) {
    out.timer = run_time_text(base.now - run->started_at);
    out.line = run->stage < 5 ? fmt::format("{}: position {} of 5", kHouseName, run->stage + 1)
                              : fmt::format("{}: to the finish", kHouseName);
  }
  // Later blocks overwrite earlier ones: a running course replaces the house's timer and line, and
  // an active range replaces the line but leaves the timer.
  if (base.course_running) {
    out.timer = run_time_text(base.now - base.course_started_at);
    out.line = !base.course_prone   ? "Obstacle course: under the wire"
               : !base.course_sprint ? "Obstacle course: sprint"
                                     : "Obstacle course: to the end";
  }
  if (base.range_active) {
    // Without shots a dash stands in for the division by zero; 2 hits from 3 shots show as 67%.
    const std::string accuracy =
        base.range_shots == 0 ? std::string("-")
                              : fmt::format("{:.0f}%", base.range_hits * 100.0 / static_cast<double>(base.range_shots));
    out.line = fmt::format("Hits {}   Shots {}   Accuracy {}", base.range_hits, base.range_shots, accuracy);
  }
  if (base.notice && base.now < base.notice_until) {
    out.notice = base.notice;
    // Compared with the last logged text, which outlives the notice, so the same text set again is
    // logged only after a different one has been.
    if (base.notice_logged != *base.notice) {
      base.notice_logged = *base.notice;
      eng::log::info("headquarters: \"{}\" ({})", base.notice_logged, out.line.value_or(""));
    }
  } else if (base.notice && base.now >= base.notice_until) {
    // At exactly notice_until the notice is already gone.
    base.notice.reset();
  }
  BestTimesBoard house{std::string(kHouseName) + " BEST TIMES", 700, -150, 100, best_time_lines(base.house_best)};
  // Raises ASCII letters only, by their fixed distance of 32 from the capitals.
  for (auto& c : house.title) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  // An empty line sets the record apart, making seven lines with the five times.
  house.lines.emplace_back();
  house.lines.push_back("Squadron record  " + run_time_text(15.85f));
  out.boards.push_back(std::move(house));
  out.boards.push_back({"OBSTACLE COURSE BEST TIMES", 300, -2170, 90, best_time_lines(base.course_best)});
  return out;
}


}  // namespace hq::base
