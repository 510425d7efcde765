/*
 * Flies the main camera freely, driven by the shared Flycam resource. During Update flycam_toggle
 * only sets the wish, `on`; in PostUpdate flycam_fly compares it with `active`, begins or ends the
 * flight, and then steers and writes the camera's transform. flycam_hide_ui and
 * flycam_input_context read the outcome, so they follow the beginning of a flight one frame later.
 * The parsing, speed, rotation and motion functions hold no state and can be tested alone.
 */
#include "game/flycam/flycam.hpp"
#include "game/pads/device/devices.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/dev/dev.hpp"
#include "game/flycam/flycam_set.hpp"
#include "game/flycam/order_set.hpp"
#include "game/models/order_set.hpp"
#include "game/player/camera.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/order_set.hpp"
#include "game/player/player.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "nimbra/modern_water/water.hpp"

namespace flycam {
namespace {

using eng::KeyCode;

// Applied to each stick axis by itself. A deflection beyond it is used as it is, not rescaled, so
// the response starts at 0.15 rather than at 0.
constexpr float kDeadZone = 0.15f;


void flycam_toggle(eng::World& world) {
  struct State {
    std::uint32_t generation = 0;
  };
  State& st = world.local<State>();
  auto& fc = world.resource_mut<Flycam>();
  // The developer tools check comes last, so it is reached only on a real key press outside a
  // handed flight; its true result lets the key through.
  if (const auto* keys = world.try_resource<const eng::ButtonInput<KeyCode>>();
      keys && keys->just_pressed(KeyCode::F8) && !fc.handed &&
      dev::log_dev_tools_disabled(world.try_resource<dev::DevTools>(), "the fly camera (F8)")) {
    if (fc.on) {
      // `active` stays set here: flycam_fly needs to see it differ from `on` to end the flight.
      fc.on = false;
      fc.handed = false;
      fc.flying = false;
    } else {
      fc.on = true;
    }
  }
  const std::uint32_t gen = state::current_map_changes();
  const auto* real = world.try_resource<const eng::RealTime>();
  // The new count is stored only once 3 seconds of real time have passed, so a map change during
  // start-up is kept until then. After that each change is handled once, whether or not the
  // variable holds a valid pose.
  if (gen != st.generation && real && real->elapsed_secs_f64() > 3.0) {
    st.generation = gen;
    if (auto v = base::env_text("TARNWICK_FLYCAM"))
      if (auto pose = parse_flycam_start(*v)) {
        fc.start = pose;
        fc.on = true;
      }
  }
}

std::string vec3_text(glm::vec3 v) {
  auto f = [](float x) {
    std::string s = base::format_shortest(x);
    // A whole number gets ".0", so 3 prints as "3.0"; the letters in the search leave exponents,
    // "inf" and "nan" as they are.
    if (s.find_first_of(".eEin") == std::string::npos) s += ".0";
    return s;
  };
  return "Vec3(" + f(v.x) + ", " + f(v.y) + ", " + f(v.z) + ")";
}



// Leaves `active` set, because flycam_fly does not run outside a match; its next step in game ends
// the flight. Clearing `flying` here makes flycam_flying report false at once.
void flycam_reset(eng::World& world) {
  auto& fc = world.resource_mut<Flycam>();
  fc.on = false;
  fc.handed = false;
  fc.flying = false;
}

// The flight's part of the local players' input: a split-screen player on
// the keyboard and mouse gets no input while the camera flies.
void flycam_input_context(eng::World& world) {
  // This system has no in-game condition, so the players' context also loses the flag after
  // flycam_reset has run.
  const bool flying = flycam_flying(world);
  splitscreen::update_input_context(world, [flying](splitscreen::InputContext& context) {
    context.flycam_flying = flying;
  });
}

}  // namespace

void flycam_fly(eng::World& world) {
  std::optional<eng::Entity> cam;
  int count = 0;
  for (auto [e] : world.query<>(eng::With<player::MainCamera, eng::Transform>{})) {
    cam = e;
    ++count;
  }
  // With no main camera or several, nothing happens at all: a wished start or end waits until
  // there is exactly one.
  if (count != 1) return;
  auto& fc = world.resource_mut<Flycam>();
  auto set_cursor = [&](eng::CursorGrabMode grab, bool visible) {
    // Changes the cursor only where a request already exists; without one, grab_mode below reports
    // None.
    if (eng::requested_cursor(world)) eng::request_cursor(world, {visible, grab});
  };
  // The grab as the frame's requests so far left it.
  auto grab_mode = [&]() {
    const std::optional<eng::CursorOptions> now = eng::requested_cursor(world);
    return now ? now->grab_mode : eng::CursorGrabMode::None;
  };
  if (fc.on && !fc.active) {
    fc.active = true;
    if (fc.start) {
      fc.position = fc.start->position;
      fc.yaw = fc.start->yaw;
      fc.pitch = fc.start->pitch;
      // The start pose serves one flight; the next one begins from wherever the camera is, unless
      // a new pose was set.
      fc.start.reset();
    } else {
      const auto* tf = world.get<eng::Transform>(*cam);
      fc.position = tf->translation;
      const glm::vec3 f = tf->rotation * glm::vec3(0, 0, -1);
      // The inverse of flycam_rotation, whose forward is (-sin yaw cos pitch, sin pitch, -cos yaw
      // cos pitch): looking along -x gives atan2(1, 0), a yaw of 90 degrees. Any roll of the
      // camera is dropped.
      fc.yaw = std::atan2(-f.x, -f.z);
      // Rounding can push f.y slightly past 1, where asin would return NaN.
      fc.pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
    }
    if (!fc.handed) set_cursor(eng::CursorGrabMode::Locked, false);
    fc.flying = true;
    eng::log::info_to("tarnwick::flycam", "flycam: on at {}", vec3_text(fc.position));
  } else if (!fc.on && fc.active) {
    fc.active = false;
    fc.flying = false;
    eng::log::info_to("tarnwick::flycam", "flycam: off");
  }
  if (!fc.active) return;

  const auto* real = world.try_resource<const eng::RealTime>();
  // Real time keeps the flight independent of the game's clock. The cap bounds the jump after a
  // long frame: at 6 m/s it is 0.6 m at most, or 2.4 m with boost.
  const float dt = std::min(real ? real->delta_secs() : 0.0f, 0.1f);
  const auto* keys = world.try_resource<const eng::ButtonInput<KeyCode>>();
  const auto* mouse = world.try_resource<const eng::ButtonInput<eng::MouseButton>>();
  bool steer = true;
  // In a handed flight the mouse and keyboard steer only while the right button is held; otherwise
  // the cursor is released for the flight's owner. The pad below works either way.
  if (fc.handed) {
    steer = mouse && mouse->pressed(eng::MouseButton::right());
    set_cursor(steer ? eng::CursorGrabMode::Locked : eng::CursorGrabMode::None, !steer);
  }
  if (steer && grab_mode() != eng::CursorGrabMode::None)
    if (const auto* motion = world.try_resource<const eng::AccumulatedMouseMotion>()) {
      // Mouse motion is already a distance covered in this frame, so it is not multiplied by dt as
      // the stick rates are. Positive yaw turns left, hence the minus.
      fc.yaw -= motion->delta.x * 0.0022f;
      fc.pitch -= motion->delta.y * 0.0022f;
    }
  const eng::Gamepad* pad = nullptr;
  for (const auto& usable : pads::device::usable_pads(world)) {
    pad = usable.pad;
    break;
  }
  if (pad) {
    const glm::vec2 rs = pad->right_stick();
    if (std::abs(rs.x) > kDeadZone) fc.yaw -= rs.x * 2.2f * dt;
    if (std::abs(rs.y) > kDeadZone) fc.pitch += rs.y * 1.6f * dt;
  }
  // Stops just short of straight up or down, which is about 1.571.
  fc.pitch = std::clamp(fc.pitch, -1.55f, 1.55f);
  float steps = 0;
  if (steer)
    if (const auto* scroll = world.try_resource<const eng::AccumulatedMouseScroll>()) steps += scroll->delta.y;
  if (pad) {
    if (pad->buttons.just_pressed(eng::GamepadButton::RightTrigger)) steps += 1;
    if (pad->buttons.just_pressed(eng::GamepadButton::LeftTrigger)) steps -= 1;
  }
  if (steps != 0) fc.speed = speed_after_steps(fc.speed, steps);
  const bool boost = (keys && keys->pressed(KeyCode::ShiftLeft)) || (pad && pad->buttons.pressed(eng::GamepadButton::LeftThumb));
  float up = 0, forward = 0, right = 0;
  if (steer && keys) {
    // Opposite keys cancel. Space and E together give 2, which flycam_motion cuts back to length
    // 1.
    up += keys->pressed(KeyCode::Space) + keys->pressed(KeyCode::KeyE) - keys->pressed(KeyCode::ControlLeft) -
          keys->pressed(KeyCode::KeyQ);
    forward += keys->pressed(KeyCode::KeyW) - keys->pressed(KeyCode::KeyS);
    right += keys->pressed(KeyCode::KeyD) - keys->pressed(KeyCode::KeyA);
  }
  if (pad) {
    up += pad->axis(eng::GamepadAxis::RightZ) - pad->axis(eng::GamepadAxis::LeftZ);
    const glm::vec2 ls = pad->left_stick();
    if (std::abs(ls.y) > kDeadZone) forward += ls.y;
    if (std::abs(ls.x) > kDeadZone) right += ls.x;
  }
  fc.position += flycam_motion(fc.yaw, fc.pitch, forward, right, up) * fc.speed * (boost ? 4.0f : 1.0f) * dt;
  auto* tf = world.get_mut<eng::Transform>(*cam);
  tf->translation = fc.position;
  tf->rotation = flycam_rotation(fc.yaw, fc.pitch);
}

// Runs again every frame of a flight, so nodes that appear or are shown again meanwhile are hidden
// too. Such a node is recorded more than once; the list is replayed in order, so its latest
// visibility wins.
void flycam_hide_ui(eng::World& world) {
  struct Hidden {
    std::vector<std::pair<eng::Entity, eng::Visibility>> nodes;
  };
  Hidden& h = world.local<Hidden>();
  const bool active = world.resource<const Flycam>().active;
  if (active) {
    std::vector<eng::Entity> hide;
    for (auto [e, node, vis] : world.query<eng::Node, eng::Visibility>(eng::Without<eng::ChildOf, KeepUi>{}))
      if (vis != eng::Visibility::Hidden) {
        h.nodes.emplace_back(e, vis);
        hide.push_back(e);
      }
    for (eng::Entity e : hide) *world.get_mut<eng::Visibility>(e) = eng::Visibility::Hidden;
    return;
  }
  for (const auto& [e, vis] : h.nodes)
    if (world.is_alive(e) && world.has<eng::Node>(e) && !world.has<eng::ChildOf>(e) && !world.has<KeepUi>(e))
      if (auto* v = world.get_mut<eng::Visibility>(e)) *v = vis;
  h.nodes.clear();
}

bool flycam_flying(const eng::World& world) {
  const auto* fc = world.try_resource<Flycam>();
  return fc && fc->flying;
}

std::optional<Pose> parse_flycam_start(std::string_view text) {
  std::vector<float> nums;
  std::size_t s = 0;
  while (s <= text.size()) {
    // After the last comma find returns npos, which min turns into the text's length; s then
    // passes the end and the loop stops.
    const std::size_t c = std::min(text.find(',', s), text.size());
    if (auto f = base::parse_f32(base::trim_ascii(text.substr(s, c - s)))) nums.push_back(*f);
    s = c + 1;
  }
  if (nums.size() != 5) return std::nullopt;
  // The outside (x, y, z) becomes (x, z, -y) in metres, and heading 90 becomes yaw 0. "100, 200,
  // 50, 90, 0" gives (2.54, 1.27, -5.08) looking along -z.
  return Pose{{nums[0] * 0.0254f, nums[2] * 0.0254f, -nums[1] * 0.0254f},
              (nums[3] - 90.0f) * 0.017453292f,
              nums[4] * 0.017453292f};
}

// Each step is a quarter faster or slower: 10 steps from 6 give 6 * 9.313 = 55.88. Opposite steps
// undo each other unless a limit was hit between them.
float speed_after_steps(float speed, float steps) { return std::clamp(speed * std::pow(1.25f, steps), 0.5f, 200.0f); }

glm::quat flycam_rotation(float yaw, float pitch) {
  // Pitch applies first, about the camera's own right axis, then yaw about the world's vertical;
  // the other order would tilt the horizon.
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

glm::vec3 flycam_motion(float yaw, float pitch, float forward, float right, float up) {
  const glm::quat r = flycam_rotation(yaw, pitch);
  glm::vec3 m = forward * (r * glm::vec3(0, 0, -1)) + right * (r * glm::vec3(1, 0, 0)) + up * glm::vec3(0, 1, 0);
  const float len2 = glm::dot(m, m);
  // Only shortens: a half-pushed stick keeps its length of 0.5 and flies at half speed.
  if (len2 > 1.0f) m /= std::sqrt(len2);
  return m;
}

void FlycamPlugin::build(eng::App& app) {
  // Keeps developer tools that are already in the world and reads the environment only when there
  // are none.
  if (!app.world().has_resource<dev::DevTools>()) app.insert_resource(dev::DevTools::from_env());
  app.init_resource<Flycam>();
  app.add_systems(eng::OnExit(GameState::InGame), flycam_reset).writes<flycam::Flycam>();
  for (eng::SystemFn system : {flycam_toggle, flycam_hide_ui}) {
    eng::SystemConfig c = app.add_systems(eng::Update, system);
    if (system == flycam_hide_ui) c.after(flycam_toggle);
    if (system == flycam_hide_ui) c;
    c.run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Menus)
        .in_set(FlycamSet::Toggle)
        .reads<eng::ButtonInput<eng::KeyCode>, eng::RealTime, eng::State<state::GameState>>()
        .writes<flycam::Flycam>();
    if (system == flycam_toggle) c.reads<dev::DevTools>();
    // While flying it hides the screen's top-level nodes (the water's
    // copies set their own visibility in an earlier step).
    if (system == flycam_hide_ui)
      c.reads<eng::Node>().writes<eng::Visibility>();
  }
  // Each writer of the context sets only its own fields.
  // The context follows the toggle and the hiding of the menus.
  app.add_systems(eng::Update, flycam_input_context)
      .in_set(state::Step::Menus)
      .in_set(FlycamSet::InputContext)
      .after(flycam_toggle)
      .after(flycam_hide_ui)
      .reads<Flycam>()
      .writes<splitscreen::InputContext>();
  app.add_systems(eng::PostUpdate, flycam_fly)
      .before(eng::TransformSystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .in_set(state::Step::Poses)
      // The flown camera is placed after the player cameras (the flight's
      // pose is the one drawn, not the pawn's eye) and before the frame's
      // skeletons and bodies are posed and the killcam records them.
      .after(player::PlayerOrder::UpdatePlayerCamera)
      .before(models::ModelsOrder::AnimateSkeletons)
      .reads<pads::device::sony::SonyPads>()
      .reads<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>, eng::Gamepad, eng::RealTime,
             eng::State<state::GameState>, eng::Window>()
      .writes<eng::CursorRequest, eng::Transform, flycam::Flycam>()
      .in_set(flycam::FlycamOrder::FlycamFly);
}

}  // namespace flycam
