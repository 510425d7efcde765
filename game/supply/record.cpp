#include "game/supply/record.hpp"

#include <atomic>
#include <mutex>

#include "base/env.hpp"
#include "base/paths.hpp"
#include "game/supply/supply.hpp"

namespace ui::supply {

namespace {
std::atomic<bool> g_use_file{false};
}  // namespace

void supply_record_use_file() { g_use_file.store(true, std::memory_order_release); }

base::Guarded<SupplyState>& supply_state() {
  static base::Guarded<SupplyState> state;
  static std::atomic<bool> loaded{false};
  static std::mutex loading;
  if (!loaded.load(std::memory_order_acquire) && g_use_file.load(std::memory_order_acquire)) {
    std::lock_guard lock(loading);
    if (!loaded.load(std::memory_order_relaxed)) {
      state.with([](SupplyState& s) {
        s = ::supply::supply_state_create([](const char* name) { return base::env_text(name); },
                                          ::supply::supply_test_mode(), base::user_data_dir());
      });
      loaded.store(true, std::memory_order_release);
    }
  }
  return state;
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

}  // namespace ui::supply
