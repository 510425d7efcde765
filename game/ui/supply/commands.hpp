#pragma once
// The supply-drop screens' "uiScript supply..." commands: open a drop, page
// through the collected characters, open an equip slot's variant list,
// equip a weapon variant and wear a character. The supply state is a
// process-wide record behind one lock; the drops themselves (what a drop
// holds, the file they are kept in) come with the supply feature, which
// fills the record and saves it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "game/ui/state.hpp"

namespace ui::supply {

// The character every player has.
inline constexpr const char* kDefaultCharacter = "default";

// One reward of the last opening: a weapon variant (its id) or a character (its key).
struct SupplyReward {
  bool character = false;
  std::string key;
  bool is_new = false;  // the player did not have it before this opening
  friend bool operator==(const SupplyReward&, const SupplyReward&) = default;
};

struct SupplyState {
  std::map<std::string, std::uint32_t> owned_variants;  // variant id -> copies received
  std::map<std::int32_t, std::string> equip;
  std::optional<std::string> worn_character;
  std::set<std::string> owned_characters;
  std::uint32_t unopened_drops = 0;
  float progress = 0.0f;  // seconds of match play towards the next drop
  std::vector<SupplyReward> last_rewards;
  std::optional<std::filesystem::path> file_path;  // none: never saved
  bool changed = false;  // set by every change; the save clears it
  // The file could not be read or held lines that were not understood: the
  // first save moves it aside (base::keep_file_aside) before writing.
  bool keep_old_file = false;
};

// A weapon variant of the supply drops: its weapon and its attribute modifiers (kind, value).
struct VariantInfo {
  std::string weapon;
  std::vector<std::pair<std::uint8_t, std::int32_t>> modifiers;
};

// The feature's side: opening one drop and saving the record. Until the
// supply feature sets them, a drop opens into nothing and nothing is saved.
struct SupplyHooks {
  std::function<bool(SupplyState&)> open_drop;
  std::function<void(SupplyState&)> save;
  // The variant of that name; none until the weapon catalogue is there.
  std::function<std::optional<VariantInfo>(std::string_view)> find_variant;
  // Fills the record on the first use after it is set (the supply file).
  std::function<void(SupplyState&)> load;
};

base::Guarded<SupplyState>& supply_state();
SupplyHooks& supply_hooks();

void supply_equip_set(SupplyState& state, std::int32_t slot, const std::optional<std::string>& variant);
void supply_wear_set(SupplyState& state, std::string_view character);
// The collected characters with the default one, in order.
std::vector<std::string> character_roster(const SupplyState& state);

// The create-a-class attribute bars: a plain "mp/attributestable.csv" value
// of a weapon's column 2..6 raised by the modifiers of the variant its class
// slot shows (8 per point), clamped to 0..100; none when no bonus applies.
std::optional<std::string> attribute_bar_bonus(const UiState& state, std::string_view key, std::int32_t value_column,
                                               std::string_view plain);

// Milliseconds since the menus' state was made, wrapped to 32 bits (the supply screens' clock).
std::int32_t menu_clock(const UiState& state);
// Writes ui_supply_label ("Supply Drops", or with the count of drops waiting
// in brackets) and ui_supply_can_open ("1" or "0").
void supply_label_update(UiState& state);

// Carries out a command whose word (lower-cased) begins with "supply"; false for a word it does not know.
bool supply_command(UiState& state, std::span<const std::string> tokens);

}  // namespace ui::supply
