/*
 * Draws the sun's flare, glare and blind as three UI nodes over the frame. The pure functions turn
 * the view angle and the map's record into fades, strength and size; update_sun_flare feeds them
 * from the camera, a ray towards the sun and the clock, then writes the results to the nodes. The
 * fades carry over from frame to frame, while the material ids and their last values live in
 * SunMaterials. The nodes go when the match is left, but the materials stay and are reused by the
 * next one.
 */
#include "game/vision/sun_flare.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/climate.hpp"
#include "game/collision/layers.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/game_state.hpp"

namespace vision {

std::string_view sun_shader_source() {
  return R"glsl(#version 460
// The sun flare's sprite and the glare: the flare image tinted by the part's
// strength, added to the frame (blended one, one).
#include "embedded://eng/render/overlay_io.glsl"
layout(set = 1, binding = 0) uniform SunMaterial { vec4 color; } sun;
layout(set = 1, binding = 1) uniform sampler2D flare_texture;
layout(location = 0) out vec4 o_color;
void main() {
  o_color = vec4(texture(flare_texture, v_uv).rgb * sun.color.rgb * sun.color.a, 1.0);
}
)glsl";
}

// With a = 0.9 and b = 1.0, d = 0.95 gives 0.5. Equal or reversed bounds give 0, which also keeps
// the division away from zero.
float flare_ramp(float d, float a, float b) {
  if (!(b > a)) return 0.0f;
  const float r = (d - a) / (b - a);
  return r > 0.0f ? std::min(r, 1.0f) : 0.0f;  // a NaN ramp counts as 0
}

namespace {

// Amount per second for a fade from 0 to 1. The floor of 1 ms turns a zero duration into 1000 per
// second, so such a fade ends within a normal frame instead of dividing by zero.
float rate(float seconds) { return 1.0f / std::max(seconds, 0.001f); }
float ms(std::int32_t v) { return static_cast<float>(v) / 1000.0f; }

// The min and max stop the step at the target, so a long frame cannot overshoot and make the
// amount swing back and forth.
float move_toward(float current, float target, float rise, float fall, float dt) {
  if (current < target) return std::min(current + rise * dt, target);
  if (current > target) return std::max(current - fall * dt, target);
  return current;
}

}  // namespace

// Blind and glare run up to their own maximum, not to 1, so their durations are divided by that
// maximum to make the full way take the record's time. With 500 ms and a maximum of 0.5 the rate
// is 1 per second, and 0.5 is reached after 0.5 s. The floors on the maxima guard that division.
SunFade step_sun_fade(const SunFade& fade, const SunFlare& f, bool visible, float d, float dt) {
  const float darken = std::max(f.blind_max_darken, 0.001f);
  const float lighten = std::max(f.glare_max_lighten, 0.001f);
  SunFade next;
  next.flare = move_toward(fade.flare, visible ? 1.0f : 0.0f, rate(ms(f.flare_fade_in_ms)),
                           rate(ms(f.flare_fade_out_ms)), dt);
  next.blind = move_toward(fade.blind, visible ? flare_ramp(d, f.blind_min_dot, f.blind_max_dot) * f.blind_max_darken : 0.0f,
                           rate(ms(f.blind_fade_in_ms) / darken), rate(ms(f.blind_fade_out_ms) / darken), dt);
  next.glare = move_toward(fade.glare, visible ? flare_ramp(d, f.glare_min_dot, f.glare_max_dot) * f.glare_max_lighten : 0.0f,
                           rate(ms(f.glare_fade_in_ms) / lighten), rate(ms(f.glare_fade_out_ms) / lighten), dt);
  return next;
}

// The fade and the view angle multiply into the strength, but the size follows the angle alone.
// With sizes 100 to 300, a ramp of 0.5 and a height of 960, the sprite is 200 * 960 / 480 = 400
// pixels.
FlareSprite flare_sprite(const SunFlare& f, float flare_amount, float d, float height) {
  const float t = flare_ramp(d, f.flare_min_dot, f.flare_max_dot);
  return {flare_amount * f.flare_max_alpha * t,
          (f.flare_min_size + t * (f.flare_max_size - f.flare_min_size)) * height / 480.0f};
}

