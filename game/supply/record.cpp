/*
 * Holds one app's supply state behind a lock, with the rules for equipping and wearing. Copied
 * handles share one table, so a change made through one shows in the others. The state is filled
 * on first access, and the setters raise the changed flag only when something differs, so a
 * repeated choice causes no save.
 */
#include "game/supply/record.hpp"

#include <mutex>

#include "base/env.hpp"
#include "base/paths.hpp"
#include "game/supply/supply.hpp"

namespace supply {

struct SupplyRecord::Table {
  base::Guarded<SupplyState> state;
  bool use_file = false;
  std::once_flag loaded;
};

SupplyRecord::SupplyRecord() : SupplyRecord(false) {}

SupplyRecord::SupplyRecord(bool use_file) : table_(std::make_shared<Table>()) { table_->use_file = use_file; }

base::Guarded<SupplyState>& SupplyRecord::loaded() const {
  Table& t = *table_;
  // Of two threads arriving together, one fills the state and the other waits in call_once until
  // it is complete.
  if (t.use_file)
    std::call_once(t.loaded, [&t] {
      t.state.with([](SupplyState& s) {
        s = ::supply::supply_state_create([](const char* name) { return base::env_text(name); },
                                          ::supply::supply_test_mode(), base::user_data_dir());
      });
    });
  return t.state;
}

void supply_equip_set(SupplyState& s, std::int32_t slot, const std::optional<std::string>& variant) {
  auto it = s.equip.find(slot);
  if (variant && s.owned_variants.contains(*variant)) {
    if (it == s.equip.end() || it->second != *variant) {
      s.equip[slot] = *variant;
      s.changed = true;
    }
    return;
  }
  // "none", or a variant the player does not own: the slot is cleared; the
  // record changed only when there was an entry to remove.
  if (it != s.equip.end()) {
    s.equip.erase(it);
    s.changed = true;
  }
}

void supply_wear_set(SupplyState& s, std::string_view character) {
  // An unowned character is refused and the worn one stays, whereas supply_equip_set clears the
  // slot for an unowned variant.
  if (character != kDefaultCharacter && !s.owned_characters.contains(std::string(character))) return;
  if (s.worn_character && *s.worn_character == character) return;
  s.worn_character = std::string(character);
  s.changed = true;
}

std::vector<std::string> character_roster(const SupplyState& s) {
  std::vector<std::string> out{kDefaultCharacter};
  for (const auto& c : s.owned_characters)
    if (c != kDefaultCharacter) out.push_back(c);
  return out;
}

}  // namespace supply
