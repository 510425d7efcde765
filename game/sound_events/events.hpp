#pragma once
// Gameplay messages turned into sound requests: gunfire with last-shot,
// rechamber and shell sounds, bullet impacts by surface and bullet class,
// whizzing bullets, the hit alert, grenade pin and throw, footsteps and
// landings, pain and death voices, the local player's breathing, view-model
// animation notes, reloads and the dry-fire click.
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace sound_events {

// 1 "bullet_small", 2 "bullet_large", 3 "bullet_ap", 4 "bulletspray_small", else "bullet_large".
std::string_view bullet_class(int impact_type);
// The surface a short ray through `point` along from→point meets ("default"
// when nothing or an unnamed surface is hit).
std::string impact_surface(const eng::World& world, glm::vec3 from, glm::vec3 point);
std::string footstep_surface(const eng::World& world, glm::vec3 foot);
// The effect a footstep or landing leaves on a surface: a splash on mud or water, none elsewhere.
std::optional<std::string_view> footstep_effect(std::string_view surface);
// The word of a landing ("step_walk", "step_run", "land"), none for 4 inches or less.
std::optional<std::string> landing_word(float inches, bool quieter);

// The alias of a footstep or landing: gait + "_plr_" + surface for the local
// player, gait + "_" + surface for others; "q" in front with the
// quiet-footsteps perk.
std::string step_alias(std::string_view gait, std::string_view surface, bool local, bool quieter);
// Whether a step cycle going from `prev` to `c` crossed 0.25 or 0.75.
bool step_cycle_crossed(float prev, float c);
// The low and calm health of the breathing: 15 and 30 in hardcore, else 50 and 100.
std::pair<float, float> breathing_thresholds(bool hardcore);
// A view-model note name as an alias: a leading "sndnt#" dropped (names
// longer than five characters), then the Ostvald or Sorrel alias form for
// those games' weapons.
std::string note_alias(std::string_view note, std::string_view weapon);

void shot_sounds(eng::World& world);
void offhand_sounds(eng::World& world);
void footstep_sounds(eng::World& world);
void pain_and_death_sounds(eng::World& world);
void breathing_sounds(eng::World& world);
void viewmodel_note_sounds(eng::World& world);
void dry_fire_sound(eng::World& world);
void weapon_switch_sounds(eng::World& world);
void hit_alert_sound(eng::World& world);
void landing_sounds(eng::World& world);
void reload_sounds(eng::World& world);
void bullet_impact_sounds(eng::World& world);
// The word of a bullet impact by its kind (the surface probe for kind 2).
std::string impact_word(const eng::World& world, glm::vec3 from, glm::vec3 point, int kind);

}  // namespace sound_events
namespace loadout {
struct Loadout;
}
namespace sound_events {
// A loadout's switch as the raise and put-away sounds see it: 2 no switch,
// 1 raising, 0 putting away.
std::uint8_t switch_sound_state(const loadout::Loadout& loadout);

// The "cg_hitmarker_sound" setting as the settings were last applied: the
// local player's hits tick while it is on.
bool hitmarker_sound(const eng::World& world);

}  // namespace sound_events

namespace sound_events {
// The sounds that follow the match: the gameplay messages above and the
// match flow's ambience and announcer (audio/events/matchflow.hpp). It goes
// beside AudioPlugin, whose Sfx it fills.
struct SoundEventsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};
}  // namespace sound_events