bool sun_in_view(float d, glm::vec3 direction, bool showcase_rain, bool blocked) {
  const float len = glm::length(direction);
  // A unit direction has length 1; a zero vector, or one with a part that is infinite or not a
  // number, fails here and counts as no sun.
  const bool valid = std::isfinite(len) && len > 0.5f;
  return d > 0.0f && !showcase_rain && valid && !blocked;
}

namespace {

constexpr float kSunRayLength = 832.3072f;  // 32768 inches
constexpr int kFlareZ = 900;

// The 16 raw bytes match the single vec4 in the shader's SunMaterial block; a change to one needs
// the same change in the other.
std::vector<std::uint8_t> color_bytes(glm::vec4 c) {
  std::vector<std::uint8_t> b(sizeof c);
  std::memcpy(b.data(), &c, sizeof c);
  return b;
}

eng::UiMaterial ui_material(const SunMaterial& m) {
  eng::UiMaterial ui;
  ui.fragment_shader = std::string(kSunShaderPath);
  ui.uniform_data = color_bytes(m.color);
  ui.texture = m.flare_texture;
  ui.additive = true;
  return ui;
}

// Glare and blind keep this rectangle; the flare's node merely starts with it and is resized once
// the sun has a screen point.
eng::Node full_screen() {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  n.left = eng::Val::px(0);
  n.top = eng::Val::px(0);
  n.width = eng::Val::percent(100);
  n.height = eng::Val::percent(100);
  return n;
}

}  // namespace

eng::Image flare_fallback_image(std::uint32_t size) {
  // At least two pixels a side, so the half size used as divisor below is never zero.
  size = std::max<std::uint32_t>(size, 2);
  eng::Image img = eng::Image::solid(size, size, {0, 0, 0, 255});
  const float half = static_cast<float>(size) * 0.5f;
  for (std::uint32_t y = 0; y < size; ++y)
    for (std::uint32_t x = 0; x < size; ++x) {
      // Measured from the pixel's centre, which keeps the disc symmetric: -1 and 1 are the image's
      // edges.
      const float dx = (static_cast<float>(x) + 0.5f - half) / half;
      const float dy = (static_cast<float>(y) + 0.5f - half) / half;
      // Full white in the inner third, then a smooth fall to nothing at the rim.
      const float t = std::clamp((0.95f - std::sqrt(dx * dx + dy * dy)) / 0.65f, 0.0f, 1.0f);
      // Smoothstep softens both ends of the fall: t = 0.5 gives 128. Alpha stays at the 255 of the
      // solid image.
      const auto v = static_cast<std::uint8_t>(std::lround(255.0f * t * t * (3.0f - 2.0f * t)));
      std::uint8_t* px = img.data.data() + (static_cast<std::size_t>(y) * size + x) * 4;
      px[0] = px[1] = px[2] = v;
    }
  return img;
}

