#include "game/cover/cover.hpp"

#include <atomic>

#include <fmt/format.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "game/combat/match_rules.hpp"
#include "game/tune/store.hpp"

namespace cover {
namespace {

std::atomic<bool> g_available{false};
std::atomic<bool> g_engaged{false};
std::atomic<bool> g_blocked{false};
std::atomic<bool> g_guest{false};

constexpr std::uint8_t kThirdPersonMode = 6;

// A float in its debug form: whole values keep a ".0".
std::string debug_float(float v) {
  std::string t = base::format_plain(v);
  if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
  return t;
}
std::string vec_text(glm::vec3 v) {
  return fmt::format("Vec3({}, {}, {})", debug_float(v.x), debug_float(v.y), debug_float(v.z));
}

}  // namespace

std::string cover_point_text(const CoverPoint& p) {
  return fmt::format("CoverPoint {{ pos: {}, normal: {}, high: {} }}", vec_text(p.pos), vec_text(p.normal), p.high);
}

bool cover_hint_available() { return g_available.load(std::memory_order_relaxed); }
bool cover_hint_engaged() { return g_engaged.load(std::memory_order_relaxed); }
bool cover_shot_blocked() { return g_blocked.load(std::memory_order_relaxed); }
void set_cover_hint_available(bool v) { g_available.store(v, std::memory_order_relaxed); }
void set_cover_hint_engaged(bool v) { g_engaged.store(v, std::memory_order_relaxed); }
void set_cover_shot_blocked(bool v) { g_blocked.store(v, std::memory_order_relaxed); }

bool cover_guest() { return g_guest.load(std::memory_order_relaxed); }
void set_cover_guest(bool guest) { g_guest.store(guest, std::memory_order_relaxed); }

bool cover_enabled() {
  static const bool forced = base::env_present("TARNWICK_COVER");
  return forced || combat::match_mode() == kThirdPersonMode;
}

bool cover_autokey_due(double now, std::optional<double>& last) {
  if (!base::env_present("TARNWICK_COVER_AUTOKEY") || !cover_enabled() || !cover_hint_available() ||
      cover_hint_engaged())
    return false;
  if (last && now - *last < 3.0) return false;
  last = now;
  return true;
}

Tunables default_tunables() { return {16, 120, 85, 20, 70, 60, 40, 26, 8, 64, 18, 5, 34, 0.82f}; }

Tunables tunables() {
  const Tunables d = default_tunables();
  using tune::tune_get;
  return {tune_get("cover.stand_off", d.stand_off),         tune_get("cover.slide_high", d.slide_high),
          tune_get("cover.slide_low", d.slide_low),         tune_get("cover.edge_margin", d.edge_margin),
          tune_get("cover.prone_room", d.prone_room),       tune_get("cover.pitch_up_deg", d.pitch_up_deg),
          tune_get("cover.pitch_down_deg", d.pitch_down_deg), tune_get("cover.cam_right", d.cam_right),
          tune_get("cover.cam_up", d.cam_up),               tune_get("cover.cam_back", d.cam_back),
          tune_get("cover.ads_cam_right", d.ads_cam_right), tune_get("cover.ads_cam_up", d.ads_cam_up),
          tune_get("cover.ads_cam_back", d.ads_cam_back),   tune_get("cover.ads_fov", d.ads_fov)};
}

}  // namespace cover
