/*
 * Films and measures one computer-driven actor as it runs through the timed rows of STEPS. In
 * Update the driver spawns the actor and then writes its view angles, move input and aim; in
 * PostUpdate the camera is placed behind it; in Last the bones are read and turned into log lines,
 * screenshots and rows of feet.csv. The Actor component ties the three together: the driver adds
 * it, and the other two do their work on the actor when exactly one entity has it. Driver and
 * measurement each keep their own start time and both subtract kLeadIn, so programme time is
 * negative at first.
 */
#include "game/harness/thirdperson/harness.hpp"
#include "game/harness/class_menu_answer.hpp"
#include "game/state/phase.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include "base/env.hpp"
#include "drelk/xanim/anim.hpp"
#include "drelk/xanim/sample.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/bots/record.hpp"
#include "game/combat/pawn.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/harness/thirdperson/programme.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/spread.hpp"
#include "game/weapons/state.hpp"
#include "game/world/records.hpp"
#include "game/world/world.hpp"

namespace harness::thirdperson {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
constexpr float kInch = 0.0254f;

// The variable that switches the test on also names its output folder; when it is empty, files go
// to the current folder.
std::filesystem::path output_folder() {
  const auto text = base::env_text("TARNWICK_TPANIM");
  if (!text || text->empty()) return std::filesystem::path(".");
  return std::filesystem::path(*text);
}

std::string list3(glm::vec3 v) {
  return fmt::format("[{}, {}, {}]", ::bots::record::debug_f32(v.x), ::bots::record::debug_f32(v.y), ::bots::record::debug_f32(v.z));
}

// The driver's memory between frames. Both fields are set together in the frame that spawns the
// actor and stay empty until then.
struct Driver {
  std::optional<float> start;
  std::optional<eng::Entity> actor;
};

// A foot's world position in the frame before; while it is empty no speed can be worked out.
struct FootTrack {
  std::optional<glm::vec3> last;
};

// The measurement's memory between frames. slides, pops and frames belong to the current step and
// are cleared when it changes; the rest carries on across steps.
struct Measure {
  std::optional<float> start;
  // Empty before the first step and after the last.
  std::optional<std::size_t> step;
  std::vector<float> slides, pops;
  std::size_t frames = 0;
  std::string clip;
  FootTrack feet[2];
  // Each bone's rotation relative to the body's root in the frame before, in the order of the
  // skeleton's bones.
  std::vector<std::optional<glm::quat>> rotations;
  // Turning speeds in degrees per second, with -1 for a bone whose speed is not yet known.
  std::vector<float> speeds;
  std::uint32_t shots = 0;
  float next_shot = 0.0f;
};

}  // namespace