namespace {

// The flare image as a render image: the map's own, else a soft disc.
eng::ImageId flare_image(eng::World& world, eng::RenderAssets& assets, const SunFlare& sun) {
  // A record may name an image that the asset store does not hold; that case falls through to the
  // disc too.
  if (sun.image)
    if (const auto* images = world.try_resource<eng::Assets<eng::Image>>())
      if (const eng::Image* img = images->get(*sun.image)) return assets.add_image(*img);
  return assets.add_image(flare_fallback_image());
}

void spawn_sun_nodes(eng::World& world, const SunFlare& sun) {
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  // Nothing is spawned without render assets, and since no part exists then, the next update tries
  // again.
  if (assets == nullptr) return;
  SunMaterials mats;
  mats.flare_values = {glm::vec4(0), flare_image(world, *assets, sun)};
  if (auto* old = world.try_resource<SunMaterials>()) {
    // A later match reuses the materials; material A takes this map's image.
    mats.flare = old->flare;
    // The glare keeps its one-pixel white texture from the first match; its colour starts from
    // zero again.
    mats.glare = old->glare;
    mats.glare_values = {glm::vec4(0), old->glare_values.flare_texture};
    eng::set_ui_material(*assets, mats.flare, ui_material(mats.flare_values));
    eng::set_ui_material(*assets, mats.glare, ui_material(mats.glare_values));
  } else {
    mats.glare_values = {glm::vec4(0), assets->add_image(eng::Image::solid(1, 1, {255, 255, 255, 255}))};
    mats.flare = eng::add_ui_material(*assets, ui_material(mats.flare_values));
    mats.glare = eng::add_ui_material(*assets, ui_material(mats.glare_values));
  }
  // Leaving the match removes the nodes, which is what makes the next match's first update spawn
  // them anew with its own map's image.
  const auto exit = eng::DespawnOnExit{GameState::InGame};
  world.spawn(eng::Name{"sun flare"}, SunPart{SunPart::Flare}, full_screen(), eng::UiMaterialNode{mats.flare},
              eng::GlobalZIndex{kFlareZ}, eng::Visibility::Hidden, exit);
  world.spawn(eng::Name{"sun glare"}, SunPart{SunPart::Glare}, full_screen(), eng::UiMaterialNode{mats.glare},
              eng::GlobalZIndex{kFlareZ}, eng::Visibility::Hidden, exit);
  world.spawn(eng::Name{"sun blind"}, SunPart{SunPart::Blind}, full_screen(), eng::BackgroundColor{glm::vec4(0)},
              eng::GlobalZIndex{kFlareZ}, eng::Visibility::Hidden, exit);
  world.insert_resource(std::move(mats));
}

struct Screen {
  glm::uvec2 target{0, 0};  // physical pixels
  float scale = 1;
};
// The primary window wins, then the default UI target if it has a size. A scale of zero or less
// becomes 1 because callers divide by it.
std::optional<Screen> screen(eng::World& world) {
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{}))
    return Screen{w.size, w.scale_factor > 0 ? w.scale_factor : 1.0f};
  if (const auto* t = world.try_resource<eng::UiDefaultTarget>(); t && t->size.x > 0 && t->size.y > 0)
    return Screen{t->size, 1.0f};
  return std::nullopt;
}

void set_material_color(eng::World& world, bool flare, glm::vec4 color) {
  auto* mats = world.try_resource_mut<SunMaterials>();
  auto* assets = world.try_resource_mut<eng::RenderAssets>();
  if (mats == nullptr || assets == nullptr) return;
  SunMaterial& m = flare ? mats->flare_values : mats->glare_values;
  // The last colour is kept beside the material so that an unchanged one costs no material update.
  if (m.color == color) return;
  m.color = color;
  eng::set_ui_material(*assets, flare ? mats->flare : mats->glare, ui_material(m));
}

}  // namespace

