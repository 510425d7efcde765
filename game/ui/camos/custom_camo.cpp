/*
 * Runs the custom camo picker, editor and colour picker. The camo being edited exists as "ccamo_"
 * settings; each refresh turns them into a record and puts it in the shared table under value 308,
 * where the preview finds it. Saved camos occupy table values 300 to 307 and are also kept as text
 * in "tarnwick_ccamo_0" to "tarnwick_ccamo_7", from which the table is loaded. The commands move
 * data between these places: load a slot into the draft, change the draft, then save or leave it.
 * Changes to the draft need a refresh afterwards, or the table goes on showing the old one.
 */
#include "game/ui/camos/custom_camo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::camos {
namespace {

// Drafts refer to these entries by index, so reordering them changes the colour of a row that has
// no exact colour set. The caps of 23 and 24 elsewhere follow from the size, and new camos use
// entries 0, 6, 10 and 11.
constexpr std::array<Rgb8, 24> kPalette = {{{24, 24, 22},    {58, 58, 54},    {110, 110, 104}, {176, 174, 166},
                                             {232, 230, 222}, {62, 72, 38},    {96, 104, 58},   {52, 66, 52},
                                             {120, 128, 92},  {82, 62, 40},    {132, 102, 66},  {186, 160, 116},
                                             {216, 196, 152}, {44, 56, 74},    {70, 96, 132},   {130, 158, 186},
                                             {120, 30, 26},   {196, 64, 36},   {226, 140, 40},  {214, 186, 60},
                                             {52, 120, 96},   {86, 52, 112},   {200, 90, 140},  {36, 150, 170}}};

std::string arg(std::span<const std::string> t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }

// Decimal digits with an optional leading "+"; anything else, or too large for 32 bits, is none.
std::optional<std::uint32_t> unsigned_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint32_t d = static_cast<std::uint32_t>(c - '0');
    // Tests for overflow before multiplying: at 429496729 a further digit 5 still fits and gives
    // 4294967295, while a 6 is refused.
    if (v > (std::numeric_limits<std::uint32_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}
std::optional<std::int32_t> signed32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.starts_with('+')) return std::nullopt;
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}
// The fallback serves both a missing setting and one that is not a plain number.
std::uint32_t setting_number(const MenuCore& core, std::string_view name, std::uint32_t unset = 0) {
  return unsigned_number(dvar_get(core, name)).value_or(unset);
}

// Exactly six hexadecimal digits (either case) as red, green, blue.
std::optional<Rgb8> hex_colour(std::string_view s) {
  // An empty setting gives none here, which is how a draft row says that it follows its palette
  // index.
  if (s.size() != 6) return std::nullopt;
  Rgb8 out{};
  for (std::size_t i = 0; i < 3; ++i) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, v, 16);
    // Both digits of a pair must be used up, so "1g" is refused rather than read as 1.
    if (ec != std::errc() || p != s.data() + 2 * i + 2) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return out;
}
std::string colour_hex(const Rgb8& c) { return fmt::format("{:02x}{:02x}{:02x}", c[0], c[1], c[2]); }
// Red goes in the lowest byte: 20, 40, 60 in hexadecimal becomes 0x604020. The hue conversions
// below use the same layout.
std::uint32_t pack(const Rgb8& c) { return c[0] | (c[1] << 8) | (c[2] << 16); }


// Closes and reopens a menu, keeping the focused item index when the focus was in it.
void reopen_keeping_focus(MenuRecords state, std::string_view name) {
  std::optional<std::uint64_t> index;
  // Taken before the close, which may move the focus elsewhere.
  if (state.core.focus_menu && *state.core.focus_menu == name) index = state.core.focus_item;
  menu_close(state, name);
  menu_open(state, name);
  if (!index) return;
  for (const auto& e : state.core.open)
    if (e.name == name && !e.menu->items.empty()) {
      menu_focus_item(state, std::pair{std::string(name), std::min<std::uint64_t>(*index, e.menu->items.size() - 1)});
      return;
    }
}

