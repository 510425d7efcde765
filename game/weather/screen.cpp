/*
 * Puts rain drops on the lens of the view-model camera. In a frame the system finds that camera,
 * turns its upward look, the rain and the open sky into a rate, and adds rate times dt to a
 * fractional count. Whole units of the count become drop entities under the camera, and then the
 * drops are aged, slid and placed or removed. The mesh, the four materials, the count and the
 * random state live in DropState between frames. Spawning and sliding draw from the same random
 * state, so changing the number of draws in one shifts the results of the other.
 */
#include "game/weather/screen.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/player/main_camera.hpp"
#include "game/weather/occlusion.hpp"
#include "game/weather/storm.hpp"

namespace weather::screen {

namespace {

// Unsigned arithmetic wraps at 2^32, which is the modulus the generator needs.
std::uint32_t affine(std::uint32_t a, std::uint32_t s, std::uint32_t c) { return a * s + c; }

// Smoothstep for f already in 0..1; callers clamp first, since outside that range the curve turns
// back.
float sstep(float f) { return (3.0f - 2.0f * f) * f * f; }
float fract(float x) { return x - std::floor(x); }
float hash(float x, float y, float seed) { return fract(std::sin(127.1f * x + 311.7f * y + seed) * 43758.547f); }
float noise(float px, float py, float seed) {
  // Value noise: hashes at the four corners of the lattice cell, blended with smoothed weights so
  // there is no crease at cell borders.
  const float ix = std::floor(px), iy = std::floor(py);
  const float fx = sstep(px - ix), fy = sstep(py - iy);
  const float a = hash(ix, iy, seed), b = hash(ix + 1, iy, seed);
  const float c = hash(ix, iy + 1, seed), d = hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// What the system keeps between frames: the drop assets, the count and the dice.
struct DropState {
  std::optional<eng::Handle<eng::Mesh>> mesh;
  std::vector<eng::Handle<eng::StandardMaterial>> materials;
  // Keeps the part of a drop left over between frames; at 9 drops a second and 0.1 s a frame gains
  // 0.9.
  float count = 0;
  // Starts at 0, so the same run of frames gives the same drops.
  std::uint32_t rng = 0;
};

// Tile t of the texture as an image of its own (each material shows one tile).
eng::Image tile_image(const std::vector<std::uint8_t>& texture, int t) {
  eng::Image img;
  img.format = eng::ImageFormat::Rgba8Srgb;
  img.width = 64;
  img.height = 64;
  img.data.resize(64 * 64 * 4);
  // Rows are 256 texels apart in the source and 64 in the tile. Row 1 of tile 2 starts at texel
  // 256 + 128 = 384, byte 1536.
  for (int r = 0; r < 64; ++r)
    std::copy_n(&texture[(std::size_t(r) * 256 + std::size_t(t) * 64) * 4], 64 * 4, &img.data[std::size_t(r) * 64 * 4]);
  // Clamping on a separate image keeps filtering at the edge from picking up the neighbouring
  // drop.
  img.sampler = eng::ImageSampler::linear_clamp();
  return img;
}

}  // namespace

std::uint32_t lcg(std::uint32_t s) { return 1664525u * s + 1013904223u; }
// Uses the top 24 bits, which a float holds exactly, so the result stays below 1. The low bits of
// such a generator repeat after short periods.
float uniform(std::uint32_t v) { return float(v >> 8) * (1.0f / 16777216.0f); }

Drop spawn_drop(std::uint32_t& s, int& material) {
  Drop d;
  // The constant pairs are 1 to 7 steps of lcg folded into one multiply and add, all taken from
  // the same s. A drop thus uses eight steps in sequence: x, y, three for size, life, timer,
  // material.
  d.x = 2.0f * uniform(affine(1664525u, s, 1013904223u)) - 1.0f;
  d.y = 2.0f * uniform(affine(389569705u, s, 1196435762u)) - 1.0f;
  // The product of three uniform numbers averages 1/8, so large drops are rare; the size runs from
  // 0.008 to just under 0.038.
  d.size = 0.008f + 0.03f * uniform(affine(2940799637u, s, 3519870697u)) * uniform(affine(158984081u, s, 2868466484u)) *
                        uniform(affine(2862450781u, s, 1649599747u));
  d.life = 0.6f + 1.4f * uniform(affine(3211393721u, s, 2670642822u));
  const std::uint32_t s1 = affine(1851289957u, s, 1476291629u);
  d.timer = 0.4f + uniform(s1);
  const std::uint32_t s2 = lcg(s1);
  material = std::min(int(std::floor(4.0f * uniform(s2))), 3);
  s = s2;
  return d;
}

float drop_rate(glm::vec3 back, float rain, bool open) {
  if (!open) return 0.0f;
  const float len = glm::length(back);
  // Written as a negation so that a NaN length also gives no drops.
  if (!(len > 0)) return 0.0f;
  const float zy = back.y / len;
  // Starts at about 6 degrees above level, where zy = -0.1. At zy = -0.55 the factor is 0.5, or
  // 4.5 drops a second in rain 1.
  return std::clamp((-0.1f - zy) / 0.9f, 0.0f, 1.0f) * 9.0f * rain;
}

std::size_t drops_to_spawn(float& count, std::size_t existing) {
  std::size_t n = 0;
  while (existing + n < kMaxDrops && count >= 1.0f) {
    count -= 1.0f;
    ++n;
  }
  // Without this the surplus would pile up while the screen is full and burst out as soon as drops
  // expire. With count 10.75 and 45 existing, 3 spawn and 7.75 is cut to 0.75.
  if (count >= 1.0f) count -= std::floor(count);
  return n;
}

bool step_drop(Drop& d, float dt, std::uint32_t& s) {
  d.age += dt;
  if (d.age >= d.life) return false;
  // Drops up to this size stay where they are. Larger ones switch between resting and sliding each
  // time the timer runs out, for 0.2 to 1 s at a time.
  if (d.size > 0.02f) {
    d.timer -= dt;
    if (d.timer <= 0) {
      if (d.speed > 0) {
        d.speed = 0;
      } else {
        s = lcg(s);
        d.speed = 0.08f + 0.25f * uniform(s);
      }
      s = lcg(s);
      d.timer = 0.2f + 0.8f * uniform(s);
    }
    d.y -= 2.0f * d.speed * dt;
  }
  return true;
}

eng::Transform drop_transform(const Drop& d, float fov_y, float aspect) {
  // Half the height of the view at 5 cm from the camera, so x and y of -1..1 span the whole view.
  const float h = 0.05f * std::tan(fov_y / 2.0f);
  // The drop fades by shrinking, not by alpha. With a life of 2 s it starts at 1.4 s, is at half
  // size at 1.7 s and stops at 5 %, so the scale never reaches 0.
  const float fade = std::max(1.0f - std::clamp((d.age - 0.7f * d.life) / (0.3f * d.life), 0.0f, 1.0f), 0.05f);
  // The quad is 1 wide and size is a radius, hence the 2. The aspect is left out here, or drops
  // would be stretched on a wide view.
  const float k = fade * 2.0f * d.size * h;
  eng::Transform tf = eng::Transform::from_xyz(d.x * h * aspect, d.y * h, -0.05f);
  tf.scale = {k, 1.15f * k, 1.0f};
  return tf;
}

std::vector<std::uint8_t> drop_texture() {
  std::vector<std::uint8_t> out(256 * 64 * 4);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 256; ++c) {
      const float t = float(c / 64);
      const float u = (float(c % 64) + 0.5f) / 32.0f - 1.0f;
      const float v = (float(r) + 0.5f) / 32.0f - 1.0f;
      // Centres the body at v = 0.35, leaving the rows before it for the trail, and squashes it
      // vertically.
      const float k = 1.4f * (v - 0.35f);
      // Negative inside the body; the noise moves the outline by up to 0.175, with a different
      // seed per tile.
      const float d = 1.6f * std::sqrt(u * u + k * k) + 0.35f * (noise(3 * u, 3 * v, 74.7f * t) - 0.5f) - 0.75f;
      const float body = 1.0f - sstep(std::clamp(4.0f * d, 0.0f, 1.0f));
      const float hl = 1.0f - sstep(std::min(4.0f * std::sqrt((u + 0.2f) * (u + 0.2f) + (k + 0.25f) * (k + 0.25f)), 1.0f));
      const float j = std::floor(4.0f * v);
      // Shifted by 7 so the trail's seeds don't coincide with those of the outlines, which use
      // tiles 0 to 3.
      const float seed = 74.7f * (t + 7.0f);
      const float a0 = hash(0, j, seed), a1 = hash(0, j + 1, seed);
      const float m = a0 + (a1 - a0) * sstep(fract(4.0f * v));
      const float w = 0.1f * m + 0.18f;
      // The trail is nothing from v = 0.3 onward and strongest at v = -0.9 and before.
      const float top = sstep(std::clamp((v - 0.3f) / -1.2f, 0.0f, 1.0f));
      const float trail = (1.0f - sstep(std::clamp((std::abs(u) - 0.05f) / (w - 0.05f), 0.0f, 1.0f))) * top * 0.35f;
      const float shade = std::clamp(0.6f * u + 0.4f * k, -1.0f, 1.0f);
      // At most 0.12 + 0.18 = 0.3, so a drop stays mostly see-through.
      const float alpha = std::clamp((0.12f + 0.18f * std::abs(shade)) * std::max(body, trail), 0.0f, 1.0f);
      const float grey = std::clamp(0.6f * hl * body + 0.35f - 0.25f * shade, 0.0f, 1.0f);
      std::uint8_t* p = &out[(std::size_t(r) * 256 + std::size_t(c)) * 4];
      p[0] = p[1] = p[2] = std::uint8_t(255.0f * grey);
      p[3] = std::uint8_t(255.0f * alpha);
    }
  return out;
}

void update_screen_drops(eng::World& world) {
  std::optional<eng::Entity> camera;
  glm::mat4 placed(1.0f);
  float fov = 1.0f, aspect = 16.0f / 9.0f;
  for (auto [e, g, proj, cam] : world.query<eng::GlobalTransform, const eng::PerspectiveProjection*, const eng::Camera*>(
           eng::With<player::ViewModelCamera>{})) {
    camera = e;
    placed = g.matrix;
    if (proj) {
      fov = proj->fov_y;
      glm::vec2 size(16, 9);
      // The camera's own viewport counts before the window. With neither, the aspect stays 16:9.
      if (cam && cam->viewport) size = glm::vec2(cam->viewport->size);
      else
        for (auto [w, window] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) size = glm::vec2(window.size);
      if (size.x > 0 && size.y > 0) aspect = size.x / size.y;
    }
    break;
  }
  // Without the camera nothing ages or spawns, and the count is kept.
  if (!camera) return;
  const float dt = world.resource<eng::Time>().delta_secs();
  const Storm& storm = world.resource<Storm>();
  const auto* map = world.try_resource<occlusion::RainMap>();
  const glm::vec3 position(placed[3]);
  DropState& st = world.local<DropState>();
  // No rain map means no drops, as shelter can't be judged.
  const bool open = map && occlusion::open_to_rain(map, position);
  st.count += drop_rate(glm::vec3(placed[2]), storm.rain, open) * dt;

  if (!st.mesh) st.mesh = world.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(1, 1));
  // Built once, on the first frame with a camera; spawn_drop's material number indexes this list,
  // so it needs all four entries.
  if (st.materials.empty()) {
    const std::vector<std::uint8_t> texture = drop_texture();
    for (int i = 0; i < 4; ++i) {
      eng::StandardMaterial m;
      m.base_color = {1, 1, 1, 1};
      m.base_color_texture = world.resource_mut<eng::Assets<eng::Image>>().add(tile_image(texture, i));
      m.alpha_mode = eng::AlphaMode::blend();
      m.unlit = true;
      m.cull_mode = eng::CullMode::None;
      st.materials.push_back(world.resource_mut<eng::Assets<eng::StandardMaterial>>().add(m));
    }
  }

  std::size_t existing = world.query<const Drop>().count();
  auto cmds = world.commands();
  for (std::size_t n = drops_to_spawn(st.count, existing); n > 0; --n) {
    int material = 0;
    const Drop d = spawn_drop(st.rng, material);
    // As a child of the camera the drop needs a transform in camera space only and follows every
    // turn of the view.
    cmds.spawn(eng::Name{"lens drop"}, d, eng::Mesh3d{*st.mesh},
               eng::MeshMaterial3d{st.materials[std::size_t(material)]}, eng::Transform{}, eng::RenderLayers::layer(1),
               eng::NotShadowCaster{}, eng::ChildOf{*camera});
  }
  for (auto [e, d, tf] : world.query<eng::Mut<Drop>, eng::Mut<eng::Transform>>()) {
    if (!step_drop(d, dt, st.rng)) {
      cmds.despawn(e);
      continue;
    }
    tf = drop_transform(d, fov, aspect);
  }
}

}  // namespace weather::screen
