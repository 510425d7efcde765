#pragma once
// The sun's lens flare of the map's sun-flare record: a sprite on the sun's
// screen point, a glare that lightens the whole screen near the sun and a
// blind that darkens it, drawn as UI nodes over the frame and faded in and
// out over the record's times.
#include <cstdint>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/vision/look.hpp"

namespace vision {

inline constexpr std::string_view kSunShaderPath = "embedded://tarnwick/sun.frag";
std::string_view sun_shader_source();

// Which flare node an entity is.
struct SunPart {
  enum Part : std::uint8_t { Flare = 0, Glare = 1, Blind = 2 };
  Part part = Flare;
  friend bool operator==(const SunPart&, const SunPart&) = default;
};

// The UI material of the flare and the glare: the texture's rgb times
// `color`.rgb times `color`.a, added to the frame.
struct SunMaterial {
  glm::vec4 color{0};
  eng::ImageId flare_texture;
};
// Resource: the two materials (A the flare, B the glare) once spawned.
struct SunMaterials {
  eng::MaterialId flare, glare;
  SunMaterial flare_values, glare_values;
};

// How far each part has faded in.
struct SunFade {
  float flare = 0, blind = 0, glare = 0;
  friend bool operator==(const SunFade&, const SunFade&) = default;
};

// clamp((d - a) / (b - a), 0, 1) when b > a, else 0.
float flare_ramp(float d, float a, float b);
// One frame of the fades: each amount moves towards its target (zero when the
// sun is hidden) at its rise or fall rate and stops there.
SunFade step_sun_fade(const SunFade& fade, const SunFlare& flare, bool visible, float d, float dt);

// The sprite's strength and size (pixels) for a window `height` logical
// pixels high, the record's sizes being for 480.
struct FlareSprite {
  float strength = 0;
  float size = 0;
};
FlareSprite flare_sprite(const SunFlare& flare, float flare_amount, float d, float height);

// Whether the sun counts as in view: in front (d > 0), a valid direction, not
// hidden by a showcase map's rain, and nothing solid along `direction`.
bool sun_in_view(float d, glm::vec3 direction, bool showcase_rain, bool blocked);

// The sprite's image when the map has none: a white disc that fades to black
// towards its rim, so the sprite (added to the frame) never shows its square.
eng::Image flare_fallback_image(std::uint32_t size = 64);

// Every frame: spawns the three nodes once and places, fades and tints them.
void update_sun_flare(eng::World& world);
// Registers the flare's shader (the system runs in the film's group).
void add_sun_flare_shader(eng::App& app);

}  // namespace vision