void picker_rebuild(MenuRecords state) { reopen_keeping_focus(state, "tarnwick_camo_picker"); }

// The free colour of the picker's row from its hue, saturation and value.
void apply_picker(MenuRecords state) {
  // The result is written as an exact colour, which takes precedence over the row's palette index;
  // the refresh then carries it to the preview.
  const ColourPick p = ccamo_pick_state(state.core);
  dvar_set(state.core, state.stats, "ccamo_rgb" + std::to_string(p.row), colour_hex(p.colour));
  ccamo_editor_refresh(state);
}

}  // namespace

std::span<const Rgb8> camo_palette() { return kPalette; }

// Picks the entry with the least squared distance over red, green and blue. On a tie the earlier
// entry wins, because only a strictly smaller distance replaces the best.
std::uint32_t camo_palette_nearest(const Rgb8& colour) {
  std::uint32_t best = 0;
  std::int32_t best_d = std::numeric_limits<std::int32_t>::max();
  for (std::uint32_t i = 0; i < kPalette.size(); ++i) {
    std::int32_t d = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::int32_t diff = std::int32_t{colour[c]} - std::int32_t{kPalette[i][c]};
      d += diff * diff;
    }
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

std::string camo_scale_label(std::uint32_t scale) {
  // Rounds to the nearest percent; plain truncation could show one less when the float product
  // lands just under a whole number.
  return fmt::format("{}%", static_cast<int>(std::lround(kCamoScales[std::min(scale, 8u)] * 100)));
}
// Steps are 15 degrees apart, so the last one, 23, reads "345 deg".
std::string camo_rotation_label(std::uint32_t step) { return fmt::format("{} deg", std::min(step, 23u) * 15); }

// The starting point for a slot with nothing saved. Slots count from 0 but names from 1, and all
// four colours are filled although three are in use, so raising the count shows a chosen colour.
CustomCamo custom_camo_default(std::uint32_t slot) {
  CustomCamo c;
  c.name = "Custom Camo " + std::to_string(slot + 1);
  c.pattern = 6;
  c.count = 3;
  c.scale = 4;
  c.colours = {kPalette[6], kPalette[10], kPalette[0], kPalette[11]};
  return c;
}

std::string custom_camo_clean_name(std::string_view text) { return combat_record::sanitize_name_text(text, 16); }

// Null means a value outside the custom range, no table, a poisoned lock or an empty slot; callers
// treat them alike. The shared pointer keeps the record alive after the read lock is released.
std::shared_ptr<const CustomCamo> custom_camo_table_get(const MenuCore& core, std::int32_t value) {
  if (!gunmodel::is_custom_camo_value(value) || !core.custom_camos.table) return nullptr;
  auto r = core.custom_camos.table->read();
  if (r.poisoned()) return nullptr;
  return gunmodel::custom_camo_at(*r, value);
}

// Passing no camo empties the entry. Records are const and get replaced whole, so a reader holding
// the previous one sees no half-made change.
void custom_camo_table_store(const MenuCore& core, std::int32_t value, std::optional<CustomCamo> camo) {
  if (!gunmodel::is_custom_camo_value(value) || !core.custom_camos.table) return;
  // The new record is made before the lock is taken.
  std::shared_ptr<const CustomCamo> fresh = camo ? std::make_shared<const CustomCamo>(std::move(*camo)) : nullptr;
  auto w = core.custom_camos.table->write();
  if (w.poisoned()) return;
  auto& entry = (*w)[gunmodel::custom_camo_slot(value)];
  // An equal record leaves the existing pointer in place, so repeated refreshes of an unchanged
  // draft do not swap the entry.
  if (fresh && entry && *entry == *fresh) return;
  entry = std::move(fresh);
}

void custom_camo_table_load(const MenuCore& core, const StatsStore& stats) {
  // Fills 300 to 307 and leaves the draft at 308 alone. A missing or unreadable setting empties
  // its entry, so nothing from an earlier load remains.
  for (std::int32_t slot = 0; slot < 8; ++slot) {
    auto it = stats.dvars.find("tarnwick_ccamo_" + std::to_string(slot));
    std::optional<CustomCamo> c;
    if (it != stats.dvars.end()) {
      c = custom_camo_from_text(it->second);
      // The setting itself is left as it is: saving the slot again replaces it.
      if (!c) spdlog::warn("ui: custom camo slot {} does not read ({}); left empty", slot, it->second);
    }
    custom_camo_table_store(core, 300 + slot, std::move(c));
  }
}

// Field order is pattern, count, colours, scale, rotation, finish, name. A new camo for slot 0
// starts "6,3,60683a.846642.181816.baa074,4,". All four colours are written whatever the count,
// and the name stands last so that commas in it cannot shift the other fields.
std::string custom_camo_to_text(const CustomCamo& c) {
  return fmt::format("{},{},{}.{}.{}.{},{},{},{},{}", c.pattern, c.count, colour_hex(c.colours[0]),
                     colour_hex(c.colours[1]), colour_hex(c.colours[2]), colour_hex(c.colours[3]), c.scale,
                     c.rotation, c.finish, custom_camo_clean_name(c.name));
}

std::optional<CustomCamo> custom_camo_from_text(std::string_view text) {
  // Six numeric fields, then the name (everything after the sixth comma;
  // none when the text ends with the sixth field).
  std::array<std::string_view, 6> f;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
      // Only the sixth field may lack a comma after it; text that runs out earlier is refused as a
      // whole.
      if (i + 1 < f.size()) return std::nullopt;
      f[i] = text;
      text = {};
      break;
    }
    f[i] = text.substr(0, comma);
    text.remove_prefix(comma + 1);
  }
  // The stored numbers are 64-bit: a larger value is held to its range, not refused.
  const auto number = [](std::string_view s) -> std::optional<std::uint64_t> {
    s = base::trim_ascii(s);
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    return base::parse_u64(s);
  };
  const auto pattern = number(f[0]), count = number(f[1]), scale = number(f[3]), rotation = number(f[4]),
             finish = number(f[5]);
  if (!pattern || !count || !scale || !rotation || !finish) return std::nullopt;
  CustomCamo c;
  // Up to four "."-separated hexadecimal colours; later ones are ignored, missing ones stay black.
  std::string_view colours = f[2];
  bool more = true;
  for (std::size_t i = 0; i < 4 && more; ++i) {
    const auto dot = colours.find('.');
    // Without a dot the position is npos, and substr then takes all that is left as the last
    // piece.
    std::string_view piece = base::trim_ascii(colours.substr(0, dot));
    more = dot != std::string_view::npos;
    colours = more ? colours.substr(dot + 1) : std::string_view();
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v, 16);
    // An empty piece refuses the whole text, so a trailing dot after fewer than four colours makes
    // it unreadable.
    if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size()) return std::nullopt;
    // Red is the high byte of the parsed number here, the opposite of the packed layout used by
    // pack. Short pieces fill from the right: "ff" is pure blue.
    c.colours[i] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  }
  c.pattern = static_cast<std::uint32_t>(std::min<std::uint64_t>(*pattern, 8));
  // This field holds the real number of colours, 2 to 4, whereas the "ccamo_count" setting holds a
  // choice from 0.
  c.count = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*count, 2, 4));
  c.scale = static_cast<std::uint32_t>(std::min<std::uint64_t>(*scale, 8));
  // Cut to 16 bits, wrapped to one turn, then rounded down to a multiple of 15: 400 becomes 40 and
  // then 30.
  c.rotation = static_cast<std::uint16_t>((*rotation & 0xFFFFu) % 360 / 15 * 15);
  c.finish = static_cast<std::uint32_t>(std::min<std::uint64_t>(*finish, 2));
  c.name = custom_camo_clean_name(text);
  // Covers text that ends with the sixth field as well as a name with nothing left after cleaning.
  if (c.name.empty()) c.name = "Custom Camo";
  return c;
}

