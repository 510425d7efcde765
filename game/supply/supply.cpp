/*
 * Turns supply text into a state and back, and changes that state as play time passes and drops
 * are opened. A run starts in supply_state_create, which parses the user's file or, in test mode,
 * what the environment names; save_supply_file later writes only a changed state that has a path.
 * The character catalogue is shared by the whole process behind a mutex and must be registered
 * before a state is read for character keys to be checked. Openings take their randomness from a
 * Draws pair, so equal draws on equal states give equal rewards.
 */
#include "game/supply/supply.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "game/dev/program_env.hpp"

namespace supply {
namespace {

std::mutex g_catalogue_lock;
// Does no locking itself, so callers must hold g_catalogue_lock.
std::vector<CharacterRow>& catalogue_rows() {
  static std::vector<CharacterRow> rows{{std::string(supply::kDefaultCharacter), "Default", 0, false}};
  return rows;
}
// Set after the rows are in place, so code that sees true and then fetches the catalogue gets the
// registered table, not the lone default row.
std::atomic<bool> g_catalogue_registered{false};

// Fields of a line split at runs of white space (any Unicode white space).
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t pos = 0, start = std::string_view::npos;
  while (pos < line.size()) {
    const std::size_t at = pos;
    const char32_t cp = base::decode_utf8_at(line, pos);
    // Takes at least one byte each round, so a decode that does not advance cannot loop forever.
    if (pos == at) ++pos;
    const bool space = base::is_unicode_whitespace(cp);
    if (space && start != std::string_view::npos) {
      out.push_back(line.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) out.push_back(line.substr(start));
  return out;
}

std::optional<std::uint32_t> count(std::string_view s) { return base::parse_u32(s); }

// Ids with either prefix pass without a catalogue lookup, so peskar_ak47/viper is kept even when
// no listed variant has that id.
bool known_id(std::string_view id, std::span<const loadout::WeaponVariant> variants) {
  if (id.starts_with("peskar_") || id.starts_with("ulkor_")) return true;
  return loadout::weapon_catalog_find_in(variants, id) != nullptr;
}

bool known_character(std::string_view key, std::span<const CharacterRow> rows) {
  return std::any_of(rows.begin(), rows.end(), [&](const CharacterRow& r) { return base::iequals(r.key, key); });
}

std::string error_text(const base::Error& e) {
  const base::Error* inner = &e;
  while (inner->cause()) inner = inner->cause();
  return inner->message();
}


}  // namespace

void set_character_catalogue(std::vector<CharacterRow> rows) {
  if (rows.empty()) return;
  std::lock_guard lock(g_catalogue_lock);
  // Another app's build registers the same rows: the table a reader holds stays.
  if (catalogue_rows() != rows) catalogue_rows() = std::move(rows);
  g_catalogue_registered.store(true);
}
// The span is used after the lock is released. Registering an equal table leaves it valid, but
// registering different rows does not.
std::span<const CharacterRow> character_catalogue() {
  std::lock_guard lock(g_catalogue_lock);
  return catalogue_rows();
}
bool character_catalogue_registered() { return g_catalogue_registered.load(); }

// Adds to the state without clearing it, so callers pass a fresh one. A bad line is counted and
// reading goes on with the next.
std::size_t supply_state_parse(SupplyState& s, std::string_view text, std::span<const loadout::WeaponVariant> variants,
                               std::span<const CharacterRow> characters, bool check_characters) {
  std::size_t not_understood = 0;
  // The line of each single-valued keyword seen so far: a later line wins, and
  // a repeat is told, since a file holding two counts of drops was not written
  // by this program and one of the two is being dropped.
  std::size_t number = 0, unopened_line = 0, progress_line = 0, wear_line = 0;
  const auto repeat = [&](std::size_t& seen, std::string_view key) {
    // Line numbers start at 1, which leaves 0 to mean not seen yet.
    if (seen != 0)
      eng::log::warn("supply drops: line {} repeats \"{}\" of line {}; the later line is used", number, key, seen);
    seen = number;
  };
  while (!text.empty()) {
    ++number;
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto f = fields(line);
    if (f.empty()) continue;
    const std::string_view key = f[0];
    bool understood = true;
    // The field count is part of the match: "unopened 4 5" falls through to the last branch, where
    // it is counted as not understood and leaves the value alone.
    if (key == "unopened" && f.size() == 2) {
      repeat(unopened_line, key);
      const auto n = count(f[1]);
      understood = n.has_value();
      s.unopened_drops = n.value_or(0);
    } else if (key == "progress" && f.size() == 2) {
      repeat(progress_line, key);
      // A value that is not finite would stop the clock for good.
      const auto v = base::parse_f32(f[1]);
      understood = v && std::isfinite(*v);
      s.progress = understood ? *v : 0.0f;
    } else if ((key == "wear" || key == "character") && f.size() == 2) {
      // Before registration the catalogue holds only the default row, and checking against it
      // would throw away the player's other characters.
      if (check_characters && !known_character(f[1], characters)) understood = false;
      else if (key == "wear") {
        repeat(wear_line, key);
        s.worn_character = std::string(f[1]);
      }
      else s.owned_characters.insert(std::string(f[1]));
    } else if (key == "own" && f.size() == 3) {
      // A known variant with an unreadable count is kept as one copy, yet the line still counts as
      // not understood, so the old file is kept aside.
      const auto n = count(f[2]);
      if (!known_id(f[1], variants)) understood = false;
      else s.owned_variants[std::string(f[1])] = n.value_or(1);
      understood = understood && n.has_value();
    } else if (key == "equip" && f.size() == 3) {
      const auto slot = base::parse_i32(f[1]);
      if (!slot || !known_id(f[2], variants)) understood = false;
      else s.equip[*slot] = std::string(f[2]);
    } else {
      understood = false;
    }
    if (!understood) ++not_understood;
  }
  return not_understood;
}

std::string supply_file_text(const SupplyState& s) {
  // Progress is rounded to whole seconds, halves to the even number: 299.6 writes 300, 0.5 writes
  // 0 and 1.5 writes 2.
  std::string out = fmt::format("unopened {}\nprogress {:.0f}\n", s.unopened_drops, s.progress);
  for (const auto& [id, n] : s.owned_variants) out += fmt::format("own {} {}\n", id, n);
  for (const auto& [slot, id] : s.equip) out += fmt::format("equip {} {}\n", slot, id);
  for (const auto& c : s.owned_characters) out += fmt::format("character {}\n", c);
  if (s.worn_character) out += fmt::format("wear {}\n", *s.worn_character);
  return out;
}

bool supply_test_mode() { return dev::program_env_vars(); }

SupplyState supply_state_create(const std::function<std::optional<std::string>(const char*)>& env, bool test_mode,
                                const std::optional<std::filesystem::path>& base_dir) {
  SupplyState s;
  const auto variants = [] { return std::span<const loadout::WeaponVariant>(loadout::weapon_catalog()); };
  const bool check = character_catalogue_registered();
  if (!test_mode) {
    if (!base_dir) return s;
    s.file_path = *base_dir / "supply.txt";
    // A file that cannot be read or is only partly understood is kept aside
    // by the first save rather than replaced (base::keep_file_aside).
    auto text = base::read_user_file(*s.file_path);
    // An error sets keep_old_file and text is parsed; an absent file takes neither branch and
    // gives an empty state with nothing to move aside.
    if (!text) {
      eng::log::warn("supply drops: {}; starting with no drops, the file is kept aside at the next save",
                     text.error().to_string());
      s.keep_old_file = true;
    } else if (*text) {
      if (const std::size_t n = supply_state_parse(s, **text, variants(), character_catalogue(), check); n > 0) {
        eng::log::warn("supply drops: {} lines of {} were not understood; the file is kept aside at the next save", n,
                       s.file_path->string());
        s.keep_old_file = true;
      }
    }
    return s;
  }
  if (auto file = env("TARNWICK_SUPPLYFILE"))
    if (auto text = base::read_user_file(*file); text && *text)
      supply_state_parse(s, **text, variants(), character_catalogue(), check);
  // Applied after the file, so it replaces the file's count: a file with 1 and a variable of 5
  // start at 5.
  if (auto drops = env("TARNWICK_SUPPLYDROPS"))
    if (auto n = base::parse_u32(*drops)) s.unopened_drops = *n;
  return s;
}

bool save_supply_file(SupplyState& s) {
  const bool dirty = s.changed;
  // Cleared before the write and not restored on failure, so a failed save is tried again at the
  // next change, not on each call.
  s.changed = false;
  if (!dirty || !s.file_path) return true;
  const std::string text = supply_file_text(s);
  // Written under a temporary name and renamed, so a crash mid-write keeps the old file.
  auto done = base::create_folders(s.file_path->parent_path());
  // The move comes first because the write would replace the old file. If the move fails, the
  // write is skipped and the flag stays set, so the next save tries the move again.
  if (done && s.keep_old_file) {
    std::error_code ec;
    // The exists call follows links and reports a dangling one as absent; is_symlink catches the
    // link itself.
    if (std::filesystem::exists(*s.file_path, ec) || std::filesystem::is_symlink(*s.file_path, ec)) {
      auto aside = base::keep_file_aside(*s.file_path);
      if (aside) eng::log::warn("supply drops: the old {} was kept as {}", s.file_path->string(), aside->string());
      else done = std::unexpected(aside.error());
    }
    if (done) s.keep_old_file = false;
  }
  if (done) done = base::atomic_write_file(*s.file_path, text);
  if (!done) {
    eng::log::warn("supply drops: can't save to {}: {}", s.file_path->string(), error_text(done.error()));
    return false;
  }
  return true;
}

std::vector<CharacterRow> character_roster(const SupplyState& s, std::span<const CharacterRow> catalogue) {
  std::vector<CharacterRow> out;
  if (catalogue.empty()) return out;
  for (const std::string& key : s.owned_characters)
    for (const CharacterRow& row : catalogue)
      if (base::iequals(row.key, key)) {
        out.push_back(row);
        break;
      }
  std::stable_sort(out.begin(), out.end(), [](const CharacterRow& a, const CharacterRow& b) {
    if (a.tier != b.tier) return a.tier > b.tier;
    return a.display_name < b.display_name;
  });
  // Added after the sort, so the default comes last whatever its tier.
  out.push_back(catalogue.front());
  return out;
}

std::vector<loadout::WeaponVariant> supply_owned_variants(const SupplyState& s, std::string_view weapon,
                                                          std::span<const loadout::WeaponVariant> catalogue) {
  std::vector<loadout::WeaponVariant> out;
  for (const auto& v : catalogue)
    if (v.weapon == weapon && s.owned_variants.contains(v.id)) out.push_back(v);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.tier != b.tier) return a.tier > b.tier;
    return a.display_name < b.display_name;
  });
  return out;
}

