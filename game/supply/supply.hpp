#pragma once
// Supply drops: the player's drops, possessions and play-time progress in
// the app's supply record (the one the supply screens' commands use), its
// file "supply.txt" in the per-user folder, earning drops by match play and
// opening them into weapon variants and characters.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.hpp"
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/loadout/variants.hpp"
#include "game/state/match_random.hpp"
#include "game/supply/record.hpp"

namespace supply {

using SupplyState = supply::SupplyState;
using SupplyReward = supply::SupplyReward;

// A row of the character catalogue: the first row is the default character.
struct CharacterRow {
  std::string key;
  std::string display_name;
  std::uint8_t tier = 0;
  bool grenmark = false;
  friend bool operator==(const CharacterRow&, const CharacterRow&) = default;
};
// The character catalogue the characters feature registers (the same
// compiled table from every app's build); until then it is the default
// character alone, and character keys are kept as written.
void set_character_catalogue(std::vector<CharacterRow> rows);
std::span<const CharacterRow> character_catalogue();
bool character_catalogue_registered();

using SupplyRecord = supply::SupplyRecord;
// The app's supply record; in an app without the supply feature a blank one
// (never saved).
SupplyRecord supply_record(const eng::World& world);
// Applies the lines of a file's text; `variants` and `characters` decide
// which ids and keys are kept. Returns the number of lines not understood
// (skipped, or with a value that does not read); blank lines do not count.
std::size_t supply_state_parse(SupplyState& state, std::string_view text,
                               std::span<const loadout::WeaponVariant> variants,
                               std::span<const CharacterRow> characters, bool check_characters);
// The file's text of a state.
std::string supply_file_text(const SupplyState& state);
// The state a run starts from: `env` answers the environment (the variable's
// text, none when unset), `test_mode` whether a test switch is set, `base`
// the per-user data folder.
SupplyState supply_state_create(const std::function<std::optional<std::string>(const char*)>& env, bool test_mode,
                                const std::optional<std::filesystem::path>& base);
// Writes the file when the state changed and has a path, first moving an
// old file that could not be read whole aside; false only when the write
// failed (logged).
bool save_supply_file(SupplyState& state);

// Whether the environment holds a test switch (a TARNWICK_ variable that is
// not a user setting).
bool supply_test_mode();

// The collected characters' rows, sorted by tier (highest first) then
// display name, then the default character.
std::vector<CharacterRow> character_roster(const SupplyState& state, std::span<const CharacterRow> catalogue);
// The owned variants of one weapon, by tier (highest first) then display name.
std::vector<loadout::WeaponVariant> supply_owned_variants(const SupplyState& state, std::string_view weapon,
                                                          std::span<const loadout::WeaponVariant> catalogue);

// A draw source for the openings: uniform in [0, 1) and an index below n.
struct Draws {
  std::function<double()> unit;
  std::function<std::size_t(std::size_t)> index;
};
// Draws from the menus' generator (the UI state's, seeded as its other
// draws are), for a drop opened in the menus out of a match.
Draws generator_draws(base::ChaCha12Rng& generator);
// Draws from the match's random source, for a drop opened in a match (the
// hub's reveal), so a seeded match opens the same rewards.
Draws match_draws(state::MatchRandom& random);
// Opens one drop: three rewards by rarity. Empty (and no change) without
// an unopened drop.
std::vector<SupplyReward> open_supply_drop(SupplyState& state, std::span<const loadout::WeaponVariant> variants,
                                           std::span<const CharacterRow> characters, const Draws& draws);
// The same with the weapon and character catalogues.
std::vector<SupplyReward> open_supply_drop(SupplyState& state, const Draws& draws);

// The earning interval from TARNWICK_SUPPLYTIME's text: 600 s when unset or
// unreadable; values that are not positive and finite are refused too.
float earning_interval(std::optional<std::string_view> text);

// One frame of match play: true when a drop was earned (the caller saves);
// `save_due` tells that the 30-second save is due.
struct EarnStep {
  bool earned = false;
  bool save_due = false;
};
EarnStep supply_earn_step(SupplyState& state, float& save_timer, float dt, float interval);

// The "SUPPLY DROP EARNED" notice.
struct Notice {
  bool shown = false;
  float since = 0.0f;
};
struct NoticeText {};
// The notice's alpha t seconds after it was raised; none once it is hidden.
std::optional<float> notice_alpha(float t);

// Run condition of the earning and the notice: in a match that is no
// campaign mission.
bool in_game_outside_campaign(const eng::World& world);
// Earning runs while the match runs (its record holds no outcome yet) and
// the local player has a class.
void supply_earn_by_time(eng::World& world);
void supply_notice_spawn(eng::World& world);
void supply_notice_animate(eng::World& world);

struct SupplyPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace supply
