#include "game/ui/camos/custom_camo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/ui/camos/class_slot.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/menu.hpp"

namespace ui::camos {
namespace {

constexpr std::array<Rgb8, 24> kPalette = {{{24, 24, 22},    {58, 58, 54},    {110, 110, 104}, {176, 174, 166},
                                             {232, 230, 222}, {62, 72, 38},    {96, 104, 58},   {52, 66, 52},
                                             {120, 128, 92},  {82, 62, 40},    {132, 102, 66},  {186, 160, 116},
                                             {216, 196, 152}, {44, 56, 74},    {70, 96, 132},   {130, 158, 186},
                                             {120, 30, 26},   {196, 64, 36},   {226, 140, 40},  {214, 186, 60},
                                             {52, 120, 96},   {86, 52, 112},   {200, 90, 140},  {36, 150, 170}}};

std::string arg(std::span<const std::string> t, std::size_t i) { return i < t.size() ? t[i] : std::string(); }

std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.size() > 19) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return base::parse_u64(s);
}
std::optional<std::int32_t> signed32(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || s.starts_with('+')) return std::nullopt;
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}
std::uint64_t number_or_zero(const UiState& state, std::string_view name) {
  return unsigned_number(dvar_get(state, name)).value_or(0);
}

std::optional<Rgb8> hex_colour(std::string_view s) {
  if (s.size() != 6) return std::nullopt;
  Rgb8 out{};
  for (int i = 0; i < 3; ++i) {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data() + 2 * i, s.data() + 2 * i + 2, v, 16);
    if (ec != std::errc() || p != s.data() + 2 * i + 2) return std::nullopt;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return out;
}
std::string colour_hex(const Rgb8& c) { return fmt::format("{:02x}{:02x}{:02x}", c[0], c[1], c[2]); }
std::uint32_t pack(const Rgb8& c) { return c[0] | (c[1] << 8) | (c[2] << 16); }

std::string camo_name(std::string_view raw, std::uint32_t slot) {
  std::string n = combat_record::sanitize_name_text(raw, 16);
  return n.empty() ? "Custom Camo " + std::to_string(slot + 1) : n;
}

// The class slot being dressed and the custom slot chosen.
std::int32_t ccamo_stage(const UiState& state) { return signed32(dvar_get(state, "ccamo_stat")).value_or(201); }
std::uint32_t ccamo_slot(const UiState& state) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(number_or_zero(state, "ccamo_slot"), 7));
}

// The camo id a class slot wears (primary: w + 8; others w + 4600 while w + 4700 still names its weapon).
std::int32_t cac_item_unlocked(const UiState& state, std::int32_t w) {
  if (w % 10 == 1) return stat_get(state.stats, w + 8);
  if (stat_get(state.stats, w + 4700) != stat_get(state.stats, w)) return 0;
  const std::int32_t id = stat_get(state.stats, w + 4600);
  return id == 6 || id == 200 || id == 201 ? 0 : id;  // mastery camos are not earned yet
}

// A fresh design: pattern Blobs, three colours, scale 4.
CustomCamo fresh_design(std::uint32_t slot) {
  CustomCamo c;
  c.name = "Custom Camo " + std::to_string(slot + 1);
  c.pattern = 6;
  c.colour_count = 3;
  c.scale = 4;
  c.colours = {kPalette[6], kPalette[10], kPalette[0], kPalette[11]};
  return c;
}

void draft_from_design(UiState& state, const CustomCamo& c) {
  dvar_set(state, "ccamo_name", c.name);
  dvar_set(state, "ccamo_pattern", std::to_string(c.pattern));
  dvar_set(state, "ccamo_count", std::to_string(std::max<std::uint32_t>(c.colour_count, 2) - 2));
  dvar_set(state, "ccamo_scale", std::to_string(c.scale));
  dvar_set(state, "ccamo_rotation", std::to_string(c.rotation / 15));
  dvar_set(state, "ccamo_finish", std::to_string(c.finish));
  for (int n = 1; n <= 4; ++n) {
    const Rgb8& col = c.colours[static_cast<std::size_t>(n - 1)];
    auto it = std::find(kPalette.begin(), kPalette.end(), col);
    dvar_set(state, fmt::format("ccamo_color{}", n), std::to_string(it == kPalette.end() ? 0 : it - kPalette.begin()));
    dvar_set(state, fmt::format("ccamo_rgb{}", n), it == kPalette.end() ? colour_hex(col) : "");
  }
}

