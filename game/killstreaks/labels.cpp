// Key labels for the streak slots and the HUD's action labels: the app's
// KeyLabels, rebuilt only when the key bindings change.
#include <fmt/format.h>

#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/settings/settings.hpp"
#include "game/bindings/keys.hpp"

namespace killstreaks {
namespace {

// Actions 19, 20 and 21 call the three streak slots.
constexpr std::size_t kSlotActions[3] = {19, 20, 21};

}  // namespace

// Only the first three entries of chosen count as slots, and a kind listed twice gets the key of
// its earliest slot.
std::string streak_key_label(const KeyLabels& labels, std::span<const killstreaks::StreakKind> chosen, killstreaks::StreakKind kind) {
  // The size serves as the mark for not found, so an empty list or an absent kind ends in an empty
  // string.
  std::size_t slot = chosen.size();
  for (std::size_t i = 0; i < chosen.size() && i < 3; ++i)
    if (chosen[i] == kind) {
      slot = i;
      break;
    }
  if (slot >= chosen.size() || slot >= 3) return {};
  const std::string& label = labels.slots[slot];
  // A slot without a label shows a number instead: slot 0 gives "5" and slot 2 gives "7".
  return label.empty() ? fmt::format("{}", slot + 5) : label;
}

std::string action_key_label(const KeyLabels* labels, std::size_t action) {
  const auto actions = bindings::binding_actions();
  if (action >= actions.size()) return {};
  const auto order = bindings::input_actions();
  // With null labels, or an empty label for this action, the name of the action's default binding
  // is used.
  if (labels)
    for (std::size_t i = 0; i < order.size() && i < labels->actions.size(); ++i)
      if (order[i] == action && !labels->actions[i].empty()) return labels->actions[i];
  return bindings::key_binding_display_name(actions[action].default_binding);
}

void refresh_key_labels(eng::World& world) {
  // The flag forces a build on the first run, when the settings may not count as changed.
  bool& ran = world.local<bool>();
  if (ran && !world.resource_changed<settings::Settings>()) return;
  ran = true;
  const auto& s = world.resource<settings::Settings>();
  const auto actions = settings::binding_action_names();
  KeyLabels labels;
  // The push order matters, because action_key_label pairs this list with input_actions by index.
  for (std::size_t a : bindings::input_actions())
    if (a < actions.size())
      labels.actions.push_back(settings::bound_key_name(s, actions[a].name));
  for (std::size_t i = 0; i < 3; ++i)
    labels.slots[i] = settings::bound_key_name(s, actions[kSlotActions[i]].name);
  world.init_resource<KeyLabels>() = std::move(labels);
}

}  // namespace killstreaks
