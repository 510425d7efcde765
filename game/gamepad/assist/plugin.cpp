/*
 * Turns each local pawn's view by its pad's look stick and, for pad players, bends that turn
 * towards enemies. Each frame pad_aim collects the aim points of living pawns, fills a Frame per
 * local slot and hands it to pad_aim_step, which does the arithmetic without touching the world. A
 * Record per pawn carries the tracked enemy, its last bearing and any running snap from one frame
 * to the next. Angles are in radians, and yaw grows to the left.
 */
#include "game/gamepad/assist/assist.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/bots/bots.hpp"
#include "game/campaign/mission_set.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/gamepad/order_set.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/input.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/order_set.hpp"
#include "game/player/scope_style.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/player/aim.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/state.hpp"

namespace gamepad::assist {
namespace {

constexpr float kPi = 3.14159265358979f;
// In radians, about 85 degrees, so the view stops short of straight up or down.
constexpr float kPitchLimit = 1.4835298f;

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
float clamp_sym(float v, float limit) { return std::min(std::max(v, -limit), limit); }

}  // namespace

// fmod keeps the sign of its first argument, hence the correction for negative remainders. For
// 3pi/2 the sum is 5pi/2, the remainder pi/2 and the result -pi/2; pi itself comes back as -pi.
float wrap_angle(float a) {
  float r = std::fmod(a + kPi, 2.0f * kPi);
  if (r < 0.0f) r += 2.0f * kPi;
  return r - kPi;
}

std::optional<Sight> sight_of(glm::vec3 eye, float yaw, float pitch, glm::vec3 aim) {
  const glm::vec3 d = aim - eye;
  const float dist = glm::length(d);
  // Written as a negated range so that a NaN distance is rejected too.
  if (!(dist >= 0.4064f && dist < 101.6f)) return std::nullopt;
  Sight s;
  s.distance = dist;
  s.yaw_to = std::atan2(-d.x, -d.z);
  s.pitch_to = std::atan2(d.y, std::hypot(d.x, d.z));
  // Dividing by the half-size's own angle makes the offset independent of range. At 10 m the
  // half-width spans 2.91 degrees, so 5.82 degrees to the side is 2 boxes; hypot below makes
  // equal-distance lines ellipses, not rectangles.
  const float h = wrap_angle(s.yaw_to - yaw) / std::atan(0.508f / dist);
  const float v = (s.pitch_to - pitch) / std::atan(0.8636f / dist);
  s.box = std::hypot(h, v);
  return s;
}

float slowdown(std::optional<float> box, float ads) {
  if (!box || !(*box < 1.6f)) return 1.0f;
  const float base = 0.5f - 0.1f * ads;
  // Flat within one box, then a straight ramp that meets 1 at 1.6 boxes, so the turn rate does not
  // jump at the edge. From the hip, 1.3 boxes gives 0.5 + 0.5 * 0.5 = 0.75.
  return base + (1.0f - base) * clamp01((*box - 1.0f) / 0.6f);
}

// The order matters: the target is picked with the view as it was last frame, then come stick
// turn, following, the update of the tracked bearing, snap and pitch limit. Without assist there
// is no target, so only the stick turn and the limit have an effect.
void pad_aim_step(Record& rec, movement::ViewAngles& view, const Frame& f, std::span<const Enemy> enemies,
                  const LineClear& clear, std::vector<std::string>* log) {
  struct Cand {
    const Enemy* enemy;
    Sight sight;
  };
  std::optional<Cand> target;
  if (f.assist) {
    std::vector<Cand> cands;
    for (const Enemy& en : enemies)
      if (auto s = sight_of(f.eye, view.yaw, view.pitch, en.aim_point); s && s->box < 2.6f) cands.push_back({&en, *s});
    // Nearest in boxes first, so the line test below stops at the first clear enemy. Equal
    // distances keep the order of `enemies`.
    std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.sight.box < b.sight.box; });
    for (const Cand& c : cands)
      if (!clear || clear(f.eye, c.enemy->aim_point, c.sight.distance - 0.1016f)) {
        target = c;
        break;
      }
  }
  const float i = slowdown(target ? std::optional<float>(target->sight.box) : std::nullopt, f.ads);

  // Turning by the look stick.
  const float i2 = i * (1.0f + f.ads * (0.6f * f.aim_sensitivity - 1.0f)) * f.zoom_ratio * f.look_sensitivity;
  // Extra yaw speed from the hip, growing between 0.15 and 0.5 deflection and fading out as ads
  // reaches 1. A deflection of 0.325 gives 1.35, or 297 degrees per second before the other
  // factors; pitch gets no boost.
  const float boost = 1.0f + (1.0f - f.ads) * clamp01((f.deflection - 0.15f) / 0.35f) * 0.7f;
  view.yaw -= boost * (220.0f * kPi / 180.0f) * f.look.x * i2 * f.dt;
  view.pitch += (f.invert ? -1.0f : 1.0f) * f.look.y * 2.1816616f * i2 * f.dt;

  // Following a tracked target while the player moves or turns.
  const bool moving = glm::length(f.move) > 0.1f || glm::length(f.look) > 0.05f;
  // Only an enemy that was also last frame's target is followed; otherwise the gap between two
  // enemies would be taken for movement.
  if (target && rec.tracked && *rec.tracked == target->enemy->entity && target->sight.box < 1.6f && moving) {
    const float limit = f.dt * 1.0471976f;
    const float strength = 0.45f + 0.25f * f.ads;
    const float edge = 1.0f - 0.5f * clamp01(target->sight.box / 1.6f);
    // The pull is a share of the change in the enemy's bearing since last frame, so turning the
    // view alone causes none. From the hip at 0.8 boxes the share is 0.45 * 0.75, about 0.34, and
    // the limit is 60 degrees per second.
    view.yaw += clamp_sym(wrap_angle(target->sight.yaw_to - rec.tracked_yaw) * strength * edge, limit);
    view.pitch += clamp_sym((target->sight.pitch_to - rec.tracked_pitch) * strength * edge, limit);
  }
  // Must come after the following step, which still needs last frame's bearing, and before the
  // snap, which takes its enemy from here.
  rec.tracked = target ? std::optional<eng::Entity>(target->enemy->entity) : std::nullopt;
  if (target) {
    rec.tracked_yaw = target->sight.yaw_to;
    rec.tracked_pitch = target->sight.pitch_to;
  }

  if (f.assist && f.aim_pressed) {
    // A press without a target clears a running snap, since tracked is then empty.
    rec.snap = rec.tracked;
    rec.snap_deadline = f.now + 0.3f;
    if (target && log)
      log->push_back(fmt::format("aim assist: aiming {:.1f} boxes from {}{}", target->sight.box, target->enemy->entity,
                                 target->sight.box < 2.6f ? ", snapping" : ""));
  }
  if (rec.snap) {
    const bool still = target && target->enemy->entity == *rec.snap;
    if (still && f.now <= rec.snap_deadline && f.aim_held && glm::length(f.look) < 0.5f) {
      // Exponential easing closes the same share of the gap over a given time at any frame rate:
      // about 21% in a 1/60 s frame, and all but 1.5% in 0.3 s.
      const float k = 1.0f - std::exp(-14.0f * f.dt);
      view.yaw += wrap_angle(target->sight.yaw_to - view.yaw) * k;
      view.pitch += (target->sight.pitch_to - view.pitch) * k;
    } else {
      // Reached when the enemy is no longer the target, time is up, aim is released or the look
      // stick is pushed halfway. The remaining angle is logged only while a sight of that enemy
      // exists.
      rec.snap.reset();
      if (still && log)
        log->push_back(fmt::format("aim assist: snap ended {:.2f} deg off",
                                   std::hypot(wrap_angle(target->sight.yaw_to - view.yaw),
                                              target->sight.pitch_to - view.pitch) *
                                       180.0f / kPi));
    }
  }
  view.pitch = std::min(std::max(view.pitch, -kPitchLimit), kPitchLimit);
}

