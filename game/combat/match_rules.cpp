#include "game/combat/match_rules.hpp"

#include <atomic>

namespace combat {
namespace {
std::atomic<std::uint8_t> g_mode{0};
std::atomic<bool> g_hardcore{false};
std::atomic<std::uint8_t> g_sd_side{0};
std::atomic<bool> g_has_start{false};
std::atomic<float> g_start{0.0f};
std::atomic<bool> g_editor{false};
std::atomic<bool> g_respawn_held[2]{false, false};
}  // namespace

bool respawn_held(std::uint8_t team) { return team < 2 && g_respawn_held[team].load(std::memory_order_relaxed); }
void set_respawn_held(std::uint8_t team, bool held) {
  if (team < 2) g_respawn_held[team].store(held, std::memory_order_relaxed);
}

std::uint8_t match_mode() { return g_mode.load(std::memory_order_relaxed); }
void set_match_mode(std::uint8_t mode) { g_mode.store(mode, std::memory_order_relaxed); }
bool match_hardcore() { return g_hardcore.load(std::memory_order_relaxed); }
void set_match_hardcore(bool hardcore) { g_hardcore.store(hardcore, std::memory_order_relaxed); }
std::uint8_t sd_attacking_side() { return g_sd_side.load(std::memory_order_relaxed); }
void set_sd_attacking_side(std::uint8_t side) { g_sd_side.store(side, std::memory_order_relaxed); }
std::optional<float> match_start_time() {
  if (!g_has_start.load(std::memory_order_acquire)) return std::nullopt;
  return g_start.load(std::memory_order_relaxed);
}
void set_match_start_time(std::optional<float> time) {
  g_start.store(time.value_or(0.0f), std::memory_order_relaxed);
  g_has_start.store(time.has_value(), std::memory_order_release);
}
bool map_editor_open() { return g_editor.load(std::memory_order_relaxed); }
void set_map_editor_open(bool open) { g_editor.store(open, std::memory_order_relaxed); }
float max_health() { return max_health_for(match_hardcore()); }

}  // namespace combat
