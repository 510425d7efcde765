#pragma once
// Gameplay messages turned into sound requests: gunfire with last-shot,
// rechamber and shell sounds, bullet impacts by surface and bullet class,
// whizzing bullets, the hit alert, and landings.
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace audio::events {

// 1 "bullet_small", 2 "bullet_large", 3 "bullet_ap", 4 "bulletspray_small", else "bullet_large".
std::string_view bullet_class(int impact_type);
// The surface a short ray through `point` along from→point meets ("default"
// when nothing or an unnamed surface is hit).
std::string impact_surface(const eng::World& world, glm::vec3 from, glm::vec3 point);
std::string footstep_surface(const eng::World& world, glm::vec3 foot);
// The word of a landing ("step_walk", "step_run", "land"), none for 4 inches or less.
std::optional<std::string> landing_word(float inches, bool quieter);

void shot_sounds(eng::World& world);
void hit_alert_sound(eng::World& world);
void landing_sounds(eng::World& world);
void reload_sounds(eng::World& world);
void bullet_impact_sounds(eng::World& world);
// The word of a bullet impact by its kind (the surface probe for kind 2).
std::string impact_word(const eng::World& world, glm::vec3 from, glm::vec3 point, int kind);

// The "cg_hitmarker_sound" setting, kept where the audio reads it.
void set_hitmarker_sound(bool on);
bool hitmarker_sound();

}  // namespace audio::events