void pad_aim(eng::World& world) {
  auto& records = world.local<std::map<eng::Entity, Record>>();
  const auto& time = world.resource<eng::Time>();
  const float dt = time.delta_secs(), now = time.elapsed_secs();
  // The gamepad core's settings (environment and settings pages) when it runs, else the pages' record.
  settings::PadSettings pad = settings::settings_of(world).pad;
  if (const auto* core = world.try_resource<gamepad::PadSettings>()) {
    pad.sensitivity = core->sensitivity;
    pad.ads_sensitivity = core->ads_sensitivity;
    pad.invert = core->invert;
    pad.aim_assist = core->aim_assist;
  }
  // Zero or less counts as unset and gives 1, while positive values are held to 0.1..5: 0 becomes
  // 1, but 0.05 becomes 0.1.
  const float look_sens = pad.sensitivity > 0.0f ? std::min(std::max(pad.sensitivity, 0.1f), 5.0f) : 1.0f;
  const float aim_sens = pad.ads_sensitivity > 0.0f ? pad.ads_sensitivity : 1.0f;
  const bool body_camera = player::bodycam_style(world);
  const std::uint8_t mode = combat::match_mode(world);
  const bool laptop = player::laptop_screen::laptop_screen_on(world);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();

  // Head and torso of every pawn.
  struct Locs {
    std::optional<glm::vec3> head, torso;
  };
  // Hitboxes are entities of their own that point to their pawn, so their positions are grouped by
  // pawn before the pawns are visited.
  std::map<eng::Entity, Locs> locs;
  for (auto [e, hb, gt] : world.query<const combat::Hitbox, const eng::GlobalTransform>()) {
    if (hb.location == combat::HitLocation::Head) locs[hb.pawn].head = gt.translation();
    if (hb.location == combat::HitLocation::Torso) locs[hb.pawn].torso = gt.translation();
  }
  struct Other {
    eng::Entity e;
    combat::Pawn pawn;
    glm::vec3 aim;
  };
  std::vector<Other> others;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<movement::Dead>{})) {
    auto it = locs.find(e);
    if (it == locs.end() || !it->second.head) continue;
    // With the head at 1.6 m and the torso at 1.2 m the aim point is at 1.46 m. A pawn without a
    // torso box is aimed at by its head; one without a head box was skipped above.
    const glm::vec3 aim = it->second.torso ? 0.65f * *it->second.head + 0.35f * *it->second.torso : *it->second.head;
    others.push_back({e, pawn, aim});
  }
  const LineClear clear = [&](glm::vec3 eye, glm::vec3 aim, float length) {
    const glm::vec3 d = aim - eye;
    return !spatial
                .cast_ray(eng::physics::Ray{eye, d, std::max(length, 0.0f), true},
                          eng::physics::QueryFilter::layers(collision::kMaskWorld))
                .has_value();
  };

  for (auto [e, slot, input, tf, mover, view, ws, pawn, local] :
       world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput, const eng::Transform,
                   const movement::Mover, eng::Mut<movement::ViewAngles>, const weapons::WeaponState,
                   const combat::Pawn, const movement::LocalPlayer*>(eng::Without<movement::Dead>{})) {
    Record& rec = records[e];
    // Forgetting the target here keeps an old bearing from pulling the view once input returns.
    if (!input.active || (local && laptop)) {
      rec.tracked.reset();
      rec.snap.reset();
      continue;
    }
    Frame f;
    f.assist = pad.aim_assist && input.device != splitscreen::kKeyboardMouse;
    f.move = input.move;
    f.look = input.look;
    f.deflection = input.look_deflection;
    f.aim_held = input.pad_aim_held;
    f.aim_pressed = input.pad_aim_pressed;
    f.ads = ws.ads;
    f.aim_sensitivity = aim_sens;
    const auto [hip, aim] = player::ads_fov_target(world, body_camera, ws.active());
    const float zoomed = player::blended_fov(hip, aim, ws, player::laser_tune_zoom());
    // Scales turning with the zoom: a hip view of 80 narrowed to 40 halves the rate. A hip value
    // of zero leaves it unscaled.
    f.zoom_ratio = hip != 0.0f ? zoomed / hip : 1.0f;
    f.look_sensitivity = look_sens;
    f.invert = pad.invert;
    f.dt = dt;
    f.now = now;
    f.eye = tf.translation + glm::vec3(0, mover.eye_height, 0);
    std::vector<Enemy> enemies;
    if (f.assist)
      for (const Other& o : others)
        if (o.e != e && !combat::same_side(o.pawn, pawn, mode)) enemies.push_back({o.e, o.aim});
    std::vector<std::string> lines;
    pad_aim_step(rec, view, f, enemies, clear, &lines);
    for (const std::string& l : lines) eng::log::log_to(eng::log::Level::Debug, "tarnwick::gamepad", "{}", l);
  }
}

