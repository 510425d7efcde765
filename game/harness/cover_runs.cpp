/*
 * Drives three scripted cover runs that pose the local player, write its inputs and request
 * screenshots on a timetable. cover_test and cover_bugs_test are stage machines: each keeps a
 * clock and a stage number between frames, writes held inputs for the current time window, then
 * performs at most one stage step. cover_botshot_test instead alternates between posing the player
 * behind a bot in cover and taking the picture. The plugin reads the switches once into a
 * resource, and a run whose folder is not set returns at once. The two stage machines must run
 * after the input reading and before the cover step, or their inputs would be lost or come late.
 */
#include "game/harness/cover_runs.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/dead.hpp"
#include "game/cover/anims.hpp"
#include "game/cover/bots.hpp"
#include "game/cover/cover.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace harness {
namespace {

// What cover_test keeps between frames; set-up fills the point, end side and places once, and the
// stages then read them.
struct TestRun {
  // Seconds counted while a living pawn is present; set-up puts it back to 4, which is time zero
  // of the stages.
  float clock = 0.0f;
  int stage = 0;
  bool set_up = false;
  std::optional<::cover::CoverPoint> point;
  // Which way the wall's end lies: 1 along the InCover `along` direction, -1 against it.
  float end_side = 1.0f;
  std::vector<::cover::CoverPoint> places;
};

// Pitch is applied first, about the x axis, then yaw about the vertical; swapping the factors
// would roll the view.
glm::quat view_rotation(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

}  // namespace

std::optional<::cover::CoverPoint> choose_test_point(const ::cover::Space& space, const std::vector<::cover::CoverPoint>& spots, glm::vec3 pawn,
                                            bool high) {
  std::vector<::cover::CoverPoint> candidates;
  for (const ::cover::CoverPoint& s : spots)
    if (s.high == high && std::abs(s.pos.y - pawn.y) < 0.5f) candidates.push_back(s);
  // The order decides the result, as the edge search takes the first usable candidate; the stable
  // sort keeps equally distant spots in the order they were found.
  std::stable_sort(candidates.begin(), candidates.end(), [&](const ::cover::CoverPoint& a, const ::cover::CoverPoint& b) {
    return glm::distance(a.pos, pawn) < glm::distance(b.pos, pawn);
  });
  return ::cover::bots::find_spot_with_edge(space, candidates);
}

std::vector<::cover::CoverPoint> test_run_places(const std::vector<::cover::CoverPoint>& spots, const ::cover::CoverPoint& point) {
  std::vector<::cover::CoverPoint> out;
  for (const ::cover::CoverPoint& s : spots) {
    const float d = glm::distance(s.pos, point.pos);
    // The lower distance bound also drops the point itself, at distance 0. A dot product below 0.5
    // means more than 60 degrees between the normals, so spots further along the same wall do not
    // qualify.
    if (std::abs(s.pos.y - point.pos.y) < 0.5f && d > 4.0f && d < 16.0f && glm::dot(s.normal, point.normal) < 0.5f)
      out.push_back(s);
  }
  return out;
}

std::string spawn_text(glm::vec3 p) {
  // Turns metres with y up into inches with z up, where the outside y is the negated z. With an
  // inch of 0.0254 m, (2.54, 0.254, -5.08) becomes "100.0,200.0,11".
  return fmt::format("{:.1f},{:.1f},{:.0f}", p.x / ::cover::kInch, -p.z / ::cover::kInch, p.y / ::cover::kInch + 1.0f);
}

void save_test_screenshot(eng::World& world, const std::string& folder, std::string_view name) {
  std::error_code ec;
  // The error code form does not throw, so a folder that cannot be made does not end the run here.
  std::filesystem::create_directories(folder, ec);
  // Without a renderer (a headless run) there is no picture to save.
  if (!world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) return;
  world.send(eng::ScreenshotRequest{folder + "/" + std::string(name) + ".png", {}});
}

void cover_test(eng::World& world) {
  const auto* switches = world.try_resource<CoverRunSwitches>();
  if (!switches || !switches->test) return;
  const std::optional<std::string> folder = switches->test;
  const bool want_high = switches->want_high;
  const float wait = switches->wait;
  TestRun& run = world.local<TestRun>();
  const float dt = world.resource<eng::Time>().delta_secs();
  const float now = world.resource<eng::Time>().elapsed_secs();

  std::vector<eng::Entity> pawns;
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{}))
    pawns.push_back(e);
  // Without its one living pawn the test waits, but only so long.
  if (harness::pawn_wait_from_first_frame(world, world.local<harness::PawnWait>(), "cover test", now, pawns.size()) !=
      harness::PawnWaitStep::Go)
    return;
  // front() relies on the return above: any answer but Go has already left.
  const eng::Entity pawn = pawns.front();
  auto* tf = world.get_mut<eng::Transform>(pawn);
  auto* angles = world.get_mut<movement::ViewAngles>(pawn);
  auto* input = world.get_mut<movement::MoveInput>(pawn);
  if (!tf || !angles || !input) return;
  const ::cover::Space& space = world.resource<eng::physics::SpatialQuery>().world();
  // Frames spent waiting for the pawn do not reach this line, so they use up none of the
  // timetable.
  run.clock += dt;

  if (!run.set_up) {
    if (run.clock < 4.0f + wait) return;
    // The cover animations may still be loading; they are waited for a minute at most.
    if (::cover::cover_anims_state() == ::cover::CoverAnimsState::NotLoaded && run.clock < wait + 60.0f) return;
    // Set before the search, so the spots are searched and logged once whatever the outcome.
    run.set_up = true;
    const std::vector<::cover::CoverPoint> spots = ::cover::cover_spots_near(space, tf->translation, 900 * ::cover::kInch);
    eng::log::info("cover test: {} cover points near the spawn", spots.size());
    // Lists each spot of the wanted kind that has an end, in the form TARNWICK_SPAWN takes; the
    // spot used is chosen separately below.
    for (const ::cover::CoverPoint& s : spots) {
      if (s.high != want_high) continue;
      if (auto side = ::cover::bots::cover_has_end(space, s))
        eng::log::info("cover test: {} cover with an end: TARNWICK_SPAWN={},0 (end {})", s.high ? "high" : "low",
                       spawn_text(s.pos), *side > 0.0f ? 1 : -1);
    }
    run.point = choose_test_point(space, spots, tf->translation, want_high);
    if (!run.point) {
      eng::log::info("cover test: no cover found");
      world.send(eng::AppExit::success());
      return;
    }
    run.end_side = ::cover::bots::cover_has_end(space, *run.point).value_or(1.0f);
    run.places = test_run_places(spots, *run.point);
    eng::log::info("cover test: using {}, {} places to run to", ::cover::cover_point_text(*run.point), run.places.size());
    tf->translation = run.point->pos;
    // The normal points from the wall to the spot, and yaw 0 looks along -z, so this yaw faces the
    // wall: normal (0, 0, 1) gives 0.
    angles->yaw = std::atan2(run.point->normal.x, run.point->normal.z);
    angles->pitch = -0.1f;
    // Starts the stages at u = 0 however long the wait or the loading animations held set-up back.
    run.clock = 4.0f;
    return;
  }

  // Seconds into the stages; the windows and stage times below are all measured in it.
  const float u = run.clock - 4.0f;
  const ::cover::CoverPoint& p = *run.point;
  auto* weapon = world.get_mut<weapons::WeaponInput>(pawn);
  const bool in_cover = world.has<::cover::InCover>(pawn);
  // Slides from 2.0 to 5.2 s, written anew each frame, and only once the pawn really holds cover.
  if (u >= 2.0f && u < 5.2f && in_cover) {
    const glm::vec3 f = ::cover::flat_direction(angles->yaw, angles->pitch);
    // `right` is relative to the view but end_side to the wall, so the view's direction against
    // the normal converts one to the other. Facing the wall the dot product is about -1, and
    // end_side 1 gives -1, a step to the left.
    input->right = run.end_side * glm::dot(p.normal, f) >= 0.0f ? 1.0f : -1.0f;
  }
  // Aiming is held for the peek picture at 7.2 s; firing then starts at 8.2 s with the aim already
  // released, for the blind fire picture at 9.2 s.
  if (weapon && u >= 5.5f && u < 8.0f) weapon->aim = true;
  if (weapon && u >= 8.2f && u < 9.6f) weapon->fire = true;

  // A step needs both its stage and its time, so a long frame delays steps but skips none: if u
  // jumps from 0.7 to 2.1, stages 0, 1 and 2 run in three successive frames.
  auto next = [&](int from, float at) { return run.stage == from && u > at; };
  const std::string& dir = *folder;
  if (next(0, 0.8f)) {
    save_test_screenshot(world, dir, "0_before");
  } else if (next(1, 1.0f)) {
    tf->translation = p.pos + glm::vec3(0, 0.1f * ::cover::kInch, 0);
    ::cover::InCover c;
    c.approach = p.pos;
    c.normal = p.normal;
    // The normal turned a quarter about the vertical: (0, 0, 1) gives (-1, 0, 0). The end side's
    // sign is measured along it.
    c.along = {-p.normal.z, 0.0f, p.normal.x};
    // Uses the world's elapsed time, not run.clock, which set-up moves back.
    c.since = now;
    c.high = p.high;
    world.commands().insert(pawn, c);
  } else if (next(2, 2.0f)) {
    save_test_screenshot(world, dir, "1_in_cover");
  } else if (next(3, 5.2f)) {
    save_test_screenshot(world, dir, "2_slid");
  } else if (next(4, 7.2f)) {
    save_test_screenshot(world, dir, "3_peek");
  } else if (next(5, 8.0f)) {
    // The aim window above closes at 8.0 s, so this false is not overwritten in the same frame.
    if (weapon) weapon->aim = false;
  } else if (next(6, 9.2f)) {
    save_test_screenshot(world, dir, "5_blind");
  } else if (next(7, 9.6f)) {
    if (weapon) weapon->fire = false;
  } else if (next(8, 10.0f)) {
    // Cover is dropped and the lean cleared before the dash is inserted, so the pawn does not hold
    // both states.
    world.commands().remove<::cover::InCover>(pawn);
    input->lean = 0.0f;
    if (run.places.empty()) {
      eng::log::info("cover test: nowhere to run to");
    } else {
      const ::cover::CoverPoint& to = run.places.front();
      const glm::vec3 eye = tf->translation + glm::vec3(0, 50 * ::cover::kInch, 0);
      // Aims at the wall and not at the standing spot: back through the stand-off against the
      // normal, 30 in up.
      const glm::vec3 target = to.pos - to.normal * (::cover::tunables().stand_off * ::cover::kInch) + glm::vec3(0, 30 * ::cover::kInch, 0);
      const glm::vec3 d = target - eye;
      angles->yaw = std::atan2(-d.x, -d.z);
      // Height over level distance. On level ground the target lies 20 in below the eye, so at 10
      // m the pitch is about -0.05.
      angles->pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
      auto found = ::cover::find_dash_spot(space, view_rotation(angles->yaw, angles->pitch), eye, tf->translation);
      eng::log::info("cover test: running to {}; pointing at it finds {}", ::cover::cover_point_text(to),
                     found ? "Some(" + ::cover::cover_point_text(*found) + ")" : std::string("None"));
      // If pointing finds no spot, the dash still goes to the listed place, so the later pictures
      // have something to show.
      const ::cover::CoverPoint& goal = found ? *found : to;
      world.commands().insert(pawn, ::cover::CoverDash{now + 4.0f, goal.pos, goal.normal, goal.high});
    }
  } else if (next(9, 10.8f)) {
    save_test_screenshot(world, dir, "6_dash");
  } else if (next(10, 14.0f)) {
    save_test_screenshot(world, dir, "7_arrived");
    // in_cover was read at the start of this frame, 4 s after the dash began.
    eng::log::info("cover test: in cover on arrival: {}", in_cover);
  } else if (next(11, 15.0f)) {
    world.send(eng::AppExit::success());
  } else {
    return;
  }
  // Reached only when a step ran. The last step passes here too, so the exit is sent once.
  ++run.stage;
}


