/*
 * Drives unattended picture runs from environment variables and ends the program when the pictures
 * are taken. Each frame auto_shot asks tour_step, which decides from the shifted clock and the
 * shot counter, and turns the answer into a pawn turn, a screenshot request or an exit. With
 * viewpoints given, shot_viewpoint places the pawn later in the frame, working from the same clock
 * and list, so the two schedules must change together. The frame run keeps its own counter and
 * ignores the clock shift. The parsing and schedule functions need no World, so tests can call
 * them directly.
 */
#include "game/harness/autoshot.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/lines.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/local_player.hpp"
#include "game/player/player.hpp"
#include "game/player/order_set.hpp"
#include "game/state/phase.hpp"
#include "game/ui/hud/update.hpp"
#include "game/world/world_params.hpp"

namespace harness {
namespace {

// Each row is the time in seconds, then the yaw offset and pitch in degrees. tour_shot masks its
// index with 3, so both tables must keep exactly four rows.
constexpr TourShot kDay[4] = {{6, 0, 0}, {7, 90, -10}, {8, 180, 10}, {9, 270, 0}};
constexpr TourShot kNight[4] = {{6, 0, 0}, {7, 0, 0}, {8, 120, 0}, {9, 120, 0}};

// The error code overload keeps a folder that cannot be created from throwing, and the request is
// sent either way.
void capture(eng::World& world, const std::string& folder, const std::string& file) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  world.send(eng::ScreenshotRequest{std::filesystem::path(folder) / file, {}});
}

void auto_shot(eng::World& world) {
  TourState& state = world.local<TourState>();
  const float e = world.resource<const eng::Time>().elapsed_secs() - shot_late();
  std::optional<std::vector<Viewpoint>> views;
  // A text without one valid viewpoint still selects the viewpoint mode, with an empty list: no
  // shots, and the exit just after 6.5 s.
  if (auto v = base::env_text("TARNWICK_SHOT_VIEWS")) views = parse_viewpoints(*v);
  const auto pitch_text = base::env_text("TARNWICK_SHOT_PITCH");
  const TourStep step = tour_step(state, e, views, shot_pitch(pitch_text));
  // The fixed tour turns the local pawn's view (only with exactly one such
  // pawn; the viewpoint mode's steering is shot_viewpoint). Shots are taken
  // on time either way.
  if (step.aim) {
    std::optional<eng::Entity> pawn;
    std::size_t pawns = 0;
    for (auto [p, view] : world.query<movement::ViewAngles>(eng::With<movement::LocalPlayer, eng::Transform>{})) {
      pawn = p;
      ++pawns;
    }
    if (pawns == 1) {
      auto& base_yaw = world.local<std::optional<float>>();
      // The yaw is remembered once, at the first aim, and every offset is added to that value.
      // Adding to the current yaw would turn the pawn by another 90 degrees on each frame of the
      // second shot.
      if (!base_yaw) base_yaw = world.get<movement::ViewAngles>(*pawn)->yaw;
      constexpr float kDegToRad = 0.017453292f;
      world.set_if_changed(*pawn, movement::ViewAngles{*base_yaw + step.aim->yaw_offset * kDegToRad,
                                                       step.aim->pitch * kDegToRad});
    }
  }
  if (step.capture) capture(world, world.resource<const ShotDir>().folder, *step.capture);
  if (step.exit) {
    // The frame rate is logged only when a smoothed value exists; the exit does not depend on it.
    if (const auto* diag = world.try_resource<const eng::FrameTimeDiagnostics>())
      if (diag->fps.smoothed) eng::log::info_to("tarnwick::autoshot", "fps {:.0f}", *diag->fps.smoothed);
    world.send(eng::AppExit::success());
  }
}

// The viewpoint mode puts the local pawn (when there is exactly one) at the
// viewpoint of the moment, every frame after the pawn has moved and before
// the transforms are propagated, so the frame is drawn from there.
void shot_viewpoint(eng::World& world) {
  // The same shift as in auto_shot, so that the pawn stands at viewpoint k when viewk.png is
  // taken.
  const float e = world.resource<const eng::Time>().elapsed_secs() - shot_late();
  const auto text = base::env_text("TARNWICK_SHOT_VIEWS");
  if (!text) return;
  const std::vector<Viewpoint> views = parse_viewpoints(*text);
  const auto index = viewpoint_index(e, views.size());
  if (!index) return;
  std::optional<eng::Entity> pawn;
  std::size_t pawns = 0;
  for (auto [p, view] : world.query<movement::ViewAngles>(eng::With<movement::LocalPlayer, eng::Transform>{})) {
    pawn = p;
    ++pawns;
  }
  if (pawns != 1) return;
  const ViewpointPose pose = viewpoint_pose(views[*index]);
  // The pose is computed alike on each frame of a viewpoint, so the exact comparison holds and a
  // pawn already in place is not written again.
  if (world.get<eng::Transform>(*pawn)->translation != pose.translation)
    world.get_mut<eng::Transform>(*pawn)->translation = pose.translation;
  world.set_if_changed(*pawn, movement::ViewAngles{pose.yaw, pose.pitch});
}

void dummy_pose_report(eng::World& world) {
  struct State {
    bool done = false;
  };
  State& st = world.local<State>();
  if (st.done) return;
  // This is the plain app time, not shifted by TARNWICK_SHOT_LATE. The report runs once, and a run
  // that finds no bodies at that moment is not repeated.
  if (world.resource<const eng::Time>().elapsed_secs() < 7.0f || !base::env_present("TARNWICK_DUMMY")) return;
  st.done = true;
  for (const std::string& line : dummy_pose_lines(world)) eng::log::info_to("tarnwick::autoshot", "{}", line);
}

void frame_capture(eng::World& world) {
  struct State {
    std::uint64_t captured = 0;
    std::optional<float> done_at;
  };
  State& st = world.local<State>();
  const auto text = base::env_text("TARNWICK_FRAMES_COUNT");
  const std::uint64_t count = frames_count(text ? std::optional<std::string_view>(*text) : std::nullopt);
  const float now = world.resource<const eng::Time>().elapsed_secs();
  // The first 10 s of app time pass without a picture, whatever TARNWICK_SHOT_LATE says.
  if (now < 10.0f) return;
  // One picture per update, so the files show consecutive frames, not even steps of time. A count
  // of 0 goes straight to the closing wait.
  if (st.captured < count) {
    capture(world, world.resource<const FramesDir>().folder, frame_file_name(st.captured));
    ++st.captured;
    return;
  }
  // Set on the first update after the last capture; the exit follows more than 3 s later, which
  // leaves the last requests time to be handled.
  if (!st.done_at) st.done_at = now;
  if (now - *st.done_at > 3.0f) world.send(eng::AppExit::success());
}

}  // namespace

