/*
 * Draws a small icon in code and gives it to the primary window once. The system runs in the
 * frame's draw step and looks for the window until one exists, then a flag of its own turns it
 * off.
 */
#include "game/window_icon/window_icon.hpp"

#include <cmath>

#include "engine/core/world.hpp"
#include "engine/window/window.hpp"
#include "game/state/phase.hpp"

namespace window_icon {

const std::vector<std::uint8_t>& icon_pixels() {
  // A dark disc with a light ring and a cross-hair, on a transparent field.
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> px(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Measured from the pixel's centre, so the picture is symmetric about the point (32, 32)
        // between the middle pixels.
        const float dx = x + 0.5f - 32.0f, dy = y + 0.5f - 32.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        std::uint8_t* p = &px[(y * 64 + x) * 4];
        // Skipped pixels keep their zero fill and so stay transparent.
        if (r > 31.0f) continue;
        const bool ring = r > 26.0f && r < 29.0f;
        const bool cross = (std::abs(dx) < 1.5f || std::abs(dy) < 1.5f) && r < 22.0f && r > 6.0f;
        const std::uint8_t v = (ring || cross) ? 230 : 40;
        p[0] = v;
        // The tint warms the light parts, 230 giving (230, 217, 181), and cools the dark, 40
        // giving (40, 46, 48).
        p[1] = static_cast<std::uint8_t>(v * 0.9f + 10);
        p[2] = static_cast<std::uint8_t>(v * 0.7f + 20);
        p[3] = 255;
      }
    return px;
  }();
  return pixels;
}

namespace {
void set_window_icon(eng::World& world) {
  bool& done = world.local<bool>();
  if (done) return;
  for (auto [e, window] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    (void)window;
    world.commands().insert(e, eng::WindowIcon{64, 64, icon_pixels()});
    // Set only when a window was found, so a frame without one tries again.
    done = true;
    break;
  }
}
}  // namespace

void WindowIconPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, set_window_icon)
      .in_set(state::Step::Draw)
      .reads<eng::Window>()
      .writes<eng::WindowIcon>();
}

}  // namespace window_icon
