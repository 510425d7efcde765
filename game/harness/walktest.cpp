/*
 * Drives the local pawn from environment settings. WalkTestPlugin::build reads them once into
 * WalkState; walk_test_step then runs on in-game updates, turns elapsed time into test time t,
 * presses the keys that walk_key_pressed picks for t and logs a walk_line. WalkState::start
 * carries the clock from frame to frame, and the walk ends by sending AppExit.
 */
#include "game/harness/walktest.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness {
namespace {

constexpr float kInch = 0.0254f;

std::string_view trim(std::string_view s) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<eng::KeyCode> key_named(std::string_view name) {
  using eng::KeyCode;
  if (name == "KeyW") return KeyCode::KeyW;
  if (name == "KeyA") return KeyCode::KeyA;
  if (name == "KeyD") return KeyCode::KeyD;
  if (name == "KeyC") return KeyCode::KeyC;
  if (name == "ShiftLeft") return KeyCode::ShiftLeft;
  if (name == "Space") return KeyCode::Space;
  return std::nullopt;
}

}  // namespace

std::optional<KeyStep> walk_key_parse(std::string_view piece) {
  const std::size_t at = piece.find('@');
  auto key = key_named(piece.substr(0, at));
  if (!key) return std::nullopt;
  KeyStep step{*key, false, 0.0f};
  // A time that does not parse leaves the step untimed: "KeyW@soon" acts like plain "KeyW" instead
  // of being dropped.
  if (at != std::string_view::npos)
    if (auto t = base::parse_f32(piece.substr(at + 1))) {
      step.timed = true;
      step.at = *t;
    }
  return step;
}

std::vector<KeyStep> walk_keys(std::string_view script) {
  std::vector<KeyStep> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = script.find(',', pos);
    const std::string_view piece = script.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    if (auto step = walk_key_parse(trim(piece))) out.push_back(*step);
    // Checked after the parse so that the last piece counts. After a trailing comma pos equals the
    // script's length, which substr accepts, giving an empty piece that is dropped.
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return out;
}

std::optional<float> walk_duration(std::string_view text) { return base::parse_f32(text); }

bool walk_key_pressed(const KeyStep& step, float t, float dt) {
  // The half-open window is one frame long, so a timed key is pressed in a single frame: KeyC@2 at
  // 60 frames a second presses at t = 2.0 but not at 2.017.
  if (step.timed) return step.at <= t && t < step.at + dt;
  // Space in the first 50 ms of every second, C in the first 50 ms: in at
  // least the first frame of that window however long the frames are (a
  // frame of 0.2 s may start after the window has passed).
  const float window = std::max(0.05f, dt);
  // The difference is the time since the last whole second. With dt = 0.2 the window is 0.2 s: t =
  // 3.15 gives 0.15 and presses, t = 3.35 gives 0.35 and does not.
  if (step.key == eng::KeyCode::Space) return t - std::floor(t) < window;
  if (step.key == eng::KeyCode::KeyC) return t < window;
  return true;
}

// Prints metres as inches and y-up as z-up: (x, y, z) becomes (x, -z, y). Speed is horizontal
// only, so 3 and -4 inches a second along x and z print as 5. Yaw goes from radians to degrees
// plus a quarter turn, so -pi/2 prints as 0.
std::string walk_line(float t, glm::vec3 p, const movement::Mover& m, float yaw) {
  std::string line = fmt::format(
      "walk {:.1f}: at ({:.1f}, {:.1f}, {:.1f}) speed {:.0f} up {:.0f} ground {} normal [{:.2f}, {:.2f}, {:.2f}] yaw {:.0f}", t,
      p.x / kInch, -p.z / kInch, p.y / kInch, std::hypot(m.velocity.x, m.velocity.z) / kInch, m.velocity.y / kInch,
      m.on_ground, m.ground_normal.x, m.ground_normal.y, m.ground_normal.z, yaw * 57.29578f + 90.0f);
  if (m.ladder) line += " ladder";
  if (m.mantling()) line += " mantle";
  return line;
}

void walk_test_step(eng::World& world) {
  WalkState& st = world.resource_mut<WalkState>();
  std::optional<eng::Entity> pawn;
  for (auto [e, tf, mover, view, input] : world.query<const eng::Transform, const movement::Mover,
                                                       const movement::ViewAngles, const splitscreen::PlayerInput>()) {
    pawn = e;
    break;
  }
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  // Done: the exit needs no pawn.
  if (st.start && now - *st.start > st.duration) {
    world.send(eng::AppExit::success());
    return;
  }
  // Without a pawn to walk the test waits, but only so long.
  if (harness::pawn_wait_from_first_frame(world, world.local<harness::PawnWait>(), "walk test", now, pawn ? 1 : 0) !=
      harness::PawnWaitStep::Go)
    return;
  // Test time starts at -1 and keys wait for 0, so a 2 s walk ends about 3 s after this is set. It
  // is set once, so the clock runs on if the pawn is lost.
  if (!st.start) st.start = now + 1.0f;
  const float t = now - *st.start;
  if (t < 0.0f) return;
  auto* input = world.get_mut<splitscreen::PlayerInput>(*pawn);
  input->gathered = 1;
  for (const KeyStep& step : st.keys)
    if (walk_key_pressed(step, t, dt)) input->keys.press(step.key);
  // At 60 frames a second one frame (0.017 s) is shorter than the gap, so every second frame logs.
  if (t == 0.0f || t - st.last_log >= 0.02f) {
    st.last_log = t;
    if (eng::log::enabled(eng::log::Level::Info, "autoshot")) {
      const auto* tf = world.get<eng::Transform>(*pawn);
      const auto* mover = world.get<movement::Mover>(*pawn);
      const auto* view = world.get<movement::ViewAngles>(*pawn);
      eng::log::info_to("autoshot", "{}", walk_line(t, tf->translation, *mover, view->yaw));
    }
  }
  if (t > st.duration) world.send(eng::AppExit::success());
}

void WalkTestPlugin::build(eng::App& app) {
  const auto text = base::env_text("TARNWICK_WALK");
  if (!text) return;
  const auto duration = walk_duration(*text);
  // Without a valid duration neither resource nor system is added; walk_test_step relies on this
  // when it fetches WalkState unchecked.
  if (!duration) return;
  WalkState st;
  st.duration = *duration;
  st.keys = walk_keys(base::env_text("TARNWICK_WALK_KEYS").value_or("KeyW"));
  app.insert_resource(std::move(st));
  // This order adds the presses to input already gathered, before the Read set runs.
  app.add_systems(eng::Update, walk_test_step)
      .after(splitscreen::InputGathered::Gather)
      .before(player::InputSet::Read)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Players);
}

}  // namespace harness