// A run either spawns or steers, not both: until an actor is recorded it tries to place one, and
// from the next frame on it writes that actor's input.
void drive_tpanim_actor(eng::World& world) {
  Driver& d = world.local<Driver>();
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  if (!d.actor) {
    const auto* info = world.try_resource<::world::MapInfo>();
    std::optional<eng::Entity> local;
    std::size_t locals = 0;
    for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) local = e, ++locals;
    // Nothing has been stored yet, so the attempt is simply repeated next frame until the map
    // information and exactly one local player are there.
    if (!info || locals != 1) return;
    Spot spot;
    std::optional<Spot> given;
    // Text that does not parse leaves given empty, and the search below runs as if the variable
    // were not set.
    if (const auto at = base::env_text("TARNWICK_TPANIM_AT")) given = parse_spot(*at);
    if (given) {
      spot = *given;
    } else {
      std::vector<glm::vec3> candidates;
      for (const auto& sp : info->spawn_points) candidates.push_back(sp.position);
      const auto* tf = world.get<eng::Transform>(*local);
      const auto* view = world.get<movement::ViewAngles>(*local);
      const glm::vec3 from = tf ? tf->translation : glm::vec3(0.0f);
      const float yaw = view ? view->yaw : 0.0f;
      // A point 4 m in front of the player is added last. It keeps the list from being empty on a
      // map without spawn points, and it wins ties, because search_spot lets a later candidate
      // replace an equal one.
      candidates.push_back(from + movement::yaw_forward(yaw) * 4.0f);
      const auto& spatial = world.resource<eng::physics::SpatialQuery>();
      // Wraps the physics query as a plain function, so that the search needs no knowledge of the
      // collision world.
      const RayCast ray = [&](glm::vec3 o, glm::vec3 dir, float max) -> std::optional<float> {
        if (const auto hit = spatial.cast_ray({o, dir, max})) return hit->distance;
        return std::nullopt;
      };
      const SpotChoice best = search_spot(candidates, ray);
      spot = best.spot;
      eng::log::info("tpanim: {:.0f} m of room", best.room);
    }
    auto cmds = world.commands();
    const eng::Entity actor = combat::spawn_pawn(cmds, "actor", static_cast<combat::Team>(1),
                                                 {spot.position.x, spot.position.y, spot.position.z, spot.heading});
    cmds.insert(actor, Actor{spot.heading});
    // Without this component the steering below would have nowhere to write a step's aim.
    cmds.insert(actor, weapons::WeaponInput{});
    cmds.insert(*local, movement::Frozen{});
    d.actor = actor;
    d.start = now;
    // Undoes parse_spot's conversion: back to inches and with height as the third number, so the
    // logged position can be given again through TARNWICK_TPANIM_AT.
    const glm::vec3 p = spot.position / kInch;
    eng::log::info("tpanim: actor at {}, heading {:.0f}", list3({p.x, -p.z, p.y}), spot.heading / kDeg);
    return;
  }
  if (!world.is_alive(*d.actor)) return;
  const float t = now - *d.start - kLeadIn;
  if (t >= kProgrammeEnd) {
    eng::log::info("tpanim: done");
    world.send(eng::AppExit::success());
    return;
  }
  const auto* actor = world.get<Actor>(*d.actor);
  if (!actor || !world.has<movement::ViewAngles>(*d.actor) || !world.has<movement::MoveInput>(*d.actor)) return;
  // During the lead-in t is negative and drive_step gives row 0, so the actor already performs the
  // first step before measuring begins.
  const std::size_t row = drive_step(t);
  const Step& st = STEPS[row];
  const float extra = turn_extra_degrees(row, t);
  // Step offsets are relative to the heading the actor was spawned with, so the programme plays
  // the same way at any spot.
  const float target = actor->heading + (st.heading_offset + extra) * kDeg;
  auto* view = world.get_mut<movement::ViewAngles>(*d.actor);
  // Turning is limited to 540 degrees per second, which is 9 degrees in a frame of 1/60 s; a half
  // turn therefore takes 20 frames.
  view->yaw = yaw_toward(view->yaw, target, 540.0f * kDeg * time.delta_secs());
  view->pitch = 0.0f;
  const auto* ws = world.get<weapons::WeaponState>(*d.actor);
  auto* input = world.get_mut<movement::MoveInput>(*d.actor);
  input->forward = st.forward;
  input->right = st.right;
  input->speed_scale = ws ? weapons::lasergun_speed_blend(*ws) : 1.0f;
  input->lean = 0.0f;
  input->stance = st.crouch ? 1 : 0;
  input->jump = false;
  input->sprint = st.sprint;
  if (auto* wi = world.has<weapons::WeaponInput>(*d.actor) ? world.get_mut<weapons::WeaponInput>(*d.actor) : nullptr) {
    wi->fire = false;
    wi->aim = st.aim;
  }
}

void tpanim_camera(eng::World& world) {
  std::optional<eng::Entity> actor;
  std::size_t actors = 0;
  for (auto [e] : world.query<>(eng::With<Actor>{})) actor = e, ++actors;
  // Done each frame and before the actor is looked for, so interface roots that appear or are
  // shown again later are hidden too, even while there is no actor.
  for (auto [e, vis] : world.query<eng::Mut<eng::Visibility>>(eng::With<eng::Node>{}, eng::Without<eng::ChildOf>{}))
    if (vis != eng::Visibility::Hidden) vis = eng::Visibility::Hidden;
  if (actors != 1) return;
  const auto* tf = world.get<eng::Transform>(*actor);
  const auto* a = world.get<Actor>(*actor);
  if (!tf || !a) return;
  // A heading of 0 faces -Z, so +Z turned by the heading points behind the actor. The spawn
  // heading is used rather than the live yaw, so the camera does not swing round when a step turns
  // the actor.
  const glm::vec3 behind = glm::angleAxis(a->heading, glm::vec3(0, 1, 0)) * glm::vec3(0, 0, 4.0f);
  const glm::vec3 eye = tf->translation + behind + glm::vec3(0, 1.0f, 0);
  const glm::vec3 look = tf->translation + glm::vec3(0, 0.9f, 0);
  for (auto [e, cam] : world.query<eng::Mut<eng::Transform>>(eng::With<player::MainCamera>{})) {
    cam.translation = eye;
    cam.rotation = ::world::look_to_rotation(look - eye, glm::vec3(0, 1, 0));
  }
}

