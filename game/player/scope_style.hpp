#pragma once
// The scope style of the running match (`cg_scopestyle` "lens" and "3d"),
// as the scope overlay decides it each frame, and the laptop screen's being
// up: what the aiming view, the look, the pad's aim assist, the 3D scope and
// the scope's own camera read of the UI and the kill streaks above them.
#include "engine/core/world.hpp"

namespace player {

// Resource: the scope style in use, both off by default (and without the
// resource). Written by the scope overlay (ui/scope/) alone.
struct ScopeStyleOn {
  bool lens = false;
  bool three_d = false;
  friend bool operator==(const ScopeStyleOn&, const ScopeStyleOn&) = default;
};
inline bool scope_lens_on(const eng::World& world) {
  const auto* s = world.try_resource<ScopeStyleOn>();
  return s && s->lens;
}
inline bool scope_3d_on(const eng::World& world) {
  const auto* s = world.try_resource<ScopeStyleOn>();
  return s && s->three_d;
}
// Inserts the resource when missing; marks it changed only when it differs.
inline void set_scope_style(eng::World& world, ScopeStyleOn style) {
  if (const auto* now = world.try_resource<ScopeStyleOn>(); now && *now == style) return;
  world.insert_resource(style);
}

}  // namespace player

namespace player::laptop_screen {

// Resource: the laptop screen is on: the first local player holds the
// airstrike laptop with a selection open and the screen can show the map.
// Written by the laptop screen (ui/laptop_screen/); the laptop cursor and
// click, the flat map's click, the HUD and the kill streaks read it, and the
// look and the pad's aim assist leave the mouse and stick to the laptop
// cursor while it is on.
struct LaptopScreenOn {
  bool on = false;
};
inline bool laptop_screen_on(const eng::World& world) {
  const auto* on = world.try_resource<LaptopScreenOn>();
  return on && on->on;
}
inline void set_laptop_screen_on(eng::World& world, bool on) { world.init_resource<LaptopScreenOn>().on = on; }

}  // namespace player::laptop_screen
