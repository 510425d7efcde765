/*
 * Flips each local player's goggles from the keyboard and wires the vision systems into the app.
 * The toggle rule works on a single record and knows nothing of the world; the system around it
 * gathers the input, applies the rule and queues the sounds. Entering a match loads the map's look
 * once the world is loaded. Each frame of the match then runs in a fixed order: script vision
 * blend, goggles, film uniform, sun flare, with MapLook as the state that passes between them.
 */
#include "game/vision/night_vision.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/render/post/effects.hpp"
#include "engine/ui/node.hpp"
#include "game/content/content.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/climate.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/dead.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/game_state.hpp"
#include "game/vision/film.hpp"
#include "game/vision/look.hpp"
#include "game/vision/order_set.hpp"
#include "game/vision/script_vision.hpp"
#include "game/vision/sun_flare.hpp"
#include "game/vision/vision_set.hpp"
#include "game/world/world.hpp"
#include "game/world/order_set.hpp"

namespace vision {

std::optional<std::string_view> toggle_slot_night_vision(NightVision& nv, float now, bool dead, bool keyboard,
                                                         bool n_pressed) {
  // Death is handled before the time guard, so it works even right after a switch. The fresh
  // record puts the switch time at -1000, so a player alive again can switch on at once; goggles
  // already off keep their time.
  if (dead) {
    if (nv.on) nv = NightVision{};
    return std::nullopt;
  }
  // The comparison is negated so that a time that is not a number counts as too soon. Switched on
  // at 1.0, a press at 1.3 is ignored (0.3 s) and one at 1.5 works.
  if (!(now - nv.time >= 0.4f) || !keyboard || !n_pressed) return std::nullopt;
  nv.on = !nv.on;
  nv.time = now;
  return nv.on ? "item_nightvision_on" : "item_nightvision_off";
}

// Works in two passes: the query first copies what it needs into a list, then the goggles and the
// sound queue are changed. Without a clock nothing is switched.
void toggle_night_vision(eng::World& world) {
  const auto* time = world.try_resource<const eng::Time>();
  if (!time) return;
  const float now = time->elapsed_secs();
  struct Press {
    std::uint64_t slot;
    bool dead, keyboard, n;
  };
  // The slot is checked before it is stored because it later indexes an array of four; an entity
  // with slot 7 is passed over.
  std::vector<Press> presses;
  for (auto [e, slot, input, dead] :
       world.query<splitscreen::LocalSlot, splitscreen::PlayerInput, const movement::Dead*>())
    if (slot.slot <= 3)
      presses.push_back({slot.slot, dead != nullptr, input.device == splitscreen::kKeyboardMouse,
                         input.key_pressed(eng::KeyCode::KeyN)});
  auto& nvs = world.resource_mut<NightVisions>();
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const Press& p : presses)
    if (auto sound = toggle_slot_night_vision(nvs.slots[p.slot], now, p.dead, p.keyboard, p.n)) sfx.play(*sound);
}

// The default time of -1000 matters as much as the off flag: at time 0 the last switch is 1000 s
// old, so the look's 0.1 s tail after switching off does not show.
void reset_night_visions(eng::World& world) { world.resource_mut<NightVisions>() = NightVisions{}; }

void VisionPlugin::build(eng::App& app) {
  // The sun's flare hides behind what the collision world holds between the eye and the sun.
  // Turning night vision on or off queues its sound.
  eng::needs<VisionPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin>(app);
  // These must exist before the systems run: the goggles' toggle and the sun flare fetch theirs
  // without checking.
  app.init_resource<NightVisions>();
  app.init_resource<ScriptVisionRequest>();
  app.init_resource<MapLook>();
  // The look reads the zones the world loader leaves behind.
  app.add_systems(eng::OnEnter(GameState::InGame), load_map_look)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .reads<content::Content>()
      .writes<vision::MapLook, vision::NightVisions>()
      .in_set(vision::VisionOrder::LoadMapLook);
  // The shaders are registered while the app is built, so the render assets have to be in the
  // world by then; an app without them still gets the systems.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(std::string(kFilmCommonShaderPath), std::string(film_common_shader_source()));
    assets->add_shader(std::string(kFilmShaderPath), std::string(film_shader_source()));
    assets->add_shader(std::string(kGlowSetupShaderPath), std::string(glow_setup_shader_source()));
    assets->add_shader(std::string(kGlowBlurShaderPath), std::string(glow_blur_shader_source()));
  }
  add_sun_flare_shader(app);
  // A level script's vision file blends into the map's look.
  app.add_systems(eng::Update, apply_vision_set)
      .in_set(state::Step::Players)
      .in_set(VisionSet::Frame)
      .after(splitscreen::InputGathered::Gather)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, vision::ScriptVisionRequest, content::Content>()
      .writes<vision::MapLook>();
  // The chain puts the toggle ahead of the film uniform, so a press is already recorded when the
  // uniform is updated in the same frame.
  app.add_systems(eng::Update, {toggle_night_vision, update_film_uniform})
      .in_set(state::Step::Players)
      .in_set(VisionSet::Frame)
      .chain()
      .after(apply_vision_set)
      .run_if(eng::in_state(GameState::InGame))
      .reads<movement::Dead, eng::State<state::GameState>, eng::Time, splitscreen::LocalSlot, splitscreen::PlayerInput,
             vision::MapLook, settings::Settings, eng::Camera, eng::render::Bloom,
             splitscreen::SlotCamera, settings_engine::WatchFlags, vision::LensEffectsForcedOff>()
      .writes<audio::Sfx, vision::NightVisions, eng::render::ScreenGrade, vision::FilmUniform>()
      .reads<splitscreen::LocalPlayerCount>()
      .in_set(update_film_uniform, vision::VisionOrder::UpdateFilmUniform);
  // The sun flare follows the frame's look: its nodes and materials are
  // made on its first frame, then placed and faded where the first view
  // sees the sun (a showcase's rain hides it).
  app.add_systems(eng::Update, update_sun_flare)
      .in_set(state::Step::Players)
      .in_set(VisionSet::Frame)
      .after(update_film_uniform)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, eng::Window, eng::UiDefaultTarget, eng::Camera,
             eng::GlobalTransform, eng::PerspectiveProjection, eng::physics::SpatialQuery, vision::MapLook,
             splitscreen::LocalPlayerCount, state::PerMapValues, atmos::climate::GenericClimateRow>()
      .writes<eng::RenderAssets, eng::Node, vision::SunMaterials, vision::SunPart>()
          .inserts<eng::BackgroundColor, eng::ComputedNode, eng::DespawnOnExit<state::GameState>, eng::GlobalZIndex, eng::InheritedVisibility, eng::Name, eng::UiMaterialNode, eng::UiTransform, eng::Visibility, eng::ZIndex>();
}

}  // namespace vision