namespace {

struct BugsRun {
  float clock = 0.0f;
  int stage = 0;
  float end_side = 1.0f;
};

struct BotShotRun {
  // Pictures taken so far, also the number in the next file name.
  std::uint32_t shots = 0;
  // When the next picture is due, in elapsed seconds; 0 means the player has not been posed for
  // one.
  float pending = 0.0f;
  float next_setup = 0.0f;
};

// The end side from the wall's ends within 11 ft of a spot, in 12 in probes.
float end_side_by_feet(const ::cover::Space& space, const ::cover::CoverPoint& p) {
  const glm::vec3 along(-p.normal.z, 0.0f, p.normal.x);
  // Counts feet to the first place without wall behind it, from 1 to 11; nothing if the wall goes
  // on past that.
  auto first_gap = [&](glm::vec3 dir) -> std::optional<int> {
    for (int k = 1; k <= 11; ++k)
      if (!::cover::wall_behind(space, p.pos, p.normal, dir * (12 * ::cover::kInch * static_cast<float>(k)))) return k;
    return std::nullopt;
  };
  const auto r = first_gap(along), l = first_gap(-along);
  // The negative side wins only when strictly nearer or alone: gaps at 5 and 3 ft (along, against)
  // give -1, while 3 and 3, or none at all, give 1.
  return l && (!r || *l < *r) ? -1.0f : 1.0f;
}

}  // namespace