// The generator is held by reference and must outlive the Draws. The shift leaves 53 random bits,
// which a double holds exactly, and scaling by 2^-53 gives at most 1 - 2^-53, so 1.0 cannot come
// out.
Draws generator_draws(base::ChaCha12Rng& generator) {
  return {[&generator] { return static_cast<double>(generator.next_u64() >> 11) * 0x1.0p-53; },
          [&generator](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(generator.uniform_index(0, n)); }};
}

std::vector<SupplyReward> open_supply_drop(SupplyState& s, std::span<const loadout::WeaponVariant> variants,
                                           std::span<const CharacterRow> characters, const Draws& d) {
  if (s.unopened_drops == 0) return {};
  --s.unopened_drops;
  s.last_rewards.clear();
  for (int k = 0; k < 3; ++k) {
    const double u = d.unit();
    // The bands are 8% for tier 3, 15% for tier 2, 22% for tier 1 and 55% for tier 0: 0.07 gives
    // 3, 0.08 gives 2 and 0.45 gives 0.
    const std::uint8_t tier = u < 0.08 ? 3 : u < 0.23 ? 2 : u < 0.45 ? 1 : 0;
    std::vector<const loadout::WeaponVariant*> candidates;
    for (const auto& v : variants)
      if (v.tier == tier) candidates.push_back(&v);
    // With no variant of this tier the second unit draw is not taken. Swapping the two conditions
    // would shift the later draws and change what a seed gives.
    const bool weapon = !candidates.empty() && d.unit() < 0.7;
    if (weapon) {
      const auto game_of = [](const std::string& w) { return w.starts_with("peskar_") ? 1 : w.starts_with("ulkor_") ? 2 : 0; };
      std::vector<int> games;
      for (const auto* c : candidates)
        if (std::find(games.begin(), games.end(), game_of(c->weapon)) == games.end()) games.push_back(game_of(c->weapon));
      // The game is drawn before the variant, so a game with many variants does not crowd out the
      // others. With ten candidates in one game and two in another, each game has one chance in
      // two, and a variant has 1/20 in the first and 1/4 in the second.
      const int game = games[d.index(games.size())];
      std::vector<const loadout::WeaponVariant*> of_game;
      for (const auto* c : candidates)
        if (game_of(c->weapon) == game) of_game.push_back(c);
      const loadout::WeaponVariant* v = of_game[d.index(of_game.size())];
      // The lookup creates a missing entry at zero, which is how a first copy is told.
      std::uint32_t& n = s.owned_variants[v->id];
      const bool fresh = n == 0;
      // Stops at the largest count; wrapping to zero would make an owned variant look new.
      if (n < UINT32_MAX) ++n;
      s.last_rewards.push_back({false, v->id, fresh});
      continue;
    }
    std::vector<const CharacterRow*> tier_rows, missing;
    for (std::size_t i = 1; i < characters.size(); ++i)
      if (characters[i].tier == tier) {
        tier_rows.push_back(&characters[i]);
        if (!s.owned_characters.contains(characters[i].key)) missing.push_back(&characters[i]);
      }
    // No character of this tier (only while no catalogue is registered): no reward.
    if (tier_rows.empty()) continue;
    // Missing characters are drawn first, so a duplicate comes only once the whole tier is owned.
    // Rewards from earlier rounds of this drop already count as owned.
    const auto& pool = missing.empty() ? tier_rows : missing;
    const CharacterRow* row = pool[d.index(pool.size())];
    const bool fresh = s.owned_characters.insert(row->key).second;
    s.last_rewards.push_back({true, row->key, fresh});
  }
  std::string names = "[";
  for (std::size_t i = 0; i < s.last_rewards.size(); ++i)
    names += (i ? ", " : "") + base::debug_quote(s.last_rewards[i].key);
  names += "]";
  eng::log::info("supply drop: {}", names);
  s.changed = true;
  return s.last_rewards;
}