std::uint32_t ccamo_pattern(const MenuCore& core) { return std::min(setting_number(core, "ccamo_pattern"), 8u); }

// The number of colour rows the editor should show, compared with the rows it has on each refresh.
// Solid needs one; otherwise choice 0 means two rows and choice 2 or more means four.
std::uint32_t ccamo_colour_rows(const MenuCore& core) {
  if (ccamo_pattern(core) == kSolidPattern) return 1;
  const auto choice = unsigned_number(dvar_get(core, "ccamo_count"));
  // The sum is made in 64 bits, since adding 2 to a choice near the 32-bit limit would wrap to a
  // tiny count.
  return choice ? static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{*choice} + 2, 4)) : 3;
}

std::int32_t ccamo_stage(const MenuCore& core) { return signed32(dvar_get(core, "ccamo_stat")).value_or(201); }

std::uint32_t ccamo_slot(const MenuCore& core) { return std::min(setting_number(core, "ccamo_slot"), 7u); }

// Builds a valid camo from whatever the settings hold, with unset or unreadable numbers taken as
// 0. It only reads, so it can run on each refresh.
CustomCamo ccamo_draft_from_dvars(const MenuCore& core) {
  CustomCamo c;
  for (std::size_t k = 1; k <= 4; ++k) {
    const std::string rgb = dvar_get(core, fmt::format("ccamo_rgb{}", k));
    // The exact colour wins over the palette index. Whoever changes the index must therefore clear
    // "ccamo_rgb" for that row, or the change stays invisible.
    if (auto free = hex_colour(base::trim_ascii(rgb))) {
      c.colours[k - 1] = *free;
    } else {
      c.colours[k - 1] = kPalette[std::min(setting_number(core, fmt::format("ccamo_color{}", k)), 23u)];
    }
  }
  c.name = custom_camo_clean_name(dvar_get(core, "ccamo_name"));
  if (c.name.empty()) c.name = "Custom Camo " + std::to_string(ccamo_slot(core) + 1);
  c.pattern = std::min(setting_number(core, "ccamo_pattern"), 8u);
  c.scale = std::min(setting_number(core, "ccamo_scale"), 8u);
  c.finish = std::min(setting_number(core, "ccamo_finish"), 2u);
  c.count =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{setting_number(core, "ccamo_count")} + 2, 4));
  // The setting counts 15-degree steps: step 3 becomes 45.
  c.rotation = static_cast<std::uint16_t>(setting_number(core, "ccamo_rotation") * 15u);
  return c;
}