void cover_bugs_test(eng::World& world) {
  const auto* switches = world.try_resource<CoverRunSwitches>();
  if (!switches || !switches->bugs) return;
  const std::optional<std::string> folder = switches->bugs;
  BugsRun& run = world.local<BugsRun>();
  const float dt = world.resource<eng::Time>().delta_secs();
  const float now = world.resource<eng::Time>().elapsed_secs();
  std::vector<eng::Entity> pawns;
  for (auto [e, mover] : world.query<const movement::Mover>(eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{}))
    pawns.push_back(e);
  // Without its one living pawn the test waits, but only so long.
  if (harness::pawn_wait_from_first_frame(world, world.local<harness::PawnWait>(), "cover bugs test", now,
                                           pawns.size()) != harness::PawnWaitStep::Go)
    return;
  const eng::Entity pawn = pawns.front();
  auto* tf = world.get_mut<eng::Transform>(pawn);
  auto* angles = world.get_mut<movement::ViewAngles>(pawn);
  auto* input = world.get_mut<movement::MoveInput>(pawn);
  auto* weapon = world.get_mut<weapons::WeaponInput>(pawn);
  if (!tf || !angles || !input) return;
  const ::cover::Space& space = world.resource<eng::physics::SpatialQuery>().world();
  run.clock += dt;
  if (run.clock < 6.0f) return;
  // Loading animations hold the sequence until the clock reaches 40 s at most.
  if (::cover::cover_anims_state() == ::cover::CoverAnimsState::NotLoaded && run.clock < 40.0f) return;
  // Time within the sequence. It may start well above 0 after slow loading; then stages 0 to 2 run
  // in successive frames, and the clock reset in stage 2 restores the spacing.
  const float m = run.clock - 6.0f;
  const std::string& dir = *folder;
  const glm::vec3 A(6.4516f, 0.7112f, -11.557f), B(8.255f, 0.7112f, -11.557f), C(12.6238f, 0.7112f, -23.7998f);

  // 85 degrees in radians, held each frame until the picture of stage 1 is taken.
  if (run.stage == 1) angles->pitch = 1.4835298f;
  // Slides towards the end until 6.0, which leaves half a second to settle before the corner
  // picture at 6.5. Without cover at the second spot this is skipped, and the stages go on.
  if (run.stage == 3 && m < 6.0f && world.has<::cover::InCover>(pawn)) {
    if (const auto* c = world.get<::cover::InCover>(pawn)) {
      const glm::vec3 f = ::cover::flat_direction(angles->yaw, angles->pitch);
      input->right = run.end_side * glm::dot(c->normal, f) >= 0.0f ? 1.0f : -1.0f;
    }
  }
  if (run.stage == 10) input->stance = 2;

  if (run.stage == 0 && m > 0.0f) {
    tf->translation = A;
  } else if (run.stage == 1 && m > 1.5f) {
    save_test_screenshot(world, dir, "1_pitch85");
  } else if (run.stage == 2 && m > 2.0f) {
    tf->translation = B;
    if (auto spot = ::cover::find_cover_spot(space, B, glm::vec3(0.0f))) {
      tf->translation = spot->pos;
      angles->yaw = std::atan2(spot->normal.x, spot->normal.z);
      angles->pitch = 0.0f;
      run.end_side = end_side_by_feet(space, *spot);
      ::cover::InCover c;
      c.normal = spot->normal;
      c.along = {-spot->normal.z, 0.0f, spot->normal.x};
      c.since = now;
      c.high = spot->high;
      world.commands().insert(pawn, c);
      eng::log::info("cover bugs: cover at {} ({}), end {:.0f}", fmt::format("[{}, {}, {}]", spot->pos.x, spot->pos.y,
                                                                              spot->pos.z),
                     spot->high ? "high" : "low", run.end_side);
    } else {
      eng::log::info("cover bugs: no cover at the second spot");
    }
    // Puts m back to 2, so the slide lasts about 4 s however late this stage came.
    run.clock = 8.0f;
  } else if (run.stage == 3 && m > 6.5f) {
    save_test_screenshot(world, dir, "2_corner");
    if (weapon) weapon->aim = true;
  } else if (run.stage == 4 && m > 7.8f) {
    save_test_screenshot(world, dir, "3_aim");
    if (weapon) weapon->aim = false;
  } else if (run.stage >= 5 && run.stage <= 8 && m > 7.8f + 0.12f * static_cast<float>(run.stage - 4)) {
    // Four pictures 0.12 s apart, due at 7.92, 8.04, 8.16 and 8.28, follow the pawn as it leaves
    // the aim released in stage 4.
    save_test_screenshot(world, dir, fmt::format("4_out_{}", run.stage - 5));
  } else if (run.stage == 9 && m > 9.0f) {
    if (auto spot = ::cover::find_cover_spot(space, C, glm::vec3(0.0f))) {
      // Stands 30 in out from the cover spot, facing the wall, to leave room for going prone.
      tf->translation = spot->pos + spot->normal * (30 * ::cover::kInch);
      angles->yaw = std::atan2(spot->normal.x, spot->normal.z);
      angles->pitch = 0.1f;
    } else {
      tf->translation = C;
    }
    world.commands().remove<::cover::InCover>(pawn);
    // Puts m at 10, so the stance set in stage 10 is held about 2.5 s before its picture.
    run.clock = 16.0f;
  } else if (run.stage == 10 && m > 12.5f) {
    save_test_screenshot(world, dir, "5_prone");
  } else if (run.stage == 11 && m > 14.0f) {
    world.send(eng::AppExit::success());
    return;
  } else {
    return;
  }
  ++run.stage;
}