void measure_tpanim(eng::World& world) {
  Measure& m = world.local<Measure>();
  std::optional<eng::Entity> actor;
  std::size_t actors = 0;
  for (auto [e] : world.query<>(eng::With<Actor>{})) actor = e, ++actors;
  if (actors != 1) return;
  const auto* body = world.get<::thirdperson::Body>(*actor);
  const auto* actor_tf = world.get<eng::Transform>(*actor);
  if (!body || !actor_tf) return;
  const auto* skeleton = world.get<models::Skeleton>(body->root);
  const auto* root_g = world.get<eng::GlobalTransform>(body->root);
  const auto* player = world.get<models::AnimPlayer>(body->root);
  if (!skeleton || !root_g || !player) return;

  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  // Time starts at the first frame with a complete body, not at the spawn, so this clock may run
  // somewhat behind the driver's.
  if (!m.start) m.start = now;
  const float t = now - *m.start - kLeadIn;
  // The floor keeps the divisions by dt finite in a frame of no length.
  const float dt = std::max(time.delta_secs(), 0.0001f);
  const std::filesystem::path folder = output_folder();

  // Step change: the summary of the step that ends.
  const std::optional<std::size_t> step = measure_step(t);
  // Also true on entering the first step, where there is no earlier step to sum up, and on leaving
  // the last, where step becomes empty.
  if (step != m.step) {
    if (m.step) eng::log::info("{}", step_summary(STEPS[*m.step].name, m.slides, m.pops, m.frames));
    m.step = step;
    m.slides.clear();
    m.pops.clear();
    m.frames = 0;
  }
  // Screenshots every 0.1 s of the clock.
  if (t >= -0.3f && now >= m.next_shot) {
    std::error_code ec;
    // The error code is taken and ignored, so an existing folder or a failure does not stop the
    // run.
    std::filesystem::create_directories(folder, ec);
    world.send(eng::ScreenshotRequest{folder / fmt::format("f{:03}.png", m.shots), {}});
    ++m.shots;
    m.next_shot = now + 0.1f;
  }
  ++m.frames;

  // Clip changes and the mid-step report.
  const std::string clip = player->clip ? player->clip->name : std::string();
  if (clip != m.clip) {
    eng::log::info("tpanim   {:.2f} s: {} -> {}", t, m.clip, clip);
    m.clip = clip;
  }
  const auto* mover = world.get<movement::Mover>(*actor);
  const float speed = mover ? std::hypot(mover->velocity.x, mover->velocity.z) / kInch : 0.0f;
  if (m.step && player->clip) {
    const Step& st = STEPS[*m.step];
    // The window is one frame wide, centred on the middle of the step, so the report appears about
    // once per step.
    if (std::fabs(t - st.start - st.seconds / 2.0f) < dt / 2.0f) {
      const auto& c = *player->clip;
      glm::vec3 delta(0.0f);
      if (c.delta_trans) {
        // The offset at the end of the clip is its whole root movement. Divided by the duration it
        // gives the speed the clip itself travels at, logged beside the actor's real speed so the
        // two can be compared.
        const auto v = drelk::xanim_delta_trans_at(c, 1.0f);
        delta = {v[0], v[1], v[2]};
      }
      const float duration = c.framerate > 0.0f ? static_cast<float>(c.numframes) / c.framerate : 0.0f;
      const float own = std::hypot(delta.x, delta.y) / std::max(duration, 0.001f);
      eng::log::info("tpanim   {}: {} rate {:.2f} own {:.0f} u/s moving {:.0f} u/s, {} frames {:.1f}s delta {}", st.name,
                     c.name, player->speed, own, speed, c.numframes, duration, list3(delta));
    }
  }

  // Feet.
  std::string feet;
  std::optional<std::pair<float, float>> lowest;  // height, speed
  const char* names[2] = {"j_ball_le", "j_ball_ri"};
  for (int i = 0; i < 2; ++i) {
    const auto bone = models::skeleton_bone_entity(*skeleton, names[i]);
    const auto* g = bone ? world.get<eng::GlobalTransform>(*bone) : nullptr;
    if (!g) continue;
    const glm::vec3 p = g->translation();
    if (m.feet[i].last) {
      // Height above the actor's origin, in inches, as is the speed below.
      const float h = (p.y - actor_tf->translation.y) / kInch;
      const glm::vec3 d = p - *m.feet[i].last;
      const float v = std::hypot(d.x, d.z) / dt / kInch;
      feet += fmt::format(",{:.1f},{:.0f}", h, v);
      if (!lowest || h < lowest->first) lowest = {h, v};
    }
    m.feet[i].last = p;
  }
  // The lower foot counts as planted when it is under 0.04064 m, or 1.6 in, and its horizontal
  // speed is then the slide. With both feet higher, as in mid-stride, the frame gives no sample.
  if (lowest && lowest->first * kInch < 0.04064f) m.slides.push_back(lowest->second);

  // The CSV row.
  const glm::mat4 to_root = glm::inverse(root_g->matrix);
  auto in_root = [&](const char* name) {
    const auto bone = models::skeleton_bone_entity(*skeleton, name);
    const auto* g = bone ? world.get<eng::GlobalTransform>(*bone) : nullptr;
    if (!g) return glm::vec3(0.0f);
    return glm::vec3(to_root * glm::vec4(g->translation(), 1.0f)) / kInch;
  };
  CsvTail tail;
  tail.speed = speed;
  tail.clip_time = player->time;
  tail.pelvis = in_root("pelvis");
  tail.left = in_root("j_ball_le");
  tail.right = in_root("j_ball_ri");
  const glm::mat3 basis(root_g->matrix);
  // A negative determinant means the root mirrors the body, shown as a negative scale: a mirrored
  // root of unit size gives -1.
  tail.root_scale = (glm::determinant(basis) < 0.0f ? -1.0f : 1.0f) * glm::length(basis[0]);
  // Opened for appending and closed each frame, so rows are on file even if the run ends abruptly,
  // and a second run into the same folder adds to the first.
  if (std::FILE* f = std::fopen((folder / "feet.csv").c_str(), "a")) {
    const std::string row = csv_row(t, m.step ? STEPS[*m.step].name : std::string_view(), feet, tail);
    std::fwrite(row.data(), 1, row.size(), f);
    std::fclose(f);
  }

  // Pops: the largest rise of a bone's angular speed (relative to the root) this frame.
  if (m.rotations.size() != skeleton->bones.size()) {
    m.rotations.assign(skeleton->bones.size(), std::nullopt);
    m.speeds.assign(skeleton->bones.size(), -1.0f);
  }
  float largest = 0.0f;
  std::string worst;
  for (std::size_t i = 0; i < skeleton->bones.size(); ++i) {
    const auto* g = world.get<eng::GlobalTransform>(skeleton->bones[i].entity);
    if (!g) continue;
    glm::mat3 rel(to_root * g->matrix);
    for (int c = 0; c < 3; ++c) {
      // Scale is divided out of each axis because quat_cast expects a pure rotation.
      const float len = glm::length(rel[c]);
      if (len > 0.0f) rel[c] /= len;
    }
    const glm::quat r = glm::normalize(glm::quat_cast(rel));
    if (m.rotations[i]) {
      // A quaternion and its negative are the same rotation, hence the absolute value; the cap
      // keeps rounding from handing acos a number above 1.
      const float dot = std::min(std::fabs(glm::dot(r, *m.rotations[i])), 1.0f);
      // A bone that turns 2 degrees in 1/60 s has a speed of 120 degrees per second.
      const float w = 2.0f * std::acos(dot) / kDeg / dt;
      // Just increases count, so a bone coming to a sudden stop is no pop. The first speed has
      // nothing to be compared with, so a rise needs three frames of the bone.
      if (m.speeds[i] >= 0.0f && w - m.speeds[i] > largest) largest = w - m.speeds[i], worst = skeleton->bones[i].name;
      m.speeds[i] = w;
    }
    m.rotations[i] = r;
  }
  // Rotations are tracked outside the steps as well, so the first frame of a step already has a
  // history, but samples are kept within steps alone.
  if (m.step) {
    m.pops.push_back(largest);
    // At 60 frames per second, 1500 is a turn 25 degrees larger than in the frame before.
    if (largest > 1500.0f)
      eng::log::info("tpanim   pop {:.0f} deg/s at {:.2f} s in {}: {}", largest, t, STEPS[*m.step].name, worst);
  }
}