Draws match_draws(state::MatchRandom& random) {
  return {[&random] { return static_cast<double>(random.next_u64() >> 11) * 0x1.0p-53; },
          [&random](std::size_t n) { return static_cast<std::size_t>(random.below(n)); }};
}

std::vector<SupplyReward> open_supply_drop(SupplyState& s, const Draws& draws) {
  return open_supply_drop(s, loadout::weapon_catalog(), character_catalogue(), draws);
}


float earning_interval(std::optional<std::string_view> text) {
  if (!text) return 600.0f;
  const auto v = base::parse_f32(*text);
  // Zero, negative or non-finite intervals would earn every frame or never.
  if (!v || !std::isfinite(*v) || *v <= 0.0f) return 600.0f;
  return *v;
}

EarnStep supply_earn_step(SupplyState& s, float& save_timer, float dt, float interval) {
  EarnStep out;
  save_timer += dt;
  s.progress += dt;
  // The interval must be above zero, as earning_interval ensures: fmod by zero gives NaN, and the
  // clock would never reach an interval again.
  if (s.progress >= interval) {
    // The surplus carries over, but one frame earns a single drop: 1500 s at 600 leaves 900, which
    // becomes 300.
    s.progress = std::fmod(s.progress - interval, interval);
    if (s.unopened_drops < UINT32_MAX) ++s.unopened_drops;
    save_timer = 0.0f;
    s.changed = true;
    out.earned = true;
  } else if (save_timer >= 30.0f) {
    save_timer = 0.0f;
    // Progress alone does not mark the state, and save_supply_file would skip an unmarked one.
    s.changed = true;
    out.save_due = true;
  }
  return out;
}

std::optional<float> notice_alpha(float t) {
  if (t > 6.0f) return std::nullopt;
  // The smaller of the two ramps wins: 0.15 s gives 0.5, 3 s gives min(3.75, 10) clamped to 1, and
  // 5.6 s gives 0.5. At exactly 6 s the notice still exists with alpha 0.
  return std::clamp(std::min((6.0f - t) / 0.8f, t / 0.3f), 0.0f, 1.0f);
}


}  // namespace supply