void cover_botshot_test(eng::World& world) {
  const auto* switches = world.try_resource<CoverRunSwitches>();
  if (!switches || !switches->botshot) return;
  const std::optional<std::string> folder = switches->botshot;
  BotShotRun& run = world.local<BotShotRun>();
  const float t = world.resource<eng::Time>().elapsed_secs();
  // Ends after three pictures or at 150 s. This comes before the search for a bot, so a map where
  // none takes cover still ends.
  if (t > 150.0f || run.shots > 2) {
    world.send(eng::AppExit::success());
    return;
  }
  std::optional<std::pair<glm::vec3, ::cover::InCover>> bot;
  for (auto [e, tf, c] : world.query<const eng::Transform, const ::cover::InCover>(eng::With<::bots::Bot>{},
                                                                         eng::Without<movement::LocalPlayer>{})) {
    // Copied out of the query, so the player can be posed from it in a second query below.
    bot = std::make_pair(tf.translation, c);
    break;
  }
  if (!bot) return;
  if (run.pending > 0.0f && t > run.pending) {
    save_test_screenshot(world, *folder, fmt::format("bot_cover_{}", run.shots));
    ++run.shots;
    run.pending = 0.0f;
    // With a first pose at 20 s, the picture comes just after 20.5 s and the next pose about 6 s
    // later.
    run.next_setup = t + 6.0f;
  } else if (run.pending == 0.0f && t >= std::max(20.0f, run.next_setup)) {
    for (auto [e, tf, angles] : world.query<eng::Mut<eng::Transform>, eng::Mut<movement::ViewAngles>>(
             eng::With<movement::LocalPlayer>{}, eng::Without<::bots::Bot>{})) {
      // Just behind the bot, on the side away from its wall, looking over it at the wall and
      // slightly down.
      tf.translation = bot->first + bot->second.normal * (4.5f * ::cover::kInch);
      angles.yaw = std::atan2(bot->second.normal.x, bot->second.normal.z);
      angles.pitch = -0.05f;
      break;
    }
    // Half a second between pose and picture lets the moved view be drawn.
    run.pending = t + 0.5f;
  }
}