void editor_refresh(UiState& state) {
  custom_camo_slot_stat(308, std::make_shared<const CustomCamo>(ccamo_draft_from_dvars(state, ccamo_slot(state))));
  menu_close(state, "tarnwick_camo_editor");
  menu_open(state, "tarnwick_camo_editor");
}

void load_slot_into_draft(UiState& state, std::uint32_t slot, bool fresh) {
  dvar_set(state, "ccamo_slot", std::to_string(slot));
  auto saved = fresh ? nullptr : custom_camo_slot_get(300 + static_cast<std::int32_t>(slot));
  draft_from_design(state, saved ? *saved : fresh_design(slot));
  editor_refresh(state);
}

void camo_picker_open(UiState& state) {
  std::optional<std::pair<std::string, std::uint64_t>> focus;
  if (state.focus_menu && *state.focus_menu == "tarnwick_camo_picker") focus = std::pair{*state.focus_menu, state.focus_item};
  menu_close(state, "tarnwick_camo_picker");
  menu_open(state, "tarnwick_camo_picker");
  if (focus) menu_focus_item(state, focus);
}

void apply_picker(UiState& state) {
  const auto h = expr::text_number(dvar_get(state, "ccamo_pick_h")).value_or(0.0f);
  auto pct = [&](std::string_view name) {
    return std::clamp(expr::text_number(dvar_get(state, name)).value_or(0.0f) / 100.0f, 0.0f, 1.0f);
  };
  const float hue = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f);
  dvar_set(state, "ccamo_rgb" + dvar_get(state, "ccamo_pick_row"),
           packed_hex(hsv_to_rgb(hue, pct("ccamo_pick_s"), pct("ccamo_pick_v"))));
  editor_refresh(state);
}

}  // namespace

std::span<const Rgb8> camo_palette() { return kPalette; }

base::SharedGuarded<CamoTable>& custom_camo_table() {
  static base::SharedGuarded<CamoTable> table;
  return table;
}

std::shared_ptr<const CustomCamo> custom_camo_slot_get(std::int32_t id) {
  if (id < 300 || id > 308) return nullptr;
  auto r = custom_camo_table().read();
  if (r.poisoned()) return nullptr;
  return (*r)[static_cast<std::size_t>(id - 300)];
}

void custom_camo_slot_stat(std::int32_t id, std::shared_ptr<const CustomCamo> camo) {
  if (id < 300 || id > 308) return;
  auto w = custom_camo_table().write();
  (*w)[static_cast<std::size_t>(id - 300)] = std::move(camo);
}

std::string custom_camo_to_text(const CustomCamo& c) {
  return fmt::format("{},{},{}.{}.{}.{},{},{},{},{}", c.pattern, c.colour_count, colour_hex(c.colours[0]),
                     colour_hex(c.colours[1]), colour_hex(c.colours[2]), colour_hex(c.colours[3]), c.scale,
                     c.rotation, c.finish, combat_record::sanitize_name_text(c.name, 16));
}

std::optional<CustomCamo> custom_camo_from_text(std::string_view text) {
  std::array<std::string_view, 6> f;
  for (auto& field : f) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    field = text.substr(0, comma);
    text.remove_prefix(comma + 1);
  }
  CustomCamo c;
  auto num = [](std::string_view s) { return unsigned_number(s); };
  auto pattern = num(f[0]), count = num(f[1]), scale = num(f[3]), rotation = num(f[4]), finish = num(f[5]);
  if (!pattern || !count || !scale || !rotation || !finish) return std::nullopt;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const auto dot = f[2].find('.', start);
    auto col = hex_colour(f[2].substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!col || (i < 3 && dot == std::string_view::npos) || (i == 3 && dot != std::string_view::npos)) return std::nullopt;
    c.colours[static_cast<std::size_t>(i)] = *col;
    start = dot + 1;
  }
  c.pattern = static_cast<std::uint32_t>(std::min<std::uint64_t>(*pattern, 8));
  c.colour_count = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*count, 2, 4));
  c.scale = static_cast<std::uint32_t>(std::min<std::uint64_t>(*scale, 8));
  c.rotation = static_cast<std::uint16_t>((*rotation % 360) / 15 * 15);
  c.finish = static_cast<std::uint32_t>(std::min<std::uint64_t>(*finish, 2));
  c.name = std::string(text);
  return c;
}

