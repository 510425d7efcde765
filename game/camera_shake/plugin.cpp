/*
 * Turns explosions into quakes and rocks the cameras with them. An explosion becomes a Quake
 * message, track stores it with its start time, and apply_camera_shake turns each slot camera by
 * what shake_rotation finds for its position. The rotations put on are kept in Quakes::applied and
 * undone at the start of the next frame, so the shake does not build up in the transforms.
 */
#include "game/camera_shake/camera_shake.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/camera_shake/order_set.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/flycam/order_set.hpp"
#include "game/grenades/exploded.hpp"
#include "game/models/order_set.hpp"
#include "game/player/order_set.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"

namespace camera_shake {

namespace {

constexpr float kDegToRad = 0.017453292f;

float now_of(const eng::World& world) {
  const auto* time = world.try_resource<eng::Time>();
  return time ? time->elapsed_secs() : 0.0f;
}

// Fades linearly: strength 0.4 over 0.5 seconds leaves 0.2 after 0.25 seconds. The division needs
// a duration above 0, which track checks on entry.
float remaining_strength(const ActiveQuake& q, float now) {
  return q.quake.strength * (1.0f - (now - q.start) / q.quake.duration);
}

// The oscillators' phase in [-pi, pi), from a cosmetic stream of the match.
constexpr std::uint64_t kPhaseSalt = 0x7175616b65706873ull;

float random_phase(base::ChaCha12Rng& rng) { return rng.uniform_float() * 6.2831855f - 3.1415927f; }

void quakes_from_explosions(eng::World& world) {
  std::vector<Quake> out;
  for (const grenades::Exploded& e : world.read<grenades::Exploded>())
    if (auto q = quake_for_weapon(e.weapon, e.position)) out.push_back(*q);
  for (const Quake& q : out) world.send(q);
}

void track_quakes(eng::World& world) {
  std::vector<Quake> requests;
  for (const Quake& q : world.read<Quake>()) requests.push_back(q);
  const float now = now_of(world);
  track(world.resource_mut<Quakes>(), requests, now);
}

}  // namespace

void apply_camera_shake(eng::World& world) {
  const float now = now_of(world);
  auto& quakes = world.resource_mut<Quakes>();
  quakes.applied.clear();
  if (quakes.active.empty()) {
    // A new phase is drawn while nothing shakes and then stays fixed as long as a quake is active;
    // changing it mid-shake would make the view jump.
    quakes.phase = random_phase(
        world.local<state::CosmeticRandom>().at(world.try_resource<state::MatchRandom>(), kPhaseSalt));
    return;
  }
  for (auto [e, camera, tf] : world.query<const splitscreen::SlotCamera, eng::Mut<eng::Transform>>()) {
    auto q = shake_rotation(quakes, tf.translation, now);
    if (!q) continue;
    // Multiplied on the right, the shake turns about the camera's own axes, and undo cancels it
    // with the conjugate on the same side.
    tf.rotation = tf.rotation * *q;
    quakes.applied.emplace_back(e, *q);
  }
}

namespace {

void undo_camera_shake(eng::World& world) {
  // A moved-from vector has unspecified contents, hence the explicit clear. A camera may have been
  // despawned since the shake was put on.
  auto applied = std::move(world.resource_mut<Quakes>().applied);
  world.resource_mut<Quakes>().applied.clear();
  for (const auto& [e, q] : applied)
    if (world.is_alive(e))
      if (auto* tf = world.get_mut<eng::Transform>(e)) tf->rotation = tf->rotation * glm::conjugate(q);
}

// Leaves applied alone, so the last rotation still comes off in the next undo.
void clear_quakes(eng::World& world) { world.resource_mut<Quakes>().active.clear(); }

}  // namespace

std::optional<Quake> quake_for_weapon(std::string_view weapon, glm::vec3 position) {
  if (weapon == "c4_mp") return Quake{position, 0.4f, 0.5f, 512.0f};
  if (weapon == "frag_grenade_mp") return Quake{position, 0.3f, 0.5f, 400.0f};
  return std::nullopt;
}

void track(Quakes& quakes, std::span<const Quake> requests, float now) {
  // The negated test also drops a NaN age. Finished quakes go first so that they take no room in
  // the limit below.
  std::erase_if(quakes.active, [&](const ActiveQuake& q) { return !(q.quake.duration > now - q.start); });
  for (const Quake& r : requests) {
    // Refuses zero, negative and NaN values, since shake_rotation divides by the duration and the
    // radius.
    if (!(r.strength > 0.0f && r.duration > 0.0f && r.radius > 0.0f)) continue;
    // A full list gives up the quake with the least strength left now, even if the new one is
    // weaker; of equals, the earliest in the list goes.
    if (quakes.active.size() >= kMaxQuakes) {
      std::size_t weakest = 0;
      for (std::size_t i = 1; i < quakes.active.size(); ++i)
        if (remaining_strength(quakes.active[i], now) < remaining_strength(quakes.active[weakest], now)) weakest = i;
      // The last shake takes the removed one's place.
      quakes.active[weakest] = quakes.active.back();
      quakes.active.pop_back();
    }
    quakes.active.push_back({r, now});
  }
}

std::optional<glm::quat> shake_rotation(const Quakes& quakes, glm::vec3 camera, float now) {
  float best_h = 0.0f, best_s = 0.0f;
  for (const ActiveQuake& a : quakes.active) {
    const float f = 1.0f - (now - a.start) / a.quake.duration;
    if (!(f > 0.0f)) continue;
    const float s = a.quake.strength * f;
    float h = 1.0f - glm::length(camera - a.quake.position) / (a.quake.radius * 0.0254f);
    // Beyond the radius h is negative and stays so after the division, so it cannot beat the
    // starting best of 0.
    h = h < 0.0f ? h / s : h * s;
    if (h > best_h) {
      best_h = h;
      best_s = s;
    }
  }
  const float amount = std::min(best_h, 1.0f);
  if (!(amount > 0.0f)) return std::nullopt;
  const float k = best_s * amount;
  // The rates, about 12.5, 6.7 and 10 swings a second, keep the axes out of step although they
  // share one phase.
  const float yaw = std::sin(78.5f * now + quakes.phase) * 16.0f * kDegToRad * k;
  const float pitch = std::sin(41.9f * now + quakes.phase) * 18.0f * kDegToRad * k;
  const float roll = std::sin(62.8f * now + quakes.phase) * 10.0f * kDegToRad * k;
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) *
         glm::angleAxis(roll, glm::vec3(0, 0, 1));
}

