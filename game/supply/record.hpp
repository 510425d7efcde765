#pragma once
// The player's supply record: drops, possessions, the equipped variants and
// the worn character, and the play time towards the next drop. Each app has
// its own (SupplyRecord, a resource the supply feature inserts as it is
// built); the supply screens' commands (ui/supply/) reach it through the
// menus' state, and the supply feature (supply.hpp, which reads and saves
// its file "supply.txt" and opens drops) through the resource. A record made
// otherwise stays blank (and so is never saved, having no file).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/guarded.hpp"

namespace supply {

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

// A handle on one app's record, behind one lock: copies share the record.
// The menus' commands and painters change it with only the menus' state at
// hand, in systems the schedule may run beside the supply feature's, so the
// lock guards every use. With `use_file`, the first use fills the record from
// the supply file and the environment; without, it stays blank.
class SupplyRecord {
 public:
  SupplyRecord();  // blank, never saved
  explicit SupplyRecord(bool use_file);
  // Locks the record (reading the file on the first use) for one operation.
  template <class F>
  decltype(auto) with(F&& f) const {
    return loaded().with(std::forward<F>(f));
  }
  // Whether two handles share one record.
  bool same(const SupplyRecord& other) const { return table_ == other.table_; }

  // Seconds of match play a drop takes: the supply feature sets it on the
  // app's record as it is built (TARNWICK_SUPPLYTIME); a copy keeps it.
  float interval = 600.0f;

 private:
  struct Table;
  base::Guarded<SupplyState>& loaded() const;
  std::shared_ptr<Table> table_;
};

void supply_equip_set(SupplyState& state, std::int32_t slot, const std::optional<std::string>& variant);
void supply_wear_set(SupplyState& state, std::string_view character);
// The collected characters with the default one, in order.
std::vector<std::string> character_roster(const SupplyState& state);

}  // namespace supply
