/*
 * Switches between the two gunplay styles and wires the body camera into the frame. toggle_gunplay
 * changes the Gunplay resource, and apply_gunplay_look, ordered after it, turns that into movement
 * tuning and camera effects. BodycamPlugin::build registers these along with the handling, overlay
 * and placement systems, and puts in place the resources and messages they share. The small style
 * functions hold the values of each look, so a change of look belongs there and not in the
 * systems.
 */
#include "game/bodycam/gunplay.hpp"

#include <cmath>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/post/components.hpp"
#include "game/bodycam/handling.hpp"
#include "game/bodycam/overlay.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/bodycam/placement.hpp"
#include "game/fire/order_set.hpp"
#include "game/gunmodel/held.hpp"
#include "game/movement/movement.hpp"
#include "game/player/camera.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/weapons.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"

namespace bodycam {

std::string_view gunplay_name(player::Gunplay style) { return style == player::Gunplay::Bodycam ? "Bodycam" : "Harnak"; }

// Tells whether the style flips this frame: at flip_at, again at twice that time, or on the key.
// Each time is tested against the span from now - dt, exclusive, to now, inclusive, so one frame
// catches it. With flip_at 5 and dt 0.016, now = 5.01 fires and 5.026 does not; the second flip
// comes at 10. A key press in the same frame adds no second flip.
bool flip_due(std::optional<float> flip_at, float now, float dt, bool key_pressed) {
  if (flip_at) {
    const float t = *flip_at;
    if (t <= now && t > now - dt) return true;
    if (now >= 2.0f * t && now - dt < 2.0f * t) return true;
  }
  return key_pressed;
}

// Read once, in build; with the variable unset there is no timed flip and the key alone switches
// the style.
std::optional<float> flip_time_from_env() {
  const auto text = base::env_text("TARNWICK_BODYCAM_FLIP");
  if (!text) return std::nullopt;
  return base::parse_f32(*text);
}

// Harnak gets a default MoveTuning, so switching back overwrites all the values the body camera
// set.
movement::MoveTuning style_tuning(player::Gunplay style) {
  if (style == player::Gunplay::Bodycam) return {0.8f, 5.0f, 4.0f, 1.6f};
  return {};
}

// Both styles start from the same explicit base and differ in just two values, post_saturation and
// the midtones' contrast. A value changed for one style alone must be set inside its branch, or it
// reaches the other as well.
eng::render::ColorGrading style_grading(player::Gunplay style) {
  eng::render::ColorGrading g;
  g.global.exposure = g.global.temperature = g.global.tint = g.global.hue = 0.0f;
  g.global.midtones_range = {0.2f, 0.7f};
  g.shadows = g.midtones = g.highlights = eng::render::ColorGradingSection{1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  if (style == player::Gunplay::Bodycam) {
    g.global.post_saturation = 0.85f;
    g.midtones.contrast = 1.12f;
  } else {
    g.global.post_saturation = 1.0f;
  }
  return g;
}

eng::render::MotionBlur bodycam_motion_blur() { return {0.6f, 2}; }
eng::render::LensDistortion bodycam_lens_distortion() { return {0.3f, 1.15f, {1.0f, 1.0f}, {0.5f, 0.5f}, 0.0f}; }
eng::render::Vignette bodycam_vignette() {
  return {0.7f, 0.85f, 4.0f, 1.0f, {0.5f, 0.5f}, 1.0f, {0.0f, 0.0f, 0.0f, 1.0f}};
}
eng::render::ChromaticAberration bodycam_chromatic_aberration() { return {0.012f, 8, 0}; }

// With two or more local players the style is held at Harnak, and the function returns before it
// looks at the key or the timed flip. That forced change shows no notice, since toast_until is set
// further down.
void toggle_gunplay(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs(), dt = time.delta_secs();
  if (splitscreen::local_player_count(world) >= 2) {
    // The resource is written only while it still says Bodycam, so later split-screen frames give
    // apply_gunplay_look no new write to react to.
    if (world.resource<player::Gunplay>() == player::Gunplay::Bodycam) world.resource_mut<player::Gunplay>() = player::Gunplay::Harnak;
    return;
  }
  const auto* flip = world.try_resource<FlipTime>();
  const std::optional<float> flip_at = flip ? flip->at : std::nullopt;
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const bool pressed = keys && keys->just_pressed(eng::KeyCode::KeyB);
  if (!flip_due(flip_at, now, dt, pressed)) return;
  auto& style = world.resource_mut<player::Gunplay>();
  style = style == player::Gunplay::Bodycam ? player::Gunplay::Harnak : player::Gunplay::Bodycam;
  // The notice runs for two seconds from the latest flip: flips at 10 and 11 keep it up until 13.
  if (auto* overlay = world.try_resource_mut<Overlay>()) overlay->toast_until = now + 2.0f;
  else world.insert_resource(Overlay{now + 2.0f});
}

namespace {
// The cameras the look was last applied to.
struct Applied {
  // Kept between runs as the system's local state and compared by entity, which is how the cameras
  // of a new match are noticed.
  std::optional<eng::Entity> world_camera, view_model_camera;
};
}  // namespace

// Does its work on a change of style, or when Bodycam meets cameras it has not treated yet. It
// needs exactly one world camera and one view-model camera, and returns before touching anything
// otherwise.
void apply_gunplay_look(eng::World& world) {
  Applied& applied = world.local<Applied>();
  const bool changed = world.resource_changed<player::Gunplay>();
  std::optional<eng::Entity> cam, vm;
  std::size_t cams = 0, vms = 0;
  for (auto [e] : world.query<>(eng::With<player::MainCamera>{})) cam = e, ++cams;
  for (auto [e] : world.query<>(eng::With<player::ViewModelCamera>{})) vm = e, ++vms;
  if (cams != 1 || vms != 1) return;
  const player::Gunplay style = world.resource<player::Gunplay>();
  // A match's new cameras get the body-camera look too, not only a change of style.
  const bool new_cameras = applied.world_camera != cam || applied.view_model_camera != vm;
  // New cameras under Harnak are left as they were spawned. Once a look is applied the pair is
  // remembered, so the following frames stop here instead of inserting the effects again.
  if (!changed && !(new_cameras && style == player::Gunplay::Bodycam)) return;
  applied = {cam, vm};

  eng::log::info("gunplay: {}", gunplay_name(style));
  world.resource_mut<movement::MoveTuning>() = style_tuning(style);
  auto cmds = world.commands();
  const eng::render::ColorGrading grading = style_grading(style);
  if (style == player::Gunplay::Bodycam) {
    // Motion blur goes on the world camera, while lens distortion, vignette and chromatic
    // aberration go on the view-model camera; the grading goes on both.
    cmds.insert(*cam, bodycam_motion_blur());
    cmds.insert(*cam, grading);
    cmds.insert(*vm, bodycam_lens_distortion());
    cmds.insert(*vm, bodycam_vignette());
    cmds.insert(*vm, bodycam_chromatic_aberration());
    cmds.insert(*vm, grading);
  } else {
    // The four effects are taken off, but the grading is replaced rather than removed, so the body
    // camera's lower saturation and higher contrast do not linger.
    cmds.remove<eng::render::MotionBlur>(*cam);
    cmds.remove<eng::render::LensDistortion>(*vm);
    cmds.remove<eng::render::Vignette>(*vm);
    cmds.remove<eng::render::ChromaticAberration>(*vm);
    cmds.insert(*cam, grading);
    cmds.insert(*vm, grading);
  }
}

void BodycamPlugin::build(eng::App& app) {
  // The body camera's gun tucks in at walls probed in the collision world.
  eng::needs<BodycamPlugin, eng::physics::PhysicsPlugin>(app);
  // A style chosen before the plugin is built is kept; Harnak is just the fallback. toggle_gunplay
  // and apply_gunplay_look read this resource without checking that it exists.
  if (!app.world().has_resource<player::Gunplay>()) app.insert_resource(player::Gunplay::Harnak);
  app.init_resource<movement::MoveTuning>();
  app.insert_resource(FlipTime{flip_time_from_env()});
  app.add_message<weapons::ShotFired>();
  app.add_message<movement::Landed>();
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_bodycam_overlay)
      .in_set(MatchStartSet::Spawn)
      .in_set(BodycamSet::Overlay)
      .writes<bodycam::Overlay, eng::ImageNode, eng::Node, eng::RenderAssets, eng::Text, eng::Visibility>()
          .inserts<bodycam::Grain, bodycam::Timestamp, bodycam::Toast, eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::GlobalZIndex, eng::InheritedVisibility, eng::Name, eng::TextColor, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::UiTransform, eng::ZIndex>();
  // The look follows the flip of the same frame.
  app.add_systems(eng::Update, toggle_gunplay)
      .run_if(in_game)
      .in_set(state::Step::Overlays)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, eng::ButtonInput<eng::KeyCode>, eng::State<state::GameState>, eng::Time>()
      .writes<eng::render::ChromaticAberration, eng::render::LensDistortion, eng::render::MotionBlur, eng::render::Vignette, movement::MoveTuning>()
      .reads<bodycam::FlipTime>()
          .inserts<eng::render::ColorGrading>();
  app.add_systems(eng::Update, apply_gunplay_look)
      .after(toggle_gunplay)
      .run_if(in_game)
      .in_set(state::Step::Overlays)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, eng::ButtonInput<eng::KeyCode>, eng::State<state::GameState>, eng::Time>()
      .writes<eng::render::ChromaticAberration, eng::render::ColorGrading, eng::render::LensDistortion,
              eng::render::MotionBlur, eng::render::Vignette, movement::MoveTuning>();
  // Works out the gun and camera offsets during Update, so they are ready when place_bodycam_views
  // uses them in PostUpdate.
  app.add_systems(eng::Update, simulate_handling)
      .run_if(in_game)
      .reads<settings::Settings>()
      .in_set(state::Step::Bodies)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, eng::State<state::GameState>, eng::Time>()
      .reads<eng::CursorRequest, eng::Window>()
      .reads<eng::Messages<movement::Landed>, eng::Messages<weapons::ShotFired>>()
      // The body camera kicks a frame after the shot: its handling is worked out with the frame's
      // movement, before its shots.
      .reads_previous<::eng::Messages<::weapons::ShotFired>>();
  // The overlay reads whether its parts are shown after the frame's embers
  // have shown or hidden theirs.
  app.add_systems(eng::Update, update_bodycam_overlay)
      .in_set(BodycamSet::Overlay)
      .run_if(in_game)
      .in_set(state::Step::Looks)
      .reads<eng::State<state::GameState>, eng::Window, eng::Time, eng::Visibility, player::Gunplay,
             bodycam::Overlay, state::MatchRandom>();
  // Running after the held gun's pose lets this placement overwrite the classic one, and running
  // before propagation lets the new local transforms reach the world transforms in the same frame.
  // Placed later, the picture would trail the aim by a frame.
  app.add_systems(eng::PostUpdate, place_bodycam_views)
      .after(gunmodel::HeldSet::Pose)
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game)
      .in_set(state::Step::Poses)
      .reads<player::Gunplay, eng::State<state::GameState>>();
}

}  // namespace bodycam
