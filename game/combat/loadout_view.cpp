#include "game/combat/loadout_view.hpp"

#include <algorithm>
#include <atomic>

namespace combat {
namespace {
std::atomic<LoadoutReader> g_reader{nullptr};
}

bool LoadoutView::has_perk(std::string_view perk) const {
  return std::any_of(perks.begin(), perks.end(), [&](const std::string& p) { return p == perk; });
}

void set_loadout_reader(LoadoutReader reader) { g_reader.store(reader); }

std::optional<LoadoutView> loadout_of(const eng::World& world, eng::Entity pawn) {
  if (LoadoutReader r = g_reader.load()) return r(world, pawn);
  return std::nullopt;
}

bool pawn_has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk) {
  const auto view = loadout_of(world, pawn);
  return view && view->has_perk(perk);
}

}  // namespace combat
