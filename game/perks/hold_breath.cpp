/*
 * Moves the view by the difference between this frame's sway offset and the stored one, so the
 * player's own turning is kept and the sway does not pile up. Holding, resting or plain breathing
 * picks the target that `sway_scale` eases towards, and that scale sizes both sine waves. The
 * caller must pass the same Breath for a pawn on each run.
 */
#include "game/perks/hold_breath.hpp"

#include <cmath>

namespace perks {

std::vector<std::string_view> breath_step(Breath& b, const BreathFrame& f, movement::ViewAngles& view) {
  std::vector<std::string_view> sounds;
  const weapons::WeaponStats* w = f.weapon;
  if (!w || !w->overlay || f.dead || !(f.ads > 0.0f)) {
    // The old offset must come out of the view before the reset clears it, or the aim would stay
    // shifted.
    view.yaw -= b.offset[0];
    view.pitch -= b.offset[1];
    b = Breath{};
    b.sway_scale = 1.0f;
    return sounds;
  }
  const float longest = f.long_breath ? 9.5f : 4.5f;
  float target = 0.0f, rate = 0.0f;
  if (f.hold_down && f.now >= b.rest_until && b.held < longest) {
    if (!b.holding) sounds.push_back("breathing_hold");
    b.holding = true;
    b.held += f.dt;
    target = 0.0f;
    rate = 4.0f;
  } else {
    if (b.holding) {
      b.holding = false;
      if (b.held >= longest) {
        b.rest_until = f.now + 1.0f;
        sounds.push_back("breathing_gasp");
      } else {
        sounds.push_back("breathing_better");
      }
      b.held = 0.0f;
    }
    target = f.now < b.rest_until ? 4.5f : 1.0f;
    rate = 6.0f;
  }
  // The exponential keeps the easing speed independent of the frame rate: at rate 4 and a dt of
  // 0.01 s it closes about 3.9% of the gap.
  b.sway_scale += (1.0f - std::exp(-rate * f.dt)) * (target - b.sway_scale);
  const float stance = f.stance == 1 ? w->idle_crouch_factor : f.stance == 2 ? w->idle_prone_factor : 1.0f;
  b.phase += f.dt * w->ads_idle_speed * 1000.0f;
  const float amplitude =
      b.sway_scale * stance * w->ads_idle_amount * 0.01f * f.ads * 3.14159265358979f / 180.0f;
  const std::array<float, 2> next{amplitude * std::sin(0.0007f * b.phase), amplitude * std::sin(0.001f * b.phase)};
  view.yaw += next[0] - b.offset[0];
  view.pitch += next[1] - b.offset[1];
  b.offset = next;
  return sounds;
}

}  // namespace perks