void custom_camos_load(const UiState& state) {
  for (std::int32_t slot = 0; slot < 8; ++slot) {
    auto it = state.stats.dvars.find("tarnwick_ccamo_" + std::to_string(slot));
    std::optional<CustomCamo> c;
    if (it != state.stats.dvars.end()) c = custom_camo_from_text(it->second);
    custom_camo_slot_stat(300 + slot, c ? std::make_shared<const CustomCamo>(*c) : nullptr);
  }
}

CustomCamo ccamo_draft_from_dvars(const UiState& state, std::uint32_t slot) {
  CustomCamo c;
  c.name = camo_name(dvar_get(state, "ccamo_name"), slot);
  c.pattern = static_cast<std::uint32_t>(std::min<std::uint64_t>(number_or_zero(state, "ccamo_pattern"), 8));
  c.colour_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(number_or_zero(state, "ccamo_count"), 0xFFFFFFFDu) + 2);
  c.scale = static_cast<std::uint32_t>(std::min<std::uint64_t>(number_or_zero(state, "ccamo_scale"), 8));
  c.finish = static_cast<std::uint32_t>(std::min<std::uint64_t>(number_or_zero(state, "ccamo_finish"), 2));
  c.rotation = static_cast<std::uint16_t>(std::min<std::uint64_t>(number_or_zero(state, "ccamo_rotation"), 65535 / 15) * 15);
  for (int n = 1; n <= 4; ++n) {
    if (auto rgb = hex_colour(dvar_get(state, fmt::format("ccamo_rgb{}", n)))) {
      c.colours[static_cast<std::size_t>(n - 1)] = *rgb;
    } else {
      const auto i = std::min<std::uint64_t>(number_or_zero(state, fmt::format("ccamo_color{}", n)), 23);
      c.colours[static_cast<std::size_t>(n - 1)] = kPalette[i];
    }
  }
  return c;
}

Hsv rgb_to_hsv(std::uint32_t packed) {
  const float r = (packed & 0xFF) / 255.0f, g = ((packed >> 8) & 0xFF) / 255.0f, b = ((packed >> 16) & 0xFF) / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv out;
  out.v = mx;
  out.s = mx > 0 ? d / mx : 0.0f;
  if (d > 0) {
    if (mx == r) out.h = 60 * std::fmod(std::fmod((g - b) / d, 6.0f) + 6.0f, 6.0f);
    else if (mx == g) out.h = 60 * ((b - r) / d + 2);
    else out.h = 60 * ((r - g) / d + 4);
  }
  return out;
}

