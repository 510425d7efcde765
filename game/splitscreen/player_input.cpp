#include "game/splitscreen/player_input.hpp"

#include <algorithm>
#include <mutex>

#include "game/state/game_state.hpp"

namespace splitscreen {
namespace {
std::atomic<std::uint32_t> g_local_players{1};
std::mutex g_slot_teams_lock;
std::vector<std::uint8_t> g_slot_teams;
}  // namespace

std::vector<std::uint8_t> slot_teams() {
  std::lock_guard guard(g_slot_teams_lock);
  return g_slot_teams;
}
void set_slot_teams(std::vector<std::uint8_t> teams) {
  std::lock_guard guard(g_slot_teams_lock);
  g_slot_teams = std::move(teams);
}

std::uint32_t local_player_count() { return g_local_players.load(std::memory_order_relaxed); }
void set_local_player_count(std::uint32_t n) { g_local_players.store(std::clamp(n, 1u, 4u), std::memory_order_relaxed); }

void gather_player_input(eng::World& world) {
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  const auto* motion = world.try_resource<eng::AccumulatedMouseMotion>();
  for (auto [e, slot, input] : world.query<const LocalSlot, eng::Mut<PlayerInput>>()) {
    input.gathered = 1;
    if (slot.slot != 0 || input.device != kKeyboardMouse) continue;
    input.keys = keys ? *keys : eng::ButtonInput<eng::KeyCode>{};
    input.mouse = mouse ? *mouse : eng::ButtonInput<eng::MouseButton>{};
    input.mouse_motion = motion ? motion->delta : glm::vec2(0.0f);
  }
}

void SplitscreenInputPlugin::build(eng::App& app) {
  app.add_systems(eng::Update, gather_player_input)
      .in_set(InputGathered::Gather)
      .run_if(eng::in_state(GameState::InGame));
}

}  // namespace splitscreen
