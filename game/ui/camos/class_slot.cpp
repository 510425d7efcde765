/*
 * Reads and writes the camo and reticle of a class slot as plain integers in the stats store, at
 * fixed offsets from the slot's own stat number. The camo command looks an entry up in the
 * attachment table, checks that it is unlocked, writes the slot's stats and closes the popup
 * belonging to that slot. The reticle command copies a packed stat into "ccamo_ret_" settings when
 * the editor opens and packs them again on save, so edits in between stay out of the stats. Popup
 * names are parsed back to slot numbers, which ties open menus to stats.
 */
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/mastery/mastery.hpp"

#include <algorithm>
#include <charconv>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos {
namespace {

std::string arg(std::span<const std::string> t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }

// from_chars accepts no leading "+", so one is stripped first. The whole text must be consumed:
// "12x" gives none, as does a value outside 32 bits.
std::optional<std::int32_t> signed32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.starts_with('+')) return std::nullopt;
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}
std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  // Nineteen digits at most keeps the value below 10^19, which fits 64 bits, so the parse cannot
  // overflow.
  if (s.empty() || s.size() > 19) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return base::parse_u64(s);
}

// The last digit tells the kind of slot: 1 is the primary, 5 the slot that can hold the rpg. 203
// passes, 202 and 251 do not.
bool camo_slot(std::int32_t w) {
  const std::int32_t d = w % 10;
  return w >= 201 && w <= 249 && (d == 1 || d == 3 || d == 5);
}

void stat_set(StatsStore& stats, std::int32_t index, std::int32_t value) {
  auto [it, added] = stats.stats.try_emplace(index, value);
  // A new entry counts as a change even when its value is 0, so an explicit 0 gets stored; writing
  // the value already there leaves the changed flag alone.
  if (added || it->second != value) {
    it->second = value;
    stats.changed = true;
  }
}

}  // namespace

bool mastery_camo_unlocked(const StatsStore& stats, const assets::ContentHandle& content, std::string_view weapon,
                           std::int32_t camo) {
  // An empty content handle counts as locked; the test must come before the handle is
  // dereferenced.
  return content && mastery::mastery_camo_unlocked(stats, *content, weapon, camo);
}

std::uint32_t class_slot_camo(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t w) {
  std::int32_t camo = 0;
  if (w % 10 == 1) {
    // A primary is read without comparing the weapon stored at w + 4700; the other slots fall back
    // to 0 when that weapon differs from the current one.
    camo = stat_get(stats, w + 8);
  } else if (stat_get(stats, w + 4700) == stat_get(stats, w)) {
    camo = stat_get(stats, w + 4600);
  }
  if (camo == 6 || camo == 200 || camo == 201)
    if (!mastery_camo_unlocked(stats, content, stats_table_weapon_index(stats, content, w), camo)) return 0;
  // Negative stats would turn into huge unsigned values, so they read as no camo.
  return camo < 0 ? 0 : static_cast<std::uint32_t>(camo);
}

void class_slot_camo_set(StatsStore& stats, std::int32_t w, std::int32_t camo) {
  if (!camo_slot(w)) return;
  // For slot 201 the camo goes to 209 and the weapon to 4901; for 203 they go to 4803 and 4903.
  stat_set(stats, w % 10 == 1 ? w + 8 : w + 4600, camo);
  stat_set(stats, w + 4700, stat_get(stats, w));
}

// The stat packs three 4-bit fields: shape lowest, then colour, then size code. 566 is 0x236, so
// shape 6, colour 3, size code 2. Each field is capped to its last valid choice, and a negative
// stat reads as all zeros.
Reticle reticle_stat_read(const StatsStore& stats, std::int32_t w) {
  const std::int32_t raw = std::clamp(stat_get(stats, w + 4900), 0, 65535);
  const auto v = static_cast<std::uint32_t>(raw);
  return {std::min(v & 0xF, 6u), std::min((v >> 4) & 0xF, 7u), std::min((v >> 8) & 0xF, 2u)};
}

std::string stats_table_weapon_index(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t w) {
  const std::int32_t value = stat_get(stats, w);
  if (w % 10 == 5) return value == 186 ? "rpg" : "";
  // Finds the row whose column 0 holds the slot's value and returns column 4, so 25 gives "m16"
  // with a row such as the tests use.
  return ui_table_lookup(*content, "mp/statstable.csv", 0, std::to_string(value), 4);
}

std::optional<std::int32_t> cac_popup_name_parse(std::string_view name) {
  static constexpr std::pair<std::string_view, std::int32_t> kClasses[] = {
      {"assault", 0}, {"specops", 10}, {"heavygunner", 20}, {"demolitions", 30}, {"sniper", 40}};
  static constexpr std::pair<std::string_view, std::int32_t> kSuffixes[] = {
      {"camo", 201}, {"camo2", 203}, {"camorpg", 205}};
  // The class supplies the tens and the suffix the base slot: "sniper_popup_cac_camorpg" is 40 +
  // 205 = 245. The suffix must match exactly, so "camo2" is not taken for "camo".
  for (const auto& [cls, base] : kClasses) {
    if (!name.starts_with(cls)) continue;
    std::string_view rest = name.substr(cls.size());
    if (!rest.starts_with("_popup_cac_")) continue;
    // Eleven is the length of "_popup_cac_".
    rest.remove_prefix(11);
    for (const auto& [suffix, n] : kSuffixes)
      if (rest == suffix) return base + n;
  }
  return std::nullopt;
}