CoverRunSwitches cover_run_switches_from_env() {
  CoverRunSwitches s;
  s.test = base::env_text("TARNWICK_COVER_TEST");
  // Only the exact text "high" asks for high cover; an unset or different value means low.
  s.want_high = base::env_text("TARNWICK_COVER_TEST_KIND") == std::optional<std::string>("high");
  const auto wait_text = base::env_text("TARNWICK_COVER_TEST_WAIT");
  const auto wait = wait_text ? base::parse_f32(*wait_text) : std::nullopt;
  // A missing, unreadable or non-finite wait becomes 0; a NaN would make the set-up time
  // comparison false and start it at once.
  s.wait = wait && std::isfinite(*wait) ? *wait : 0.0f;
  s.bugs = base::env_text("TARNWICK_COVER_BUGS");
  s.botshot = base::env_text("TARNWICK_COVER_BOTSHOT");
  return s;
}

void CoverRunsPlugin::build(eng::App& app) {
  // The runs measure cover in the collision world.
  eng::needs<CoverRunsPlugin, eng::physics::PhysicsPlugin>(app);
  app.insert_resource(cover_run_switches_from_env());
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::Update, cover_botshot_test)
      .run_if(in_game)
      .in_set(state::Step::Script)
      .reads<CoverRunSwitches>()
      .reads<eng::State<state::GameState>>();
  // The scripted run writes the inputs that the cover step then reads.
  app.add_systems(eng::Update, {cover_test, cover_bugs_test})
      .after(player::InputSet::Read)
      .run_if(in_game)
      .in_set(state::Step::Players)
      .reads<CoverRunSwitches>()
      .reads<eng::State<state::GameState>>();
}

}  // namespace harness