void CameraShakePlugin::build(eng::App& app) {
  app.add_message<Quake>();
  app.add_message<grenades::Exploded>();
  app.init_resource<Quakes>();
  // Chained so that an explosion's quake is sent before the tracking system reads the messages.
  app.add_systems(eng::Update, {quakes_from_explosions, track_quakes})
      .chain()
      .in_set(state::Step::Effects)
      .reads<eng::Time>()
      .writes<camera_shake::Quakes>()
      .sends<camera_shake::Quake>()
      .reads<eng::Messages<camera_shake::Quake>, eng::Messages<grenades::Exploded>>();
  app.add_systems(eng::PostUpdate, apply_camera_shake)
      .in_set(ShakeSet::Apply)
      .before(eng::TransformSystems::Propagate)
      .in_set(state::Step::Poses)
      .reads<eng::Time, state::MatchRandom>()
      .writes<camera_shake::Quakes>()
      .reads<splitscreen::SlotCamera>()
      .writes<eng::Transform>()
      .in_set(camera_shake::CameraShakeOrder::ApplyCameraShake);
  // The shake goes on over the frame's placed cameras and poses: the players'
  // and the free camera, the skeletons and the scope's eye relief (the
  // features above this one order their poses before it themselves).
  app.configure_sets(eng::PostUpdate, {ShakeSet::Apply})
      .after(player::PlayerOrder::UpdatePlayerCamera)
      .after(flycam::FlycamOrder::FlycamFly)
      .after(models::ModelsOrder::AnimateSkeletons)
      .after(scope3d::Scope3dOrder::Scope3dEyeRelief);
  app.add_systems(eng::First, undo_camera_shake)
      .in_set(ShakeSet::Undo)
      .in_set(state::Step::Devices)
      .writes<camera_shake::Quakes>()
      .writes<eng::Transform>();
  app.add_systems(eng::OnExit(GameState::InGame), clear_quakes).writes<camera_shake::Quakes>();
}

}  // namespace camera_shake
