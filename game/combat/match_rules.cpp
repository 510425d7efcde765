#include "game/combat/match_rules.hpp"

#include <atomic>

namespace combat {
namespace {
std::atomic<std::uint8_t> g_mode{0};
std::atomic<bool> g_hardcore{false};
std::atomic<std::uint8_t> g_sd_side{0};
}  // namespace

std::uint8_t match_mode() { return g_mode.load(std::memory_order_relaxed); }
void set_match_mode(std::uint8_t mode) { g_mode.store(mode, std::memory_order_relaxed); }
bool match_hardcore() { return g_hardcore.load(std::memory_order_relaxed); }
void set_match_hardcore(bool hardcore) { g_hardcore.store(hardcore, std::memory_order_relaxed); }
std::uint8_t sd_attacking_side() { return g_sd_side.load(std::memory_order_relaxed); }
void set_sd_attacking_side(std::uint8_t side) { g_sd_side.store(side, std::memory_order_relaxed); }
float max_health() { return max_health_for(match_hardcore()); }

}  // namespace combat