// Copies a slot into the editor's settings and opens the editor. With fresh set, or with nothing
// saved, it starts from the default camo. The slot setting is written as well, because a later
// save takes its target from there.
void ccamo_load_slot_into_draft(MenuRecords state, std::uint32_t slot, bool fresh) {
  slot = std::min(slot, 7u);
  dvar_set(state.core, state.stats, "ccamo_slot", std::to_string(slot));
  auto saved = fresh ? nullptr : custom_camo_table_get(state.core, 300 + static_cast<std::int32_t>(slot));
  const CustomCamo c = saved ? *saved : custom_camo_default(slot);
  dvar_set(state.core, state.stats, "ccamo_pattern", std::to_string(c.pattern));
  // Turned back into a menu choice: three colours are stored as "1". Rotation is likewise divided
  // into steps below.
  dvar_set(state.core, state.stats, "ccamo_count", std::to_string(std::clamp(c.count, 2u, 4u) - 2));
  for (std::size_t k = 1; k <= 4; ++k) {
    // Both the nearest palette entry and the exact colour: a loaded camo keeps its colours.
    dvar_set(state.core, state.stats, fmt::format("ccamo_color{}", k),
             std::to_string(camo_palette_nearest(c.colours[k - 1])));
    dvar_set(state.core, state.stats, fmt::format("ccamo_rgb{}", k), colour_hex(c.colours[k - 1]));
  }
  dvar_set(state.core, state.stats, "ccamo_scale", std::to_string(c.scale));
  dvar_set(state.core, state.stats, "ccamo_rotation", std::to_string(c.rotation / 15));
  dvar_set(state.core, state.stats, "ccamo_finish", std::to_string(c.finish));
  dvar_set(state.core, state.stats, "ccamo_name", c.name);
  dvar_set(state.core, state.stats, "ccamo_active", "1");
  // The draft is in the table before the editor opens, so the preview does not begin with the camo
  // edited last.
  custom_camo_table_store(state.core, 308, c);
  menu_open(state, "tarnwick_camo_editor");
}