void add_anim_test(eng::App& app) {
  // Every frame counts as 1/60 s however long it takes to draw, so slow screenshots do not distort
  // the speeds measured.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::nanoseconds(16'666'667)));
  app.add_message<eng::ScreenshotRequest>();  // headless runs have no renderer to take them
  app.add_message<eng::AppExit>();
  // The actor is filmed from outside; the player's own gun stays out of view.
  app.insert_resource(viewmodel::ViewModelsHidden{});
  // Nor does a class menu cover the pictures of it.
  harness::skip_spawn_class_menu(app);
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::Update, drive_tpanim_actor)
      .in_set(state::Step::Players)
      .run_if(in_game);
  // Placed after both other cameras so that this view overrides theirs, and before propagation so
  // that it takes effect in the same frame.
  app.add_systems(eng::PostUpdate, tpanim_camera)
      .in_set(state::Step::Poses)
      .after(player::PlayerOrder::UpdatePlayerCamera)
      .after(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game);
  // Last comes after PostUpdate's propagation, so the global transforms read are those of this
  // frame.
  app.add_systems(eng::Last, measure_tpanim).in_set(state::Step::Draw).run_if(in_game);
}

void AnimTestPlugin::build(eng::App& app) {
  // The actor's spot is the roomiest the collision world leaves.
  eng::needs<AnimTestPlugin, eng::physics::PhysicsPlugin>(app);
  if (base::env_present("TARNWICK_TPANIM")) add_anim_test(app);
}

}  // namespace harness::thirdperson