std::uint32_t hsv_to_rgb(float h, float s, float v) {
  const float c = s * v;
  const float hue = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f);
  const float x = c * (1 - std::fabs(std::fmod(hue / 60, 2.0f) - 1));
  const float m = v - c;
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(std::floor(hue / 60))) {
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

std::string packed_hex(std::uint32_t p) { return fmt::format("{:02x}{:02x}{:02x}", p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF); }

void ccamo_command(UiState& state, std::span<const std::string> t) {
  const std::string word = t.empty() ? std::string() : base::to_ascii_lower(t[0]);
  if (word == "ccamoopen") {
    const auto w = signed32(arg(t, 1));
    if (!w) return;
    dvar_set(state, "ccamo_stat", std::to_string(*w));
    const std::int32_t camo = cac_item_unlocked(state, *w);
    const std::int32_t slot = camo >= 300 && camo <= 306 ? camo - 300 : camo == 307 || camo == 308 ? 7 : 0;
    dvar_set(state, "ccamo_slot", std::to_string(slot));
    menu_open(state, "tarnwick_camo_picker");
  } else if (word == "ccamoback") {
    menu_close(state, "tarnwick_camo_picker");
  } else if (word == "ccamoslot") {
    const auto n = unsigned_number(arg(t, 1));
    if (!n || *n >= 8) return;
    dvar_set(state, "ccamo_slot", std::to_string(*n));
    if (custom_camo_slot_get(300 + static_cast<std::int32_t>(*n))) {
      class_slot_camo_set(state, ccamo_stage(state), 300 + static_cast<std::int32_t>(*n));
      (void)stats_save_if_dirty(state.stats);
      menu_close(state, "tarnwick_camo_picker");
      std::vector<std::string> popups;
      for (const auto& e : state.open)
        if (e.name.find("popup_cac_camo") != std::string::npos) popups.push_back(e.name);
      for (const auto& p : popups) menu_close(state, p);
    } else {
      load_slot_into_draft(state, static_cast<std::uint32_t>(*n), true);
    }
  } else if (word == "ccamounequip") {
    class_slot_camo_set(state, ccamo_stage(state), 0);
    (void)stats_save_if_dirty(state.stats);
    camo_picker_open(state);
  } else if (word == "ccamonew" || word == "ccamoedit") {
    load_slot_into_draft(state, ccamo_slot(state), word == "ccamonew");
  } else if (word == "ccamodraft") {
    editor_refresh(state);
  } else if (word == "ccamosave") {
    const std::uint32_t slot = ccamo_slot(state);
    const CustomCamo camo = ccamo_draft_from_dvars(state, slot);
    dvar_set(state, "tarnwick_ccamo_" + std::to_string(slot), custom_camo_to_text(camo));
    custom_camo_slot_stat(300 + static_cast<std::int32_t>(slot), std::make_shared<const CustomCamo>(camo));
    (void)stats_save_if_dirty(state.stats);
    state.edit_menu.reset();
    menu_close(state, "tarnwick_camo_editor");
    camo_picker_open(state);
  } else if (word == "ccamocancel") {
    state.edit_menu.reset();
    menu_close(state, "tarnwick_camo_editor");
  } else if (word == "ccamodelete") {
    const std::uint32_t slot = ccamo_slot(state);
    const std::string key = "tarnwick_ccamo_" + std::to_string(slot);
    if (state.stats.dvars.erase(key)) state.stats.changed = true;
    dvar_set(state, key, "");
    custom_camo_slot_stat(300 + static_cast<std::int32_t>(slot), nullptr);
    if (cac_item_unlocked(state, ccamo_stage(state)) == 300 + static_cast<std::int32_t>(slot))
      class_slot_camo_set(state, ccamo_stage(state), 0);
    (void)stats_save_if_dirty(state.stats);
    camo_picker_open(state);
  } else if (word == "ccamoswatch") {
    const auto n = unsigned_number(arg(t, 1));
    if (!n || *n >= 24) return;
    const auto a = unsigned_number(dvar_get(state, "ccamo_active")).value_or(1);
    const std::uint64_t active = a == 0 ? 1 : std::min<std::uint64_t>(a, 4);
    dvar_set(state, fmt::format("ccamo_color{}", active), std::to_string(*n));
    dvar_set(state, fmt::format("ccamo_rgb{}", active), "");
    editor_refresh(state);
  } else if (word == "ccamocolor") {
    const auto n = unsigned_number(arg(t, 1));
    if (!n) return;
    const std::uint64_t row = *n == 0 ? 1 : std::min<std::uint64_t>(*n, 4);
    const Rgb8 colour = ccamo_draft_from_dvars(state, ccamo_slot(state)).colours[row - 1];
    const Hsv hsv = rgb_to_hsv(pack(colour));
    dvar_set(state, "ccamo_pick_row", std::to_string(row));
    dvar_set(state, "ccamo_pick_was", colour_hex(colour));
    const auto h = static_cast<std::int64_t>(std::round(hsv.h / 10) * 10) % 360;
    const auto s = static_cast<std::int64_t>(std::round(hsv.s * 10) * 10);
    const auto v = static_cast<std::int64_t>(std::round(hsv.v * 10) * 10);
    dvar_set(state, "ccamo_pick_h", std::to_string(h));
    dvar_set(state, "ccamo_pick_s", std::to_string(s));
    dvar_set(state, "ccamo_pick_v", std::to_string(v));
    menu_open(state, "next_camo_color");
    const std::string name = fmt::format("sv_{}_{}", std::clamp<std::int64_t>(s, 0, 100), std::clamp<std::int64_t>(v, 0, 100));
    if (!state.open.empty()) {
      const auto& top = state.open.back();
      for (std::size_t i = 0; i < top.menu->items.size(); ++i)
        if (top.menu->items[i].window.name == name) {
          menu_focus_item(state, std::pair{top.name, std::uint64_t(i)});
          break;
        }
    }
  } else if (word == "ccamocolorhue") {
    dvar_set(state, "ccamo_pick_h", arg(t, 1));
    apply_picker(state);
  } else if (word == "ccamocolorsv") {
    dvar_set(state, "ccamo_pick_s", arg(t, 1));
    dvar_set(state, "ccamo_pick_v", arg(t, 2));
    apply_picker(state);
  } else if (word == "ccamocolordone") {
    menu_close(state, "next_camo_color");
  } else if (word == "ccamocolorcancel") {
    dvar_set(state, "ccamo_rgb" + dvar_get(state, "ccamo_pick_row"), dvar_get(state, "ccamo_pick_was"));
    editor_refresh(state);
    menu_close(state, "next_camo_color");
  }
}

}  // namespace ui::camos