// Derives the colour from the picker's settings, where hue is in degrees and saturation and value
// are percentages. Missing or odd input gives a valid colour instead of an error.
ColourPick ccamo_pick_state(const MenuCore& core) {
  auto number = [&](std::string_view name) {
    const float v = expr::text_number(dvar_get(core, name)).value_or(0.0f);
    // Infinity and NaN become 0 here, since fmod of infinity is NaN and a NaN would pass through
    // the clamps.
    return std::isfinite(v) ? v : 0.0f;
  };
  ColourPick p;
  p.row = unsigned_number(dvar_get(core, "ccamo_pick_row")).value_or(1);
  p.h = std::fmod(number("ccamo_pick_h"), 360.0f);
  // fmod keeps the sign of its input, so -30 becomes 330. A tiny negative hue can round up to
  // exactly 360 when added, which the next line turns into 0.
  if (p.h < 0) p.h += 360.0f;
  if (p.h >= 360.0f) p.h = 0;
  p.s = std::clamp(number("ccamo_pick_s") / 100.0f, 0.0f, 1.0f);
  p.v = std::clamp(number("ccamo_pick_v") / 100.0f, 0.0f, 1.0f);
  const std::uint32_t packed = hsv_to_rgb(p.h, p.s, p.v);
  p.colour = {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
              static_cast<std::uint8_t>(packed >> 16)};
  return p;
}

CustomCamoPreview ccamo_preview_target(const MenuCore& core, const StatsStore& stats,
                                       const assets::ContentHandle& content) {
  CustomCamoPreview out;
  // The class slot's gun with its attachments, as its popup shows it.
  const auto gun = frontend::cac_popup_ownerdraw(core, stats, content, ccamo_stage(core));
  // Used when the class slot yields no gun, so the preview has something to show.
  out.weapon = gun ? gun->first : "ak47:";
  out.texture = "tarnwick_ccamo_308";
  const CustomCamo draft = ccamo_draft_from_dvars(core);
  out.name = draft.name;
  out.palette.assign(kPalette.begin(), kPalette.end());
  const auto active = unsigned_number(dvar_get(core, "ccamo_active")).value_or(1);
  out.active_row = active == 0 ? 1 : std::min(active, 4u);
  // Only the colours in use are listed, although the draft holds four.
  out.colours.assign(draft.colours.begin(), draft.colours.begin() + std::clamp(draft.count, 1u, 4u));
  return out;
}

// Takes red from the lowest byte; hue comes out in degrees, saturation and value from 0 to 1.
// Black has saturation 0 without a division by zero, and greys have no hue to compute.
Hsv rgb_to_hsv(std::uint32_t packed) {
  const float r = (packed & 0xFF) / 255.0f, g = ((packed >> 8) & 0xFF) / 255.0f, b = ((packed >> 16) & 0xFF) / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv out;
  out.v = mx;
  out.s = mx > 0 ? d / mx : 0.0f;
  if (d > 0) {
    // Hues just below red come out negative and are lifted by a full turn: 255, 0, 128 gives about
    // -0.5, then 5.5, so roughly 330 degrees.
    if (mx == r) out.h = 60 * std::fmod(std::fmod((g - b) / d, 6.0f) + 6.0f, 6.0f);
    else if (mx == g) out.h = 60 * ((b - r) / d + 2);
    else out.h = 60 * ((r - g) / d + 4);
  }
  return out;
}

