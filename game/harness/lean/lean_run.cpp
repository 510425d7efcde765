/*
 * Drives one local pawn through a timed script from a single PreUpdate system: it is placed, the
 * right mouse button is held in set windows, and settings, field of view and screenshots change at
 * named steps until the app exits. Time counts from the first frame with a pawn and an open gate,
 * kept in a system local beside the index of the next step. Positions given through the
 * environment are in inches with Z up and angles in degrees; they are turned into metres with Y up
 * and radians before use, and turned back for the log.
 */
#include "game/harness/lean/lean_run.hpp"

#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/hitbox.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/movement/mover.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/input.hpp"
#include "game/player/local_player.hpp"
#include "game/settings/settings.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::lean {
namespace {

constexpr float kInch = 0.0254f;
constexpr float kPi = 3.14159265358979f;

struct LeanTestState {
  // Clock time of the first driven frame; empty while the test still waits for its pawn or gate.
  std::optional<float> start;
  std::size_t next = 0;
};

// Strips spaces and tabs, not line ends; text of blanks alone comes back empty.
std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Undoes the axis change made for incoming spots: world (2.54, 1.27, -5.08) prints as (100, 200,
// 50).
std::string outside_position(glm::vec3 p) {
  return fmt::format("({:.0f}, {:.0f}, {:.0f})", p.x / kInch, -p.z / kInch, p.y / kInch);
}

std::string entity_name(const eng::World& world, eng::Entity e) {
  if (const auto* n = world.get<eng::Name>(e)) return n->value;
  return "(no name)";
}

// Reads s as x, y, z, yaw, pitch and indexes it unchecked, so the caller must pass five numbers.
void shot_trace(eng::World& world, const std::vector<float>& s) {
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const glm::vec3 origin = glm::vec3(s[0], s[2], -s[1]) * kInch;
  // Outside yaw 0 points along +X, while yaw 0 here looks along -Z, which is outside +Y, or 90
  // degrees. An outside pitch above zero tips the shot downward, hence the sign.
  const float yaw = (s[3] - 90.0f) * kPi / 180.0f, pitch = -s[4] * kPi / 180.0f;
  // Pitch turns first, about the shooter's own side axis, then yaw about the vertical; swapped,
  // the pitch would tip the aim about the world's X axis whatever the heading.
  const glm::quat q = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
  const glm::vec3 dir = q * glm::vec3(0, 0, -1);
  auto hits = spatial.cast_ray_all(eng::physics::Ray{origin, dir, 3000 * kInch, true},
                                   eng::physics::QueryFilter::layers(::collision::kMaskWorldShotClipHitbox), 12);
  for (const auto& h : hits) {
    // Tells a hit without a parent apart from one whose parent has no name, which prints "(no
    // name)".
    std::string parent = "(none)";
    if (const auto* c = world.get<eng::ChildOf>(h.entity)) parent = entity_name(world, c->parent);
    const bool hitbox = world.has<combat::Hitbox>(h.entity);
    eng::log::info_to("tarnwick::player", "shot trace: {:.1f} units: {} {} (parent {}){} at Wrenfall {}",
                      h.distance / kInch, h.entity, entity_name(world, h.entity), parent, hitbox ? " a hitbox" : "",
                      outside_position(h.point));
  }
}

// The nearest floor point near p with an edge auto-lean leans round.
struct EdgeSpot {
  glm::vec3 point;
  float floor;
  // In radians: the first tried heading that leans at this point, not the best of them.
  float yaw;
};
// Tries a 41 by 41 grid of floor points around p, with up to 24 headings at each, and keeps the
// point nearest to p. None when no floor point has a heading whose lean holds.
std::optional<EdgeSpot> find_wall_edge(const eng::physics::CollisionWorld& world, glm::vec3 p, float eye_height,
                                       bool auto_lean_high) {
  const player::AutoLeanTuning tuning = player::AutoLeanTuning::read(auto_lean_high);
  std::optional<EdgeSpot> best;
  float best_d = 0.0f;
  const auto filter = eng::physics::QueryFilter::layers(::collision::kMaskWorldPlayerClip);
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      // Steps of 0.6096 m reach 12.192 m to either side, so i = j = 20 is p itself. The ray starts
      // 1.016 m above p and runs 3.048 m down, so it finds floors from 1.016 m above p to 2.032 m
      // below.
      const glm::vec3 at(p.x - 12.192f + i * 0.6096f, p.y + 1.016f, p.z - 12.192f + j * 0.6096f);
      auto hit = world.cast_ray(eng::physics::Ray{at, {0, -1, 0}, 3.048f, true}, filter);
      if (!hit) continue;
      const float floor = p.y + 1.016f - hit->distance;
      for (int k = 0; k < 24; ++k) {
        const float yaw = static_cast<float>(k) * 2.0f * kPi / 24.0f;
        // A spot where the lean, once taken, holds: its longer reach while
        // leaning must not find the far side blocked too.
        const glm::vec3 eye(at.x, floor + eye_height, at.z);
        // The fourth argument is the lean already taken: zero here, then this result fed back in
        // the second call.
        const float lean = player::auto_lean_probe(world, eye, yaw, 0.0f, tuning);
        if (lean == 0.0f || player::auto_lean_probe(world, eye, yaw, lean, tuning) == 0.0f) continue;
        // The length includes the height difference, so a floor on another level counts as farther
        // away. On a tie the earlier point stays.
        const float d = glm::length(glm::vec3(at.x, floor, at.z) - p);
        if (!best || d < best_d) best = EdgeSpot{glm::vec3(at.x, floor, at.z), floor, yaw}, best_d = d;
        break;
      }
    }
  return best;
}

}  // namespace

