// Key labels for the streak slots and the HUD's action labels: two
// process-wide caches rebuilt only when the key bindings change.
#include <fmt/format.h>

#include "base/guarded.hpp"
#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_apply/applied.hpp"
#include "game/bindings/keys.hpp"

namespace killstreaks {
namespace {

base::Guarded<std::array<std::string, 3>>& slot_labels() {
  static base::Guarded<std::array<std::string, 3>> labels;
  return labels;
}
base::Guarded<std::vector<std::string>>& action_labels() {
  static base::Guarded<std::vector<std::string>> labels;
  return labels;
}

// Actions 19, 20 and 21 call the three streak slots.
constexpr std::size_t kSlotActions[3] = {19, 20, 21};

}  // namespace

void set_streak_slot_labels(std::array<std::string, 3> labels) {
  auto& g = slot_labels();
  if (g.poisoned()) return;
  g.with([&](auto& v) { v = std::move(labels); });
}

void set_action_key_labels(std::vector<std::string> labels) {
  auto& g = action_labels();
  if (g.poisoned()) return;
  g.with([&](auto& v) { v = std::move(labels); });
}

std::vector<std::string> action_key_labels() { return action_labels().get_or({}); }

std::string streak_key_label(StreakKind kind) {
  if (local_streaks_poisoned()) return {};
  const std::vector<StreakKind> chosen = local_streaks();
  std::size_t slot = chosen.size();
  for (std::size_t i = 0; i < chosen.size() && i < 3; ++i)
    if (chosen[i] == kind) {
      slot = i;
      break;
    }
  if (slot >= chosen.size() || slot >= 3) return {};
  const std::string fallback = fmt::format("{}", slot + 5);
  if (slot_labels().poisoned()) return fallback;
  std::string label = slot_labels().get_or({})[slot];
  return label.empty() ? fallback : label;
}

void refresh_key_labels(eng::World& world) {
  bool& ran = world.local<bool>();
  const auto* s = world.try_resource<settings::Settings>();
  if (!s) return;
  if (ran && !world.resource_changed<settings::Settings>()) return;
  ran = true;
  const auto actions = settings::binding_action_names();
  std::vector<std::string> labels;
  for (std::size_t a : ui::input_actions())
    if (a < actions.size())
      labels.push_back(settings_apply::bound_key_name(*s, actions[a].name, ui::first_binding_display_name));
  set_action_key_labels(std::move(labels));
  std::array<std::string, 3> slots;
  for (std::size_t i = 0; i < 3; ++i)
    slots[i] = settings_apply::bound_key_name(*s, actions[kSlotActions[i]].name, ui::first_binding_display_name);
  set_streak_slot_labels(std::move(slots));
}

}  // namespace killstreaks