// Picks two channels by the 60-degree sector of the hue and adds the same base amount to all
// three. Hue 30 at full saturation and value gives c = 1 and x = 0.5, so red 255, green 128, blue
// 0.
std::uint32_t hsv_to_rgb(float h, float s, float v) {
  const float c = v * s;
  float hue = std::fmod(h, 360.0f);
  if (hue < 0) hue += 360.0f;
  const float hh = hue / 60;
  const float x = c * (1 - std::fabs(std::fmod(hh, 2.0f) - 1));
  const float m = v - c;
  float r = 0, g = 0, b = 0;
  // Adding 360 to a tiny negative hue can round to 360 itself, which would be sector 6; the cap
  // keeps it in the last one.
  switch (std::min(static_cast<int>(hh), 5)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  auto byte = [&](float ch) { return static_cast<std::uint32_t>(std::clamp(std::round((ch + m) * 255), 0.0f, 255.0f)); };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// Writes red first although it is the lowest byte: 0x0080ff prints as "ff8000".
std::string packed_hex(std::uint32_t p) { return fmt::format("{:02x}{:02x}{:02x}", p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF); }

void ccamo_editor_refresh(MenuRecords state) {
  // Stored before looking for the editor, so the draft is published even while that menu is
  // closed.
  custom_camo_table_store(state.core, 308, ccamo_draft_from_dvars(state.core));
  const auto editor = std::find_if(state.core.open.begin(), state.core.open.end(),
                                   [](const OpenMenu& e) { return e.name == "tarnwick_camo_editor"; });
  if (editor == state.core.open.end()) return;
  std::uint32_t rows = 0;
  for (const auto& item : editor->menu->items)
    if (base::to_ascii_lower(item.dvar).starts_with("ccamo_color")) ++rows;
  // Switching to or from Solid, or another colour count, changes the rows: the editor is built anew.
  if (rows != ccamo_colour_rows(state.core)) reopen_keeping_focus(state, "tarnwick_camo_editor");
}

// Moves a "ccamo_" setting to its next or previous choice. False means the item is not one it
// handles, or has no choices, and nothing was changed.
bool ccamo_cycle_choice(MenuRecords state, const drelk::zone::generic::Item& item, int step) {
  if (item.item_type != 12) return false;
  const auto* multi = std::get_if<drelk::zone::generic::Multi>(&item.type_data);
  const std::string setting = base::to_ascii_lower(item.dvar);
  if (!multi || setting.size() <= 5 || !setting.starts_with("ccamo_")) return false;
  const std::size_t n = multi->dvar_str.empty() ? multi->dvar_list.size() : multi->dvar_str.size();
  if (n == 0) return false;
  const std::string value = dvar_get(state.core, setting);
  // A value that matches no choice counts as the first one.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < multi->dvar_str.size(); ++i)
    if (base::iequals(multi->dvar_str[i], value)) {
      pos = i;
      break;
    }
  // Adding n before the second remainder keeps the index from going negative: from position 0 of
  // 3, step -1 gives -1, then 2.
  const auto next = static_cast<std::size_t>(((static_cast<long long>(pos) + step) % static_cast<long long>(n) +
                                              static_cast<long long>(n)) %
                                             static_cast<long long>(n));
  dvar_set(state.core, state.stats, setting,
           next < multi->dvar_str.size() ? multi->dvar_str[next] : std::to_string(next));
  if (setting.size() > 10 && setting.starts_with("ccamo_color")) {
    // "ccamo_color3" makes row 3 active and clears "ccamo_rgb3"; otherwise the old exact colour
    // would hide the new palette choice.
    const std::string row = setting.substr(11);
    dvar_set(state.core, state.stats, "ccamo_active", row);
    dvar_set(state.core, state.stats, "ccamo_rgb" + row, "");
  }
  // Reticle settings share the prefix but are no part of the camo draft, so they need no refresh.
  if (!setting.starts_with("ccamo_ret_")) ccamo_editor_refresh(state);
  return true;
}

// Dispatches on the first token in any case; unknown words do nothing. The class slot and the
// custom slot are kept in settings between commands, which is why most words take no argument.
void ccamo_command(MenuRecords state, std::span<const std::string> t) {
  const std::string word = t.empty() ? std::string() : base::to_ascii_lower(t[0]);
  if (word == "ccamoopen") {
    const auto w = signed32(arg(t, 1));
    if (!w) return;
    dvar_set(state.core, state.stats, "ccamo_stat", std::to_string(*w));
    const std::uint32_t camo = class_slot_camo(state.stats, state.content.content, *w);
    // Preselects the slot the class already wears: camo 302 selects slot 2, the draft value 308
    // selects slot 7, and any other camo selects slot 0.
    const std::uint32_t slot = camo >= 300 && camo <= 307 ? camo - 300 : camo == 308 ? 7 : 0;
    dvar_set(state.core, state.stats, "ccamo_slot", std::to_string(slot));
    menu_open(state, "tarnwick_camo_picker");
  } else if (word == "ccamoback") {
    menu_close(state, "tarnwick_camo_picker");
  } else if (word == "ccamoslot") {
    const auto n = unsigned_number(arg(t, 1));
    if (!n || *n >= 8) return;
    dvar_set(state.core, state.stats, "ccamo_slot", std::to_string(*n));
    // A filled slot is equipped at once and the menus close; an empty one opens the editor on a
    // new camo instead.
    if (custom_camo_table_get(state.core, 300 + static_cast<std::int32_t>(*n))) {
      class_slot_camo_set(state.stats, ccamo_stage(state.core), 300 + static_cast<std::int32_t>(*n));
      (void)stats_save_if_dirty(state.stats);
      menu_close(state, "tarnwick_camo_picker");
      // Names are collected first because closing a menu changes the open list. The text searched
      // for also matches the "camo2" and "camorpg" popups of each class.
      std::vector<std::string> popups;
      for (const auto& e : state.core.open)
        if (e.name.find("popup_cac_camo") != std::string::npos) popups.push_back(e.name);
      for (const auto& p : popups) menu_close(state, p);
    } else {
      ccamo_load_slot_into_draft(state, *n, true);
    }
  } else if (word == "ccamounequip") {
    class_slot_camo_set(state.stats, ccamo_stage(state.core), 0);
    (void)stats_save_if_dirty(state.stats);
    picker_rebuild(state);
  } else if (word == "ccamonew" || word == "ccamoedit") {
    // Both words open the chosen slot; "ccamonew" ignores what is saved there, which stays
    // untouched until the draft is saved.
    ccamo_load_slot_into_draft(state, ccamo_slot(state.core), word == "ccamonew");
  } else if (word == "ccamodraft") {
    ccamo_editor_refresh(state);
  } else if (word == "ccamosave") {
    const std::uint32_t slot = ccamo_slot(state.core);
    const CustomCamo camo = ccamo_draft_from_dvars(state.core);
    // The camo is kept twice, as text for later loads and as a table record for use now; both must
    // be written or they would disagree until the next load.
    dvar_set(state.core, state.stats, "tarnwick_ccamo_" + std::to_string(slot), custom_camo_to_text(camo));
    custom_camo_table_store(state.core, 300 + static_cast<std::int32_t>(slot), camo);
    (void)stats_save_if_dirty(state.stats);
    state.core.edit_menu.reset();
    menu_close(state, "tarnwick_camo_editor");
    picker_rebuild(state);
  } else if (word == "ccamocancel") {
    state.core.edit_menu.reset();
    // The saved slot is left as it was. The draft settings and entry 308 keep their last values
    // until another slot is loaded.
    menu_close(state, "tarnwick_camo_editor");
  } else if (word == "ccamodelete") {
    const std::uint32_t slot = ccamo_slot(state.core);
    const std::string key = "tarnwick_ccamo_" + std::to_string(slot);
    // The menu setting goes empty first: setting it writes it through to the
    // stats, which then lose the setting altogether.
    dvar_set(state.core, state.stats, key, "");
    if (state.stats.dvars.erase(key)) state.stats.changed = true;
    custom_camo_table_store(state.core, 300 + static_cast<std::int32_t>(slot), std::nullopt);
    // If the current class slot wears the deleted camo it is set to none, so it does not go on
    // naming an empty table entry.
    if (class_slot_camo(state.stats, state.content.content, ccamo_stage(state.core)) == 300 + slot)
      class_slot_camo_set(state.stats, ccamo_stage(state.core), 0);
    (void)stats_save_if_dirty(state.stats);
    picker_rebuild(state);
  } else if (word == "ccamoswatch") {
    const auto n = unsigned_number(arg(t, 1));
    // 24 is the palette size, so the index is valid wherever it is used later.
    if (!n || *n >= 24) return;
    const auto a = unsigned_number(dvar_get(state.core, "ccamo_active")).value_or(1);
    const std::uint32_t active = a == 0 ? 1 : std::min(a, 4u);
    dvar_set(state.core, state.stats, fmt::format("ccamo_color{}", active), std::to_string(*n));
    // Cleared so that the swatch takes effect; an exact colour would override it.
    dvar_set(state.core, state.stats, fmt::format("ccamo_rgb{}", active), "");
    ccamo_editor_refresh(state);
  } else if (word == "ccamocolor") {
    const auto n = unsigned_number(arg(t, 1));
    if (!n) return;
    const std::uint32_t row = *n == 0 ? 1 : std::min(*n, 4u);
    // Taken from the draft, so it is right whether the row uses an exact colour or a palette
    // index.
    const Rgb8 colour = ccamo_draft_from_dvars(state.core).colours[row - 1];
    const Hsv hsv = rgb_to_hsv(pack(colour));
    dvar_set(state.core, state.stats, "ccamo_pick_row", std::to_string(row));
    // Keeps the exact colour for cancelling, since the picker's own values below are rounded to
    // tens.
    dvar_set(state.core, state.stats, "ccamo_pick_was", colour_hex(colour));
    // Snaps to the picker's steps: hue 356 rounds to 360 and wraps to 0, and saturation 0.47
    // becomes 50. The row's colour itself does not change until a hue or cell is picked.
    const auto h = static_cast<std::int64_t>(std::round(hsv.h / 10) * 10) % 360;
    const auto s = static_cast<std::int64_t>(std::round(hsv.s * 10) * 10);
    const auto v = static_cast<std::int64_t>(std::round(hsv.v * 10) * 10);
    dvar_set(state.core, state.stats, "ccamo_pick_h", std::to_string(h));
    dvar_set(state.core, state.stats, "ccamo_pick_s", std::to_string(s));
    dvar_set(state.core, state.stats, "ccamo_pick_v", std::to_string(v));
    menu_open(state, "next_camo_color");
    // Cells are named by saturation and value, such as "sv_50_80", so the focus lands on the cell
    // closest to the current colour.
    const std::string name = fmt::format("sv_{}_{}", s, v);
    if (!state.core.open.empty()) {
      const auto& top = state.core.open.back();
      for (std::size_t i = 0; i < top.menu->items.size(); ++i)
        if (top.menu->items[i].window.name == name) {
          menu_focus_item(state, std::pair{top.name, std::uint64_t(i)});
          break;
        }
    }
  } else if (word == "ccamocolorhue") {
    // Stored as given; the number is checked when the picker state is read, so a missing argument
    // acts as 0.
    dvar_set(state.core, state.stats, "ccamo_pick_h", arg(t, 1));
    apply_picker(state);
  } else if (word == "ccamocolorsv") {
    dvar_set(state.core, state.stats, "ccamo_pick_s", arg(t, 1));
    dvar_set(state.core, state.stats, "ccamo_pick_v", arg(t, 2));
    apply_picker(state);
  } else if (word == "ccamocolordone") {
    // Nothing is left to apply, because each hue or cell pick has already changed the draft.
    menu_close(state, "next_camo_color");
  } else if (word == "ccamocolorcancel") {
    // Puts back the colour noted when the picker opened, then refreshes so that the preview
    // follows. A row that used a palette index now holds the same colour as an exact one.
    dvar_set(state.core, state.stats, "ccamo_rgb" + dvar_get(state.core, "ccamo_pick_row"),
             dvar_get(state.core, "ccamo_pick_was"));
    ccamo_editor_refresh(state);
    menu_close(state, "next_camo_color");
  }
}

}  // namespace ui::camos