// Seconds since the test's start, in rising order, and fitted to lean_test_aims: auto_lean and
// both ads pictures fall while the button is held, upright at 8.5 in the gap, and hip_90 after the
// last release.
const std::array<LeanTestStep, 8> kLeanTestSteps = {{{5.0f, "place", false},
                                                     {7.0f, "auto_lean", true},
                                                     {8.5f, "upright", true},
                                                     {9.0f, "fov90", false},
                                                     {10.5f, "ads_affected", true},
                                                     {11.0f, "independent", false},
                                                     {12.5f, "ads_independent", true},
                                                     {13.6f, "hip_90", true}}};

std::optional<std::vector<float>> parse_number_list(std::string_view text, std::size_t count) {
  std::vector<float> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = text.find(',', pos);
    const std::string piece = trim(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    auto v = base::parse_f32(piece);
    if (!v) return std::nullopt;
    out.push_back(*v);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  // Wrong counts are refused whole: "1,2,3" with a count of 4 gives none. Callers index the result
  // without checking, so they rely on this.
  if (out.size() != count) return std::nullopt;
  return out;
}

// The inch is added before scaling: (100, 200, 50, 90) becomes (2.54, 1.2954, -5.08) with yaw 0.
SpotPose lean_spot_pose(const std::vector<float>& s) {
  return {glm::vec3(s[0], s[2] + 1.0f, -s[1]) * kInch, (s[3] - 90.0f) * kPi / 180.0f};
}

bool lean_test_aims(float t) { return (t >= 5.5f && t < 7.5f) || (t >= 9.0f && t < 13.0f); }

// lean_test dereferences this pawn's Transform and ViewAngles without a check, so the query must
// go on requiring both.
std::optional<eng::Entity> lean_test_pawn(const eng::World& world) {
  for (auto [e, tf, view] : world.query<const eng::Transform, const movement::ViewAngles>(eng::With<movement::LocalPlayer>{}))
    return e;
  return std::nullopt;
}

void lean_test(eng::World& world) {
  auto folder = base::env_text("TARNWICK_LEANTEST");
  if (!folder && !base::env_present("TARNWICK_LEANTEST")) return;
  const std::optional<eng::Entity> pawn = lean_test_pawn(world);
  LeanTestState& st = world.local<LeanTestState>();
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Done: the exit needs no pawn.
  if (st.start && st.next >= kLeanTestSteps.size() && now - *st.start > 14.5f) {
    player::set_fov_override(world, 0.0f);
    world.send(eng::AppExit::success());
    return;
  }
  // Without its pawn the test waits (the gate's writer decides how long).
  const auto* gate = world.try_resource<LeanTestGate>();
  // Comes before the start is taken, so waiting uses up none of the timeline. If the pawn goes
  // missing later, the clock runs on and overdue steps then follow one per frame.
  if (!pawn || (gate && !gate->go)) return;
  if (!st.start) st.start = now;
  const float t = now - *st.start;

  if (const auto cursor = eng::requested_cursor(world); cursor && cursor->grab_mode == eng::CursorGrabMode::None)
    eng::request_cursor(world, {false, eng::CursorGrabMode::Locked});
  // A headless run has no mouse: the test's own buttons stand in for it, so
  // it aims there too.
  if (!world.has_resource<eng::ButtonInput<eng::MouseButton>>())
    world.insert_resource(eng::ButtonInput<eng::MouseButton>{});
  // Set on each driven frame, so the script overrules a real mouse button as well.
  if (auto* mouse = world.try_resource_mut<eng::ButtonInput<eng::MouseButton>>()) {
    if (lean_test_aims(t)) mouse->press(eng::MouseButton::right());
    else mouse->release(eng::MouseButton::right());
  }
  if (st.next >= kLeanTestSteps.size()) {
    // The last picture is asked for at 13.6, which leaves 0.9 s before the exit.
    if (t > 14.5f) {
      player::set_fov_override(world, 0.0f);
      world.send(eng::AppExit::success());
    }
    return;
  }
  if (t < kLeanTestSteps[st.next].at) return;
  const LeanTestStep& step = kLeanTestSteps[st.next++];
  const std::string name = step.name;
  if (name == "place") {
    const auto shot = base::env_text("TARNWICK_SHOTTRACE");
    const auto spot = base::env_text("TARNWICK_LEANTEST_SPOT");
    // Either variable turns off the wall search; with just a trace given, the pawn stays where it
    // is. A list that does not parse is passed over without a message.
    if (shot || spot) {
      if (shot)
        if (auto s = parse_number_list(*shot, 5)) shot_trace(world, *s);
      if (spot)
        if (auto s = parse_number_list(*spot, 4)) {
          const SpotPose pose = lean_spot_pose(*s);
          world.get_mut<eng::Transform>(*pawn)->translation = pose.position;
          *world.get_mut<movement::ViewAngles>(*pawn) = {pose.yaw, 0.0f};
        }
    } else {
      const auto& spatial = world.resource<eng::physics::SpatialQuery>();
      const glm::vec3 p = world.get<eng::Transform>(*pawn)->translation;
      const auto* mover = world.get<movement::Mover>(*pawn);
      // The probes should look from the pawn's own eye height, since a different height can meet
      // other walls.
      const float eye = mover ? mover->eye_height : movement::kStandEye;
      if (auto edge = find_wall_edge(spatial.world(), p, eye, settings::settings_of(world).auto_lean_high)) {
        world.get_mut<eng::Transform>(*pawn)->translation = glm::vec3(edge->point.x, edge->floor + kInch, edge->point.z);
        *world.get_mut<movement::ViewAngles>(*pawn) = {edge->yaw, 0.0f};
        // The position is in outside units but the yaw is this world's: add 90 to use it in
        // TARNWICK_LEANTEST_SPOT.
        eng::log::info_to("tarnwick::player", "lean test: a wall's edge at Wrenfall {}, yaw {:.0f}",
                          outside_position(edge->point), edge->yaw * 180.0f / kPi);
      } else {
        // The pawn stays put and the remaining steps still run.
        eng::log::warn_to("tarnwick::player", "lean test: no wall's edge near the spawn");
      }
    }
    return;
  }
  if (name == "fov90") {
    player::set_fov_override(world, 90.0f);
    world.resource_mut<settings::Settings>().ads_fov_scaled = true;
    // A half turn, kept for the rest of the run, so the later pictures look the opposite way from
    // the leaning one.
    world.get_mut<movement::ViewAngles>(*pawn)->yaw += kPi;
    return;
  }
  if (name == "independent") {
    // The 90 override and the view stay as they were, so ads_affected and ads_independent differ
    // in this setting alone.
    world.resource_mut<settings::Settings>().ads_fov_scaled = false;
    return;
  }
  // Unlike the steps above, this one goes on to the screenshot after logging.
  if (name == "auto_lean") {
    const auto* mover = world.get<movement::Mover>(*pawn);
    eng::log::info_to("tarnwick::player", "lean test: leaning {:.2f}", mover ? mover->lean : 0.0f);
  }
  const std::filesystem::path dir(folder.value_or(""));
  std::error_code ec;
  // With the error code a failed create does not throw, and the script carries on.
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path path = dir / (name + ".png");
  eng::log::info_to("tarnwick::player", "lean test: {}", path.string());
  // Without the message type registered, as in a run without rendering, the step passes and takes
  // no picture.
  if (world.has_resource<eng::Messages<eng::ScreenshotRequest>>()) world.send(eng::ScreenshotRequest{path, {}});
}

void LeanRunPlugin::build(eng::App& app) {
  // The runs trace shots and find a wall's edge in the collision world.
  eng::needs<LeanRunPlugin, eng::physics::PhysicsPlugin>(app);
  if (!base::env_present("TARNWICK_LEANTEST")) return;
  // The script leans the player from its spawn and measures it: no class menu holds it.
  harness::skip_spawn_class_menu(app);
  // After the input update, so the button set by the script is not overwritten by this frame's
  // real input and is there for systems later in the frame.
  app.add_systems(eng::PreUpdate, lean_test)
      .after(eng::InputSystems::Update)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::Window>()
      .writes<eng::CursorRequest, settings::Settings, player::FovOverride>()
      .in_set(state::Step::Players);
}

}  // namespace harness::lean
