/*
 * Builds the local players' cameras and wires the systems that feed and place them.
 * PlayerPlugin::build registers resources, required components and systems; entering
 * GameState::InGame then spawns, per local player, a world camera, a gun camera parented to it and
 * a light for the gun. During play, Update turns input into look and movement, handles the cursor
 * and picks whom a dead player follows, and PostUpdate fits the viewports and then moves the
 * cameras. The slot number ties these together, as camera order, render layers and window area are
 * derived from it.
 */
#include "game/player/player.hpp"

#include <algorithm>
#include <cmath>

#include "base/panic.hpp"
#include "engine/core/configure_system.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/post/effects.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/viewer.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/movement.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/camera.hpp"
#include "game/player/exposure.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/gunplay_style.hpp"
#include "game/player/input.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/order_set.hpp"
#include "game/player/process_wide.hpp"
#include "game/player/scope_style.hpp"
#include "game/player/tunables.hpp"
#include "game/player/view_model.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/state/state.hpp"
#include "game/tune/store.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/order_set.hpp"
#include "game/world/records.hpp"
#include "game/world/world.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/dead.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/netplay/records/net_role.hpp"

namespace player {
namespace {

float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
// The colours in this file are written as sRGB values, while the renderer's fields are given
// linear ones: 0.55 becomes about 0.263. Alpha is passed through unconverted.
glm::vec4 srgb(float r, float g, float b, float a) {
  return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}

// Converting a float outside the integer's range is undefined behaviour, so both ends are cut off
// first. The negated test also sends NaN to 0, which a plain v <= 0 would let through.
std::uint32_t saturate_u32(float v) {
  if (!(v > 0.0f)) return 0;
  // As a float this literal rounds up to 4294967296, so whatever reaches the cast is at most
  // 4294967040 and fits.
  if (v >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(v);
}

// Exact float comparison is enough here: slot_viewport writes the depths as the constants 0 and 1,
// and the same window size gives the same whole-pixel rectangle again.
bool same_viewport(const eng::render::Viewport& a, const eng::render::Viewport& b) {
  return a.position == b.position && a.size == b.size && a.min_depth == b.min_depth && a.max_depth == b.max_depth;
}

}  // namespace

// Keeps the tick within the 15 units that end at limit. With a limit of 100, tick 50 gives 85,
// tick 90 stays 90 and tick 200 gives 100.
float clamp_within_15_below(std::uint32_t tick, float limit) {
  const float t = static_cast<float>(tick);
  return std::min(std::max(t, limit - 15.0f), limit);
}

// Takes and returns degrees. An override of 0, below 0, NaN or infinity counts as unset and leaves
// the applied setting as it is, without the 10 to 120 clamp; an override of 5 becomes 10 and one
// of 150 becomes 120.
float start_fov_degrees(float override_degrees, float applied_fov) {
  if (std::isfinite(override_degrees) && override_degrees > 0.0f)
    return std::min(std::max(override_degrees, 10.0f), 120.0f);
  return applied_fov;
}

// Fractions of the window as left, top, right and bottom edges, with y going down. Two players are
// stacked; with three, slot 0 has the whole upper half and the other two share the lower one.
// Other counts get a default SlotRect.
SlotRect slot_rect(std::uint32_t players, std::uint64_t slot) {
  switch (players) {
    case 2:
      return slot == 0 ? SlotRect{0, 0, 1, 0.5f} : SlotRect{0, 0.5f, 1, 1};
    case 3:
      if (slot == 0) return {0, 0, 1, 0.5f};
      if (slot == 1) return {0, 0.5f, 0.5f, 1};
      return {0.5f, 0.5f, 1, 1};
    case 4: {
      // Bit 0 of the slot picks the column and bit 1 the row, so slot 2 (binary 10) is column 0,
      // row 1: the lower left quarter.
      const float col = static_cast<float>(slot & 1), row = static_cast<float>((slot >> 1) & 1);
      return {col * 0.5f, row * 0.5f, col * 0.5f + 0.5f, row * 0.5f + 0.5f};
    }
    default:
      return {};
  }
}

// Rounds the edges rather than the sizes, so that neighbouring slots meet without a gap or an
// overlap. In a window 1081 pixels high the shared edge at 540.5 rounds to 541 for both: the upper
// slot is 541 high and the lower one starts at 541 and is 540 high.
eng::render::Viewport slot_viewport(SlotRect r, glm::uvec2 size) {
  const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
  const std::uint32_t x = saturate_u32(std::round(r.left * w)), y = saturate_u32(std::round(r.top * h));
  const std::uint32_t right = saturate_u32(std::round(r.right * w)), bottom = saturate_u32(std::round(r.bottom * h));
  eng::render::Viewport v;
  v.position = {x, y};
  const std::uint32_t rw = std::min(right, size.x), rh = std::min(bottom, size.y);
  // The size is kept at 1 or more in both directions, so a window of size 0 still yields a 1 by 1
  // viewport, and the unsigned subtraction runs only when it cannot wrap.
  v.size = {rw > x ? std::max(rw - x, 1u) : 1u, rh > y ? std::max(rh - y, 1u) : 1u};
  v.min_depth = 0.0f;
  v.max_depth = 1.0f;
  return v;
}

// The world camera sees the common layer 0, two layers of its own slot, and layer 31 + j of the
// other players. What is put on 31 + slot is thus hidden from that slot alone. With two players
// slot 0 sees 0, 32, 35 and 40, and slot 1 sees 0, 31, 36 and 41. For slots 0 to 3 these ranges do
// not meet each other or the gun layers 1 and 28 to 30.
std::uint64_t split_world_layers(std::uint32_t players, std::uint64_t slot) {
  eng::RenderLayers l = eng::RenderLayers::layer(0).with(static_cast<unsigned>(35 + slot)).with(static_cast<unsigned>(40 + slot));
  for (std::uint64_t j = 0; j < players; ++j)
    if (j != slot) l = l.with(static_cast<unsigned>(31 + j));
  return l.mask;
}

// No menu has the mouse: none of all the players, no key capture, and none
// of the keyboard-and-mouse player's own menus in split screen (a click
// there picks a menu's row, it does not take the cursor for play).
bool no_menu_open(const eng::World& world) {
  // Without the input context no menu is known, which counts as none open; without the
  // LocalPlayers resource only the two shared flags are looked at.
  const auto* context = world.try_resource<splitscreen::InputContext>();
  if (!context) return true;
  if (context->menu_open || context->binding_capture) return false;
  if (const auto* locals = world.try_resource<splitscreen::LocalPlayers>())
    for (std::size_t slot = 0; slot < locals->devices.size(); ++slot)
      if (locals->devices[slot].kind == splitscreen::SlotDevice::Kind::KeyboardMouse &&
          splitscreen::slot_menu_open(*context, slot))
        return false;
  return true;
}

bool look_editor_closed(const eng::World& world) {
  const auto* hold = world.try_resource<splitscreen::LookEditorHold>();
  return !hold || !hold->open;
}

void spawn_player_cameras(eng::World& world) {
  auto cmds = world.commands();
  // Put in afresh at each match start, so a toggled stance does not carry over from the match
  // before.
  cmds.insert_resource(StanceToggle{});
  // A map camera put up while no player camera existed gives way.
  for (auto [e] : world.query<>(eng::With<MainCamera>{}, eng::Without<splitscreen::SlotCamera>{})) cmds.despawn(e);

  const std::vector<glm::vec2> curve = exposure_compensation_curve(tune::get(tunable::kExpSlope));
  // The gun cameras' auto exposure is built from this curve, so one of any other length stops the
  // program before a camera is made from it.
  if (curve.size() != 7) base::panic("exposure compensation curve");
  const std::uint32_t players = splitscreen::local_player_count(world);
  std::optional<eng::ImageRef> sky;
  // A map without a sky cube leaves this empty, and the cameras then get a Skybox with a default
  // ImageRef.
  if (const auto* cube = world.try_resource<world::MapSkyCube>()) sky = eng::ImageRef(cube->texture);
  const auto& applied = settings::settings_of(world);

  for (std::uint32_t i = 0; i < players; ++i) {
    // A starting value in radians (65 degrees gives about 1.134); update_player_camera is
    // registered to write the projection during play.
    const float fov = start_fov_degrees(fov_override(world), applied.fov) * 0.017453292f;
    eng::Camera cam;
    // Even orders are world cameras and odd ones gun cameras, so a slot's pair draws back to back:
    // 0 and 1 for slot 0, 2 and 3 for slot 1. Four players use up to 7, well below the overlay's
    // 100.
    cam.order = static_cast<int>(2 * i);
    cam.clear_color = eng::ClearColorConfig::custom(srgb(0.55f, 0.65f, 0.78f, 1.0f));
    cam.hdr = true;
    // The gun camera drawing after it into the same target writes the frame.
    cam.output_mode = eng::CameraOutputMode::Skip;
    eng::PerspectiveProjection proj{fov, 0.05f, 2000.0f};
    eng::render::FogSettings fog;
    fog.color = srgb(0.6f, 0.68f, 0.78f, 1.0f);
    fog.falloff = eng::render::FogFalloff::Linear;
    // With linear falloff the fog is absent up to 120, half strength at 360 and full from 600 on.
    fog.start = 120.0f;
    fog.end = 600.0f;
    fog.directional_light_color = {0, 0, 0, 0};
    fog.directional_light_exponent = 8.0f;
    auto world_cam = cmds.spawn(eng::Name{"player camera"}, splitscreen::SlotCamera{i}, cam, proj,
                                eng::Tonemapping::None, eng::Msaa{1}, eng::DistanceFog{fog},
                                eng::Skybox{sky.value_or(eng::ImageRef{}), 800.0f, world::kSkyTurn}, eng::Transform{},
                                eng::Visibility{}, eng::DespawnOnExit{GameState::InGame});
    const eng::Entity wc = world_cam.id();
    // Every slot's cameras carry a neutral grade, which the gunplay style
    // (the first slot) and the night look set.
    cmds.insert(wc, eng::render::ColorGrading{});
    if (i == 0) cmds.insert(wc, MainCamera{});
    // A lone player keeps the default layers and gets ambient occlusion. In split screen the layer
    // mask is needed to keep the slots' own things apart, and ambient occlusion is left out.
    if (players >= 2) cmds.insert(wc, eng::RenderLayers{split_world_layers(players, i)});
    else cmds.insert(wc, ambient_occlusion(eng::SsaoQuality::High, 0.25f));

    const float vm_fov = start_fov_degrees(fov_override(world), applied.fov) * 0.017453292f;
    eng::Camera vcam;
    vcam.order = static_cast<int>(2 * i + 1);
    // Clearing here would wipe the world image that this slot's world camera has just drawn into
    // the shared target.
    vcam.clear_color = eng::ClearColorConfig::none();
    vcam.hdr = true;
    const unsigned layer = view_model_layer(i);
    eng::Bloom bloom;
    bloom.intensity = 0.15f;
    bloom.low_frequency_boost = 0.7f;
    bloom.low_frequency_boost_curvature = 0.95f;
    bloom.high_pass_frequency = 1.0f;
    bloom.prefilter.threshold = 0.0f;
    // As a child with an identity transform, the gun camera follows the world camera without being
    // placed itself. Exposure, bloom, AgX and antialiasing sit here because this camera writes the
    // finished frame; the world camera has Tonemapping::None, so the colours are mapped once. The
    // near plane of 0.01, against the world's 0.05, lets the gun come closer to the eye before it
    // is clipped.
    auto vm = cmds.spawn(eng::Name{"viewmodel camera"}, splitscreen::SlotViewModelCamera{i}, vcam, eng::PerspectiveProjection{vm_fov, 0.01f, 10.0f},
                         eng::RenderLayers::layer(layer), eng::Msaa{1}, view_model_auto_exposure(curve), bloom,
                         eng::Tonemapping::AgX, eng::Smaa{eng::SmaaPreset::High}, eng::Transform{},
                         eng::Visibility{}, eng::ChildOf{wc}, eng::DespawnOnExit{GameState::InGame});
    cmds.insert(vm.id(), eng::render::ColorGrading{});
    if (i == 0) cmds.insert(vm.id(), ViewModelCamera{});

    eng::DirectionalLight sun;
    sun.color = {1, 1, 1};
    // Spawned dark: it adds no light until its illuminance is raised. It shares the layer of this
    // slot's gun camera.
    sun.illuminance = 0.0f;
    sun.shadows_enabled = false;
    sun.shadow_depth_bias = 0.02f;
    sun.shadow_normal_bias = 1.8f;
    cmds.spawn(eng::Name{"viewmodel sun"}, player::ViewModelSun{i}, sun, eng::Transform{},
               eng::RenderLayers::layer(layer), eng::DespawnOnExit{GameState::InGame});
  }
  // Draws after the slots' cameras and clears nothing, so their images stay. It has no render
  // layers, and without a slot marker split_viewports passes it by.
  if (players >= 2) {
    eng::Camera overlay;
    overlay.order = 100;
    overlay.clear_color = eng::ClearColorConfig::none();
    cmds.spawn(eng::Name{"overlay camera"}, splitscreen::OverlayCamera{}, overlay, eng::RenderLayers::none(),
               eng::DespawnOnExit{GameState::InGame});
  }
}

// Refits the cameras when the window or the player count changes. Both cameras of a slot get the
// same rectangle, or the gun would not line up with the world behind it. Slot 3 of four in a 1920
// by 1080 window gets position 960, 540 and size 960 by 540.
void split_viewports(eng::World& world) {
  const std::uint32_t players = splitscreen::local_player_count(world);
  if (players < 2) return;
  glm::uvec2 size{0, 0};
  bool found = false;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = w.size, found = true;
  if (!found) return;
  // The cameras are collected first and written in a second loop, so no component is borrowed for
  // writing while the query is still walking.
  std::vector<std::pair<eng::Entity, std::uint64_t>> cams;
  for (auto [e, sc, vc] : world.query<const splitscreen::SlotCamera*, const splitscreen::SlotViewModelCamera*>(
           eng::With<eng::Camera>{})) {
    if (sc) cams.push_back({e, sc->slot});
    else if (vc) cams.push_back({e, vc->slot});
  }
  for (auto [e, slot] : cams) {
    const eng::render::Viewport want = slot_viewport(slot_rect(players, slot), size);
    const auto* cam = world.get<eng::Camera>(e);
    // This runs every frame of a match; skipping equal viewports keeps get_mut for real changes,
    // so that idle cameras are not marked as changed.
    if (cam && cam->viewport && same_viewport(*cam->viewport, want)) continue;
    if (auto* m = world.get_mut<eng::Camera>(e)) m->viewport = want;
  }
}

// Works from the cursor state last requested and does nothing while there is none. With a menu or
// the look editor open the system does not run at all, so neither the click nor Escape acts here.
void grab_cursor(eng::World& world) {
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  if (!mouse && !keys) return;
  const std::optional<eng::CursorOptions> asked = eng::requested_cursor(world);
  if (!asked) return;
  const eng::CursorOptions now = *asked;
  eng::CursorOptions want = now;
  if (mouse && mouse->just_pressed(eng::MouseButton::left()) && want.grab_mode == eng::CursorGrabMode::None) {
    want.grab_mode = eng::CursorGrabMode::Locked;
    want.visible = false;
  }
  // Tested after the click, so when both arrive in one frame Escape wins and the cursor ends up
  // free.
  if (keys && keys->just_pressed(eng::KeyCode::Escape)) {
    want.grab_mode = eng::CursorGrabMode::None;
    want.visible = true;
  }
  if (want != now) eng::request_cursor(world, want);
}

namespace {
// The thinning of far skeletons measures zoom against the player's own field of view.
void publish_view_fov(eng::World& world) {
  const float degrees = player_fov(world);
  // Compared through the read-only access first, so the resource is marked changed only when the
  // angle is a new one.
  if (world.resource<models::ViewFov>().degrees != degrees) world.resource_mut<models::ViewFov>().degrees = degrees;
}
}  // namespace

void PlayerPlugin::build(eng::App& app) {
  // The automatic lean probes the collision world beside the eye.
  eng::needs<PlayerPlugin, eng::physics::PhysicsPlugin>(app);
  // The markers the lower layers look for come with the player's components:
  // the animation's thinning measures from the main camera and counts the
  // local players; the world's stand-in camera is the main camera until the
  // players' own exist.
  app.register_required<MainCamera, models::ViewCamera>();
  app.register_required<movement::LocalPlayer, models::LocalViewer>();
  app.register_required<world::MapCamera, MainCamera>();
  // The checks keep a value that was put in before this plugin was added, such as a field-of-view
  // override set at startup.
  if (!app.world().has_resource<StanceToggle>()) app.init_resource<StanceToggle>();
  if (!app.world().has_resource<FovOverride>()) app.init_resource<FovOverride>();
  if (!app.has_plugin<splitscreen::SplitscreenInputPlugin>()) app.add_plugin<splitscreen::SplitscreenInputPlugin>();
  // Fixes the order within a frame: devices are gathered, then read into move and look input, then
  // movement uses it. In another order a key press would act a frame late.
  app.configure_sets(eng::Update, {splitscreen::InputGathered::Gather, InputSet::Read, movement::MovementSet::Move})
      .chain();
  const auto in_game = eng::in_state(GameState::InGame);
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_player_cameras)
      .in_set(MatchStartSet::Spawn)
      .after(world::WorldOrder::SpawnMapCamera)
      .reads<settings::Settings>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::FovOverride, world::MapSkyCube>()
      .writes<eng::Camera, eng::RenderLayers, eng::render::ColorGrading, player::MainCamera, player::StanceToggle, player::ViewModelCamera>()
      .in_set(player::PlayerOrder::SpawnPlayerCameras)
          .inserts<eng::ChildOf, eng::Children, eng::DespawnOnExit<state::GameState>, eng::DirectionalLight, eng::DistanceFog, eng::Exposure, eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::PerspectiveProjection, eng::Skybox, eng::Transform, eng::Visibility, eng::render::AutoExposure, eng::render::Bloom, eng::render::Msaa, eng::render::ScreenSpaceAmbientOcclusion, eng::render::Smaa, eng::render::Tonemapping, player::ViewModelSun, models::ViewCamera, splitscreen::OverlayCamera, splitscreen::SlotCamera, splitscreen::SlotViewModelCamera>();
  // The record the field of view is published in is there, whether or not
  // the models' plugin (which reads it) came first.
  app.init_resource<models::ViewFov>();
  // Has no in_game condition, unlike grab_cursor below, so the value is kept current outside a
  // match too.
  app.add_systems(eng::Update, publish_view_fov)
      .in_set(state::Step::Cameras)
      .reads<player::FovOverride, settings::Settings>()
      .writes<models::ViewFov>();
  app.add_systems(eng::Update, grab_cursor)
      .run_if(in_game)
      .run_if(no_menu_open)
      .run_if(look_editor_closed)
      // A step before the players' input is gathered: a click that grabs the
      // cursor is play.
      .in_set(state::Step::World)
      .reads<eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>, eng::State<state::GameState>,
             eng::Window, splitscreen::InputContext, splitscreen::LookEditorHold, splitscreen::LocalPlayers>()
      .writes<eng::CursorRequest>()
      .in_set(player::PlayerOrder::GrabCursor);
  // The look reads the laptop screen of the frame before (the screen follows the kill streaks' input).
  app.add_systems(eng::Update, {mouse_look, player_input})
      .chain()
      .in_set(InputSet::Read)
      .run_if(in_game)
      .reads<settings::Settings, player::laptop_screen::LaptopScreenOn>()
      .in_set(state::Step::Players)
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, eng::State<state::GameState>, eng::Time, eng::Transform, eng::physics::SpatialQuery,
             movement::Mover, movement::LocalPlayer, netplay::NetRole, player::StanceToggle, splitscreen::LocalSlot,
             splitscreen::PlayerInput, weapons::WeaponState>()
      .writes<movement::MoveInput, movement::ViewAngles, weapons::WeaponInput>()
      .in_set(player_input, player::PlayerOrder::PlayerInput);
  // The teammate a dead player follows is chosen before the HUD names him,
  // so that the notice and the view (placed below) show the same teammate.
  app.add_systems(eng::Update, follow_teammates)
      .in_set(state::Step::Cameras)
      .run_if(in_game)
      .reads<combat::MatchRules>()
      .reads<movement::Dead, combat::Pawn, eng::State<state::GameState>, player::AwaitingClass,
             movement::Mover, movement::ViewAngles, netplay::NetRole, splitscreen::LocalSlot, splitscreen::PlayerInput,
             splitscreen::SlotCamera, weapons::WeaponState>()
      .reads<ui::ShownNames>()
      .writes<player::Spectating>();
  // Must come before propagation: the gun cameras are children of the world cameras, and a later
  // move would show them at the last frame's place. The chain fits the viewports before the
  // cameras are updated.
  app.add_systems(eng::PostUpdate, {split_viewports, update_player_camera})
      .chain()
      .before(eng::TransformSystems::Propagate)
      .run_if(in_game)
      .reads<settings::Settings>()
      .in_set(state::Step::Poses)
      .reads<combat::MatchRules>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<player::Gunplay, movement::Dead, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Window,
             player::AwaitingClass, movement::Mover, movement::ViewAngles, player::CameraHold, player::FovOverride,
             netplay::NetRole, player::ViewFeel, splitscreen::LocalSlot, splitscreen::PlayerInput,
             splitscreen::SlotCamera, splitscreen::SlotViewModelCamera, player::ScopeStyleOn,
             player::Spectating, weapons::WeaponState>()
      .writes<eng::PerspectiveProjection, eng::Transform>()
      .reads<eng::physics::SpatialQuery>()
      .in_set(split_viewports, player::PlayerOrder::SplitViewports)
      .in_set(update_player_camera, player::PlayerOrder::UpdatePlayerCamera);
}

// Since MapCamera requires MainCamera, spawning the map camera also writes that component, and the
// system's declared writes are widened to say so. Without the world plugin there is no such system
// to configure, hence the check.
void PlayerPlugin::finish(eng::App& app) {
  // The world's stand-in camera comes with MainCamera (required above).
  if (app.has_plugin<world::WorldPlugin>())
    eng::configure_system(app, eng::OnEnter(GameState::InGame), world::spawn_map_camera).writes<MainCamera>();
}

}  // namespace player