// The order matters: visibility drives the fades, the fades drive the sprite, and the nodes are
// written last. A map without a sun or a game with several local players stops at the first check.
void update_sun_flare(eng::World& world) {
  const auto& look = world.resource<MapLook>();
  if (!look.sun || splitscreen::local_player_count(world) > 1) return;
  const SunFlare sun = *look.sun;
  if (world.query<>(eng::With<SunPart>{}).empty()) spawn_sun_nodes(world, sun);

  std::optional<eng::Entity> camera;
  std::size_t cameras = 0;
  for (auto [e] : world.query<>(eng::With<splitscreen::SlotCamera, eng::Camera>{})) camera = e, ++cameras;
  // The flare belongs to one view; with no slot camera or several, the frame ends before the fades
  // move.
  if (cameras != 1) return;
  const auto* cam = world.get<eng::Camera>(*camera);
  const auto* tf = world.get<eng::GlobalTransform>(*camera);
  const auto* proj = world.get<eng::PerspectiveProjection>(*camera);
  if (cam == nullptr || tf == nullptr) return;
  const glm::vec3 eye = tf->translation();
  const glm::vec3 forward = tf->forward();
  // Cosine of the angle between the view and the sun for unit vectors: 1 looking straight at it,
  // 0.5 at 60 degrees, negative behind.
  const float d = glm::dot(forward, sun.direction);

  const bool showcase_rain = atmos::climate::climate_showcase_preset(world) != nullptr && atmos::climate::raining(world);
  bool blocked = false;
  // The ray is cast just when its answer can matter; in the other cases sun_in_view says no
  // whatever blocked holds.
  if (d > 0.0f && !showcase_rain)
    blocked = world.resource<eng::physics::SpatialQuery>()
                  .cast_ray({eye, sun.direction, kSunRayLength, true},
                            eng::physics::QueryFilter::layers(collision::kMaskWorld))
                  .has_value();
  const bool visible = sun_in_view(d, sun.direction, showcase_rain, blocked);

  auto& fade = world.local<SunFade>();
  const float dt = world.resource<eng::Time>().delta_secs();
  fade = step_sun_fade(fade, sun, visible, d, dt);

  const std::optional<Screen> scr = screen(world);
  // Logical height: 2160 physical pixels at scale 2 give 1080. Without a screen, 480 leaves the
  // record's sizes unscaled.
  const float height = scr ? static_cast<float>(scr->target.y) / scr->scale : 480.0f;
  const FlareSprite sprite = flare_sprite(sun, fade.flare, d, height);
  std::optional<glm::vec2> point;
  // The sun is a direction, so a point far along it stands in for its position. The result is
  // divided by the scale because node positions are logical pixels.
  if (d > 0.0f && scr && proj)
    if (auto p = eng::world_to_viewport(*cam, *tf, *proj, scr->target, eye + 1000.0f * sun.direction))
      point = *p / scr->scale;

  auto show = [&](eng::Entity e, bool on) {
    const eng::Visibility want = on ? eng::Visibility::Inherited : eng::Visibility::Hidden;
    // Written on a change alone, not each frame.
    if (const auto* v = world.get<eng::Visibility>(e); !v || *v != want) world.insert(e, want);
  };
  // The parts are listed first so that the inserts below do not happen while the query is being
  // walked.
  std::vector<std::pair<eng::Entity, SunPart::Part>> nodes;
  for (auto [e, part] : world.query<const SunPart>()) nodes.emplace_back(e, part.part);
  for (const auto& [e, part] : nodes) {
    switch (part) {
      case SunPart::Flare: {
        if (!point) {
          show(e, false);
          break;
        }
        if (auto* node = world.get_mut<eng::Node>(e)) {
          // Half the size is taken off to centre the sprite: a point at x = 400 and a size of 100
          // give left = 350.
          node->left = eng::Val::px(point->x - sprite.size / 2);
          node->top = eng::Val::px(point->y - sprite.size / 2);
          node->width = eng::Val::px(sprite.size);
          node->height = eng::Val::px(sprite.size);
        }
        const bool on = sprite.strength > 0.001f;
        if (on) set_material_color(world, true, {1, 1, 1, sprite.strength});
        show(e, on);
        break;
      }
      case SunPart::Glare: {
        const bool on = fade.glare > 0.001f;
        if (on) set_material_color(world, false, {1, 1, 1, fade.glare});
        show(e, on);
        break;
      }
      case SunPart::Blind: {
        // Added light cannot darken, so the blind is a plain black background whose alpha is the
        // fade, not a material.
        const eng::BackgroundColor want{{0, 0, 0, fade.blind}};
        if (const auto* bg = world.get<eng::BackgroundColor>(e); !bg || !(*bg == want)) world.insert(e, want);
        show(e, fade.blind > 0.001f);
        break;
      }
    }
  }
}

// Must register under the same path that ui_material puts into each material.
void add_sun_flare_shader(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>())
    assets->add_shader(std::string(kSunShaderPath), std::string(sun_shader_source()));
}

}  // namespace vision
