/*
 * Drives the local pawn with scripted input and logs what its movement did. Each of the two tests
 * is a system that runs once per update, finds the single local pawn, overwrites its input and
 * measures the result over several frames. The movement test keeps its progress in system state,
 * the ledge test in the LipTest resource that the plugin fills from the case file. In both, a
 * start time of zero marks work not yet begun, which holds because neither acts in the first
 * seconds of the run. Both end the program once their list is used up.
 */
#include "game/harness/movement_checks.hpp"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/user_files.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/match_rules.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/harness/harness_pawn.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/record.hpp"

namespace harness {

// The columns are name, seconds, forward, right, stance, jump and sprint. The phases run in this
// order without a pause, 15.5 seconds in all, so each begins with the speed and stance the
// previous one left.
const MovePhase kMovePhases[10] = {
    {"settle", 1.5f, 0, 0, 0, false, false},      {"strafe left", 1.5f, 0, -1, 0, false, false},
    {"diagonal", 1.5f, 1, 1, 0, false, false},    {"run forward", 1.5f, 1, 0, 0, false, false},
    {"sprint", 1.5f, 1, 0, 0, false, true},       {"backpedal", 1.5f, -1, 0, 0, false, false},
    {"strafe", 1.5f, 0, 1, 0, false, false},      {"crouch walk", 1.5f, 1, 0, 1, false, false},
    {"prone crawl", 2.0f, 1, 0, 2, false, false}, {"jump", 1.5f, 0, 0, 0, true, false},
};

namespace {

constexpr float kInch = 0.0254f;

// The decoder moves i past the character, so its start is kept in `at` to end a word before the
// white space. The results are views into the line and must not outlive it.
std::vector<std::string_view> split_white(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  bool in_word = false;
  while (i < line.size()) {
    std::size_t at = i;
    char32_t cp = base::decode_utf8_at(line, i);
    bool white = base::is_unicode_whitespace(cp);
    if (white && in_word) {
      out.push_back(line.substr(start, at - start));
      in_word = false;
    } else if (!white && !in_word) {
      start = at;
      in_word = true;
    }
  }
  if (in_word) out.push_back(line.substr(start));
  return out;
}

// Whole numbers get a ".0", so 3 reads as "3.0". NaN and the infinities are answered first and
// never reach that step.
std::string debug_float(float v) {
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "inf" : "-inf");
  std::string s = base::format_plain(v);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// The position is a copy, but the mover points into the world's own component, so a Pawn is
// fetched anew each frame and not stored.
struct Pawn {
  eng::Entity e;
  glm::vec3 pos;
  const movement::Mover* mover;
};

// The one pawn under test, when there is exactly one; `count` tells how many there are.
std::optional<Pawn> pawn_under_test(eng::World& world, std::size_t& count) {
  std::optional<Pawn> found;
  count = 0;
  for (auto [e, tf, mover, input] : world.query<const eng::Transform, const movement::Mover, const movement::MoveInput>(
           eng::With<movement::LocalPlayer>{})) {
    // The loop runs on after the first match, so the caller can tell no pawn from several; both
    // give none.
    ++count;
    found = Pawn{e, tf.translation, &mover};
  }
  if (count != 1) return std::nullopt;
  return found;
}

// The pawn to drive this frame; none while waiting for it, and none (with the
// failing exit sent) once the wait is over.
std::optional<Pawn> pawn_or_give_up(eng::World& world, std::string_view harness, float t, float needed_from) {
  std::size_t count = 0;
  auto pawn = pawn_under_test(world, count);
  switch (pawn_wait_step(world.local<PawnWait>(), t, count, needed_from)) {
    case PawnWaitStep::Go: return pawn;
    case PawnWaitStep::Wait: return std::nullopt;
    case PawnWaitStep::GiveUp: end_without_pawn(world, harness, count, needed_from); return std::nullopt;
  }
  return std::nullopt;
}

// Replaces the whole input component, including what was gathered from the player this frame. That
// is why both tests are ordered after InputSet::Read. A pawn without the component is left alone.
void write_input(eng::World& world, eng::Entity e, float f, float r, std::uint8_t stance, bool jump, bool sprint) {
  movement::MoveInput in;
  in.forward = f;
  in.right = r;
  in.speed_scale = 1.0f;
  in.lean = 0.0f;
  in.stance = stance;
  in.jump = jump;
  in.sprint = sprint;
  if (auto* p = world.get_mut<movement::MoveInput>(e)) *p = in;
}

struct MoveTestState {
  std::uint64_t phase = 0;
  float start = 0.0f;
  float best_speed = 0.0f;
  float start_y = 0.0f;
  float peak_y = 0.0f;
};

}  // namespace

// Words that are not numbers are passed over and numbers after the fifth are ignored, so "ledge 10
// 20 30 1 0" gives position 10, 20, 30 and approach 1, 0. Shorter lines are dropped, so case
// numbers count accepted cases, not file lines.
std::vector<LipCase> lip_test_cases(std::string_view text) {
  std::vector<LipCase> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<float> nums;
    for (std::string_view w : split_white(line))
      if (auto v = base::parse_f32(w)) nums.push_back(*v);
    if (nums.size() >= 5) out.push_back({nums[0], nums[1], nums[2], nums[3], nums[4]});
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

std::string vec3_debug(glm::vec3 v) {
  return "Vec3(" + debug_float(v.x) + ", " + debug_float(v.y) + ", " + debug_float(v.z) + ")";
}

// Speed, peak and eye height arrive already divided into inches, while pos and vel are printed in
// world metres.
std::string move_phase_line(const char* name, float speed, float peak_inches, float eye_inches, float sprint_left,
                            glm::vec3 pos, bool ground, glm::vec3 vel) {
  return fmt::format("movetest {:<12} speed {:>6.1f} u/s  peak {:5.1f} u  eye {:4.1f} u  sprint_left {:.2f}s pos {} "
                     "ground {} vel {}",
                     name, speed, peak_inches, eye_inches, sprint_left, vec3_debug(pos), ground, vec3_debug(vel));
}

// Skipped cases leave the total: 10 cases with 2 skipped and 7 crossed read "7 of 8 crossed".
// Failed cases are listed by index from zero.
std::string lip_summary_line(const LipTest& t) {
  std::string failed = "[";
  for (std::size_t i = 0; i < t.failed.size(); ++i) failed += (i ? ", " : "") + std::to_string(t.failed[i]);
  failed += "]";
  return fmt::format("liptest: {} of {} crossed ({} cases skipped, mantle hint in {}); failed cases {}", t.crossed,
                     t.cases.size() - t.skipped, t.skipped, t.hinted, failed);
}

void move_test(eng::World& world) {
  auto& st = world.local<MoveTestState>();
  const float t = world.resource<eng::Time>().elapsed_secs();
  if (t < 3.0f) return;
  // Done: the exit needs no pawn.
  if (st.phase >= std::size(kMovePhases)) {
    world.send(eng::AppExit::success());
    return;
  }
  auto pawn = pawn_or_give_up(world, "movement test", t, 3.0f);
  if (!pawn) return;
  if (st.start == 0.0f) {
    st.start = t;
    st.start_y = st.peak_y = pawn->pos.y;
  }
  const MovePhase& ph = kMovePhases[st.phase];
  const float in_phase = t - st.start;
  // The jump phase lets go of the button after 0.1 s. With frames of 1/64 s, 6/64 = 0.094 still
  // holds it and 7/64 = 0.109 releases it.
  bool jump = ph.jump && !(std::string_view(ph.name) == "jump" && in_phase > 0.1f);
  write_input(world, pawn->e, ph.forward, ph.right, ph.stance, jump, ph.sprint);
  const movement::Mover& m = *pawn->mover;
  // Only the second half of a phase counts towards the best speed, so speed carried over from the
  // phase before has time to fade. A 1.5 s phase measures from 0.75 s on.
  if (in_phase > ph.duration * 0.5f) {
    float speed = std::hypot(m.velocity.x, m.velocity.z) / kInch;
    if (!std::isnan(speed)) st.best_speed = std::max(st.best_speed, speed);
  }
  if (!std::isnan(pawn->pos.y)) st.peak_y = std::max(st.peak_y, pawn->pos.y);
  if (in_phase >= ph.duration) {
    eng::log::info_to("autoshot", "{}",
                      move_phase_line(ph.name, st.best_speed, (st.peak_y - st.start_y) / kInch, m.eye_height / kInch,
                                      m.sprint_left, pawn->pos, m.on_ground, m.velocity));
    ++st.phase;
    // The next phase starts at this frame's time and height, so its peak is measured from where
    // the pawn is now.
    st.start = t;
    st.best_speed = 0.0f;
    st.start_y = st.peak_y = pawn->pos.y;
  }
}

void lip_test(eng::World& world) {
  namespace ph = eng::physics;
  const float t = world.resource<eng::Time>().elapsed_secs();
  if (t < 4.0f) return;
  // Done: the summary and the exit need no pawn.
  if (const LipTest& done = world.resource<LipTest>(); done.current >= done.cases.size()) {
    eng::log::info_to("autoshot", "{}", lip_summary_line(done));
    world.send(eng::AppExit::success());
    return;
  }
  auto pawn = pawn_or_give_up(world, "ledge test", t, 4.0f);
  if (!pawn) return;
  LipTest& lt = world.resource_mut<LipTest>();
  const LipCase& c = lt.cases[lt.current];
  // The case file has z up and uses inches; the world has y up and uses metres. The point (100,
  // 200, 40) becomes (2.54, 1.016, -5.08). The approach turns the same way but is not scaled.
  const glm::vec3 p(c.x * kInch, c.z * kInch, -c.y * kInch);
  const glm::vec3 d(c.dx, 0.0f, -c.dy);

  if (lt.start == 0.0f) {
    const auto& spatial = world.resource<ph::SpatialQuery>();
    const ph::QueryFilter filter = ph::QueryFilter::layers(::collision::kMaskWorldPlayerClip);
    auto ray = [&](glm::vec3 o, glm::vec3 dir, float len) -> std::optional<ph::RayHit> {
      return spatial.cast_ray(ph::Ray{o, dir, len, true}, filter);
    };
    float dlen = glm::length(d);
    bool blocked = true;
    // A zero or non-finite approach has no direction to cast along and stays blocked.
    if (std::isfinite(dlen) && dlen > 0.0f) blocked = ray(p + glm::vec3(0, 40 * kInch, 0), d / dlen, 110 * kInch).has_value();
    // For an approach of length one, 2.286 m is 90 inches ahead. The ray accepts a floor from 30
    // inches above the case's height to 20 below it.
    bool floor_ahead = ray(p + 2.286f * d + glm::vec3(0, 30 * kInch, 0), {0, -1, 0}, 50 * kInch).has_value();
    auto floor = ray(p + glm::vec3(0, 4 * kInch, 0), {0, -1, 0}, 24 * kInch);
    // A distance of zero means the ray met something at its very origin, so no floor height can be
    // taken from it.
    bool skip = !floor || floor->distance == 0.0f;
    float g = 0.0f;
    if (!skip) {
      // The ray began 4 inches above the point, so a hit after 6 inches puts the floor 2 inches
      // below it.
      g = p.y + 4 * kInch - floor->distance;
      static const ph::Shape room = ph::Shape::capsule(15 * kInch, 38 * kInch);
      if (spatial.any_overlap(room, ph::Pose{glm::vec3(p.x, g + 36 * kInch, p.z)}, filter)) skip = true;
    }
    // Only the plain walk needs a clear line and a floor ahead; jump and stairs runs keep the case
    // without them.
    if (!skip && !(lt.jump || (floor_ahead && !blocked) || lt.stairs)) skip = true;
    // The start time stays zero, so the next frame tries the next case, and a skip costs a single
    // frame.
    if (skip) {
      ++lt.skipped;
      ++lt.current;
      return;
    }
    lt.start = t;
    lt.ground = g;
    if (auto* tf = world.get_mut<eng::Transform>(pawn->e)) tf->translation = glm::vec3(p.x, g, p.z);
    if (auto* m = world.get_mut<movement::Mover>(pawn->e)) m->velocity = glm::vec3(0.0f);
    // Turns the pawn to face the approach: (0, 1) gives a yaw of zero and (1, 0) gives minus a
    // quarter turn.
    if (auto* va = world.get_mut<movement::ViewAngles>(pawn->e)) *va = {std::atan2(-c.dx, c.dy), 0.0f};
    pawn->pos = glm::vec3(p.x, g, p.z);
  }

  const movement::Mover* m = world.get<movement::Mover>(pawn->e);
  // The pawn stands without input for 0.3 s after being placed, then walks until 1.5 s have
  // passed.
  if (t - lt.start <= 0.3f) {
    write_input(world, pawn->e, 0, 0, 0, false, false);
  } else {
    // The flag makes a hint shown over many frames count once per case.
    if (m->can_mantle && !lt.hint_seen) {
      lt.hint_seen = true;
      ++lt.hinted;
    }
    write_input(world, pawn->e, 1, 0, 0, lt.jump, lt.sprint);
  }
  if (t - lt.start > 1.5f) {
    const glm::vec3 at = world.get<eng::Transform>(pawn->e)->translation;
    // Projects the distance moved onto the approach, with z negated back to the file's y. For
    // approach (0, 1), moving from z -5.08 to -6.604 is 60 inches, enough for the 56 a plain walk
    // needs.
    float progress = ((at.x - p.x) * c.dx - (at.z - p.z) * c.dy) / kInch;
    float rise = (at.y - lt.ground) / kInch;
    // Jump is tested before stairs, so with both set the 16 inch rise decides.
    bool pass = lt.jump ? rise > 16.0f : lt.stairs ? rise > 24.0f : progress > 56.0f;
    if (pass) {
      ++lt.crossed;
    } else {
      lt.failed.push_back(lt.current);
      eng::log::info_to("autoshot", "liptest: case {} stopped {:.1f} units in, rose {:.1f}, on ground {}, speed {:.0f}",
                        lt.current, progress, (at.y - p.y) / kInch, m->on_ground,
                        std::hypot(m->velocity.x, m->velocity.z) / kInch);
    }
    ++lt.current;
    // Zero makes the next frame place the pawn for the next case.
    lt.start = 0.0f;
    lt.hint_seen = false;
  }
}

void MoveTestPlugin::build(eng::App& app) {
  // The ledge checks cast against the collision world.
  eng::needs<MoveTestPlugin, eng::physics::PhysicsPlugin>(app);
  const bool movetest = base::env_present("TARNWICK_MOVETEST");
  auto lip = base::env_text("TARNWICK_LIPTEST");
  if (harness_needs_local_pawn()) {
    // The movement harnesses drive and measure the pawn from its spawn: no class menu holds it.
    harness::skip_spawn_class_menu(app);
    app.add_systems(eng::Update, spawn_local_pawn_for_harness)
        .before(splitscreen::InputGathered::Gather)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Players)
        .reads<combat::MatchRules, combat::SdAttackingSide, weapons::StockWeapon>();
  }
  if (movetest) {
    // Every frame of the movement test is the same slice of game time,
    // however long the machine takes to draw it: the phases then start and
    // end at the same steps of the movement model on every run, and their
    // lines come out the same.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(kMoveTestFrame));
    app.add_systems(eng::Update, move_test)
        .after(player::InputSet::Read)
        .in_set(state::Step::Players);
  }
  if (lip) {
    LipTest lt;
    // A regular text file of a bounded size: a device or a pipe is refused at once.
    auto read = base::read_user_text(std::filesystem::path(*lip));
    if (!read) eng::log::warn("autoshot: {}", read.error().to_string());
    // A failed read and a read without text both leave this empty, so the test runs with no cases.
    std::string text = read && *read ? std::move(**read) : std::string();
    lt.cases = lip_test_cases(text);
    lt.jump = base::env_present("TARNWICK_LIPTEST_JUMP");
    lt.stairs = base::env_present("TARNWICK_LIPTEST_STAIRS");
    lt.sprint = base::env_present("TARNWICK_LIPTEST_SPRINT");
    app.insert_resource(std::move(lt));
    app.add_systems(eng::Update, lip_test)
        .after(player::InputSet::Read)
        .in_set(state::Step::Players);
  }
}

}  // namespace harness