std::optional<std::size_t> viewpoint_index(float e, std::size_t n) {
  // An empty list has no viewpoint to hold, and n - 1 below would wrap around.
  if (n == 0) return std::nullopt;
  const float k = std::floor((e - 5.0f) / 1.5f);
  // Clamping comes before the cast because early times are negative: at e = 0 the floor gives -4,
  // held to 0. With two viewpoints, e = 6.4 gives 0, 6.5 gives 1, and 20 gives 10, held to 1.
  return static_cast<std::size_t>(std::clamp(k, 0.0f, static_cast<float>(n - 1)));
}

ViewpointPose viewpoint_pose(const Viewpoint& v) {
  constexpr float kDegToRad = 0.017453292f;
  // The source's z is up and becomes the engine's y, and its y becomes -z. So (100, 200, 50)
  // inches lands at (2.54, 1.27, -5.08) metres, and yaw 0 becomes -90 degrees.
  return {glm::vec3(v.x * 0.0254f, v.z * 0.0254f, -v.y * 0.0254f), (v.yaw - 90.0f) * kDegToRad, v.pitch * kDegToRad};
}

std::vector<std::string> dummy_pose_lines(const eng::World& world) {
  std::vector<std::string> lines;
  for (auto [e, name, tf, body] : world.query<const eng::Name, const eng::Transform, const ::thirdperson::Body>()) {
    // A body whose root is gone or has no skeleton yet gets no line at all, while a single absent
    // bone is merely left out of its line.
    if (!world.is_alive(body.root)) continue;
    const auto* skeleton = world.get<models::Skeleton>(body.root);
    if (!skeleton) continue;
    std::string line = name.value + ":";
    for (const char* bone : kPoseBones) {
      const auto at = models::skeleton_bone_entity(*skeleton, bone);
      const auto* gt = at && world.is_alive(*at) ? world.get<eng::GlobalTransform>(*at) : nullptr;
      if (!gt) continue;
      // The offset stays in world axes and is not turned by the pawn's rotation; only gun_dir is.
      // A head at (1, 1.524, 0.0254) over a pawn at (1, 0, 0) prints as (0,60,1).
      const glm::vec3 p = (glm::vec3(gt->matrix[3]) - tf.translation) / 0.0254f;
      line += fmt::format(" {}=({:.0f},{:.0f},{:.0f})", bone, p.x, p.y, p.z);
    }
    const auto gun = models::skeleton_bone_entity(*skeleton, "tag_weapon_right");
    if (const auto* gt = gun && world.is_alive(*gun) ? world.get<eng::GlobalTransform>(*gun) : nullptr) {
      // quat_cast needs a pure rotation, so each axis is normalized first to take out the bone's
      // scale.
      const glm::mat3 axes(glm::normalize(glm::vec3(gt->matrix[0])), glm::normalize(glm::vec3(gt->matrix[1])),
                           glm::normalize(glm::vec3(gt->matrix[2])));
      // The bone's +X in world space, brought into the pawn's frame by the inverse of its
      // rotation.
      const glm::vec3 d = glm::inverse(tf.rotation) * (glm::quat_cast(axes) * glm::vec3(1, 0, 0));
      line += fmt::format(" gun_dir=({:.2f},{:.2f},{:.2f})", d.x, d.y, d.z);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

float shot_late() {
  // A positive value delays the tour: with 4, the first fixed shot comes at 10 s of app time.
  if (auto v = base::env_text("TARNWICK_SHOT_LATE"))
    if (auto f = base::parse_f32(*v)) return *f;
  return 0.0f;
}

std::vector<Viewpoint> parse_viewpoints(std::string_view text) {
  std::vector<Viewpoint> out;
  std::size_t start = 0;
  // With <= a last piece that is empty is still looked at and adds nothing. Once no separator is
  // left, end is the text's size and the step past it ends the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    std::vector<float> nums;
    std::size_t s = 0;
    while (s <= piece.size()) {
      const std::size_t c = std::min(piece.find(',', s), piece.size());
      // A number that does not parse is dropped without dropping its piece, so "1,2,x,3,4,5" still
      // has five numbers and counts.
      if (auto f = base::parse_f32(base::trim_ascii(piece.substr(s, c - s)))) nums.push_back(*f);
      s = c + 1;
    }
    if (nums.size() == 5) out.push_back({nums[0], nums[1], nums[2], nums[3], nums[4]});
    start = end + 1;
  }
  return out;
}

std::optional<float> shot_pitch(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const auto f = base::parse_f32(*text);
  if (!f || !std::isfinite(*f)) return std::nullopt;
  return f;
}

// The mask wraps the index into the table, so 5 gives row 1. The reference points into a constant
// table and stays valid.
const TourShot& tour_shot(bool night, std::size_t index) { return (night ? kNight : kDay)[index & 3]; }

std::uint64_t frames_count(std::optional<std::string_view> text) {
  if (!text) return 30;
  std::string_view t = *text;
  // from_chars takes no plus sign, so one is removed here; "++5" then fails the digit check and
  // gives 30.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty() || t[0] < '0' || t[0] > '9') return 30;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // Trailing characters, as in "5 ", and numbers too large for 64 bits both fall back to 30. A
  // plain "0" is kept.
  if (ec != std::errc() || end != t.data() + t.size()) return 30;
  return n;
}

std::string frame_file_name(std::uint64_t index) { return fmt::format("frame{:03}.png", index); }

TourStep tour_step(TourState& st, float e, const std::optional<std::vector<Viewpoint>>& views,
                   std::optional<float> pitch) {
  TourStep step;
  if (views) {
    const std::size_t n = views->size();
    step.view = viewpoint_index(e, n);
    // At most one shot per call, so after a long frame the overdue shots follow on successive
    // frames. Two viewpoints are due at 6.0 and 7.5 s, each a second after the pawn's move is due,
    // and the exit comes after 9.5 s.
    if (st.shots < n && e >= 6.0f + 1.5f * static_cast<float>(st.shots)) {
      step.capture = fmt::format("view{}.png", st.shots);
      ++st.shots;
    } else if (st.shots >= n && e > 1.5f * static_cast<float>(n) + 6.5f) {
      step.exit = true;
    }
    return step;
  }
  if (st.shots < 4) {
    const TourShot& shot = tour_shot(world::world_lights_enabled(), st.shots);
    // The aim is also given on the frame of the capture, so the view is still held when the
    // picture is requested. For the shot at 7 s it begins at 6.5 s.
    if (e >= shot.time - 0.5f) step.aim = TourAim{shot.yaw_offset, pitch.value_or(shot.pitch)};
    if (e >= shot.time) {
      step.capture = fmt::format("shot{}.png", st.shots);
      ++st.shots;
    }
  } else if (e > 10.5f) {
    step.exit = true;
  }
  return step;
}

void AutoShotPlugin::build(eng::App& app) {
  const auto folder = base::env_text("TARNWICK_SHOT");
  // Without TARNWICK_SHOT nothing is registered, so the viewpoint steering and the dummy pose
  // report depend on it too.
  if (!folder) return;
  app.insert_resource(ShotDir{*folder});
  // The tour photographs the map from the spawned player's eye: no class menu holds it.
  harness::skip_spawn_class_menu(app);
  app.add_systems(eng::Update, auto_shot)
      .in_set(state::Step::Water)
      // The tour turns the pawn before the HUD reads its view.
      .reads<harness::ShotDir, eng::FrameTimeDiagnostics, eng::Time>()
      .writes<movement::ViewAngles>()
      .sends<eng::AppExit, eng::ScreenshotRequest>();
  // The viewpoint mode's steering, with viewpoints asked for: the pawn
  // stands at the viewpoint before the player cameras take its eye.
  if (base::env_present("TARNWICK_SHOT_VIEWS"))
    app.add_systems(eng::PostUpdate, shot_viewpoint)
        .before(player::PlayerOrder::SplitViewports)
        .before(eng::TransformSystems::Propagate)
        .in_set(state::Step::Poses)
        .reads<eng::Time>()
        .writes<movement::ViewAngles, eng::Transform>();
  // The pose report reads the frame's bodies as they were drawn: at the end
  // of the frame, after every pose and transform of it.
  app.add_systems(eng::Last, dummy_pose_report)
      .in_set(state::Step::Follow)
      .before(eng::draw_gizmo_lines)
      .reads<eng::Time, eng::Name, eng::Transform, eng::GlobalTransform, ::thirdperson::Body, models::Skeleton>();
}

// Independent of the tour: it has its own folder and leaves the pawn and the class menu alone.
void FramesPlugin::build(eng::App& app) {
  const auto folder = base::env_text("TARNWICK_FRAMES");
  if (!folder) return;
  app.insert_resource(FramesDir{*folder});
  app.add_systems(eng::Update, frame_capture).in_set(state::Step::Draw);
}

}  // namespace harness