std::string camo_goal_text(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content) {
  std::optional<std::int32_t> slot;
  // The last open menu is the topmost, so the search runs backwards and skips menus that are not
  // camo popups.
  for (auto it = core.open.rbegin(); it != core.open.rend() && !slot; ++it) slot = cac_popup_name_parse(it->name);
  if (!slot || !content) return {};
  const std::string highlighted = dvar_get(core, "ui_camo_highlighted");
  std::int32_t camo = 0;
  if (highlighted == "camo_platinum") camo = mastery::kPlatinum;
  else if (highlighted == "camo_gold") camo = mastery::kGold;
  else return {};
  const std::string weapon = stats_table_weapon_index(stats, content, *slot);
  const mastery::MasteryGoal goal = mastery::mastery_goal_for_weapon(stats, *content, weapon, camo);
  // The middle case is a camo that counts as unlocked although its own goal is not reached.
  const char* status = goal.done                                             ? "Unlocked"
                       : mastery_camo_unlocked(stats, content, weapon, camo) ? "Unlock All"
                                                                             : "Locked";
  // Progress is capped at the goal, so surplus kills still print as "300 / 300".
  return goal.label + "\n" + status + ": " + std::to_string(std::min(goal.progress, goal.goal)) + " / " +
         std::to_string(goal.goal);
}

void camo_command(MenuRecords state, std::span<const std::string> t) {
  if (t.size() < 3 || base::to_ascii_lower(t[0]) != "camopick") return;
  const auto w = signed32(t[1]);
  if (!w || !camo_slot(*w)) return;
  const std::string weapon = stats_table_weapon_index(state.stats, state.content.content, *w);
  // Column 4 holds the camo's name and column 11 its id. A cell that is not a number, or an id too
  // large for a signed stat, ends the pick before anything is written.
  const auto id = unsigned_number(ui_table_lookup(*state.content.content, "mp/attachmenttable.csv", 4, t[2], 11));
  if (!id || *id > static_cast<std::uint64_t>(INT32_MAX)) return;
  const auto camo = static_cast<std::int32_t>(*id);
  // Mastery camos depend on earned progress alone and skip the mask test below.
  if (camo == 6 || camo == 200 || camo == 201) {
    if (!mastery_camo_unlocked(state.stats, state.content.content, weapon, camo)) return;
  } else {
    const std::int32_t mask =
        signed32(ui_table_lookup(*state.content.content, "mp/attachmenttable.csv", 4, t[2], 10)).value_or(0);
    if (weapon.empty()) return;
    // The unlock bits of a weapon sit at 3000 plus its value: weapon 25 uses stat 3025. With 5
    // stored there, a mask of 4 passes and a mask of 8 does not.
    const std::int32_t unlock = *w % 10 == 5 ? 3055 : 3000 + stat_get(state.stats, *w);
    if ((stat_get(state.stats, unlock) & mask) == 0) return;
  }
  stat_set(state.stats, *w % 10 == 1 ? *w + 8 : *w + 4600, camo);
  stat_set(state.stats, *w + 4700, stat_get(state.stats, *w));
  for (const auto& e : state.core.open)
    if (cac_popup_name_parse(e.name) == w) {
      // The name is copied and the loop left at once because closing the menu changes the list
      // being walked.
      const std::string name = e.name;
      menu_close(state, name);
      break;
    }
}

void reticle_command(MenuRecords state, std::span<const std::string> t) {
  const std::string word = t.empty() ? std::string() : base::to_ascii_lower(t[0]);
  if (word == "creticleopen") {
    const auto w = signed32(arg(t, 1));
    if (!w) return;
    // Remembers which slot is being edited; the save command takes no slot argument and reads it
    // back from here.
    dvar_set(state.core, state.stats, "ccamo_ret_stat", std::to_string(*w));
    const Reticle r = reticle_stat_read(state.stats, *w);
    dvar_set(state.core, state.stats, "ccamo_ret_shape", std::to_string(r.shape));
    dvar_set(state.core, state.stats, "ccamo_ret_colour", std::to_string(r.colour));
    // Size codes and menu choices are ordered differently: code 0 is choice 1 (Medium), code 1 is
    // choice 2 (Large) and code 2 is choice 0 (Small). A stat of 0 therefore shows as Medium.
    dvar_set(state.core, state.stats, "ccamo_ret_size", r.size_code == 2 ? "0" : r.size_code == 1 ? "2" : "1");
    menu_open(state, "tarnwick_reticle");
  } else if (word == "creticlesave") {
    const std::int32_t w = signed32(dvar_get(state.core, "ccamo_ret_stat")).value_or(0);
    // With no usable slot remembered nothing is written, but the editor still closes.
    if (w >= 201 && w <= 249) {
      auto read = [&](std::string_view name) { return unsigned_number(dvar_get(state.core, name)); };
      const std::uint64_t shape = std::min<std::uint64_t>(read("ccamo_ret_shape").value_or(0), 6);
      const std::uint64_t colour = std::min<std::uint64_t>(read("ccamo_ret_colour").value_or(0), 7);
      const auto size = read("ccamo_ret_size");
      // The inverse of the mapping used on opening; an unset or unreadable size counts as choice 0
      // and saves as code 2.
      const std::uint64_t code = !size || *size == 0 ? 2 : *size == 2 ? 1 : 0;
      stat_set(state.stats, w + 4900, static_cast<std::int32_t>(code * 256 + colour * 16 + shape));
      (void)stats_save_if_dirty(state.stats);
    }
    menu_close(state, "tarnwick_reticle");
  } else if (word == "creticleback") {
    menu_close(state, "tarnwick_reticle");
  } else if (word == "creticlereset") {
    // Only the settings are reset; the stat keeps its old value until the next save.
    dvar_set(state.core, state.stats, "ccamo_ret_shape", "0");
    dvar_set(state.core, state.stats, "ccamo_ret_colour", "0");
    dvar_set(state.core, state.stats, "ccamo_ret_size", "1");
  }
}

}  // namespace ui::camos