// ViewAngles is the one type declared as written; whatever else pad_aim or its helpers come to use
// belongs in these lists too.
void AssistPlugin::build(eng::App& app) {
  // Aim assist pulls only towards pawns in clear sight in the collision world.
  eng::needs<AssistPlugin, eng::physics::PhysicsPlugin>(app);
  // The assist turns the view after the bots' decisions and the mouse's look
  // have set theirs, and before a driver's held trigger and the campaign
  // level's frame read it.
  app.add_systems(eng::Update, pad_aim)
      .in_set(state::Step::Players)
      .in_set(player::InputSet::Read)
      .after(player::PlayerOrder::PlayerInput)
      .before(campaign::MissionSet::AutoFire)
      .run_if(eng::in_state(GameState::InGame))
      .reads<settings::Settings, settings::Settings, player::laptop_screen::LaptopScreenOn>()
      .reads<combat::MatchRules>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, combat::Hitbox, combat::Pawn, eng::GlobalTransform, eng::State<state::GameState>,
             eng::Time, eng::Transform, eng::physics::SpatialQuery, PadSettings, movement::Mover, player::FovOverride,
             movement::LocalPlayer, splitscreen::LocalSlot, splitscreen::PlayerInput, player::ScopeStyleOn,
             weapons::WeaponState>()
      .writes<movement::ViewAngles>();
}

}  // namespace gamepad::assist
