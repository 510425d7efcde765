#include "game/ui/draw/panels.hpp"

#include <algorithm>
#include <string>

#include "base/number.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/items.hpp"

namespace ui::draw {
namespace {

constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kGrey{0.69f, 0.69f, 0.69f, 1};
constexpr Colour kSoftWhite{1, 1, 1, 0.9f};
constexpr Colour kAccent{1, 0.85f, 0.5f, 0.8f};
constexpr Colour kShade{0, 0, 0, 0.45f};

// The standard unsigned decimal rule: an optional "+", then digits only.
std::optional<std::uint64_t> whole_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  return base::parse_u64(s);
}
std::optional<std::int64_t> signed_number(std::string_view s) {
  bool negative = false;
  if (s.starts_with('-') || s.starts_with('+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  auto v = whole_number(s);
  if (!v || s.starts_with('+') || *v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
}

struct Painter {
  const UiState& state;
  const ScreenPlacement& placement;
  std::vector<DrawCommand>& out;
  std::uint8_t horz = 3;

  void fill(float x, float y, float w, float h, const Colour& c) {
    const PlacedRect r = ui_place_rect(placement, x, y, w, h, horz, 1);
    draw_list_push(out, Fill{c, r.x, r.y, r.w, r.h});
  }
  void image(std::string name, float x, float y, float w, float h) {
    const PlacedRect r = ui_place_rect(placement, x, y, w, h, horz, 1);
    draw_list_push(out, Image{std::move(name), r.x, r.y, r.w, r.h, kWhite});
  }
  // A text of `size` virtual units at (x, y), anchored left, centre or right.
  float text(float x, float y, std::uint8_t anchor, float scale, std::string_view s, const Colour& c) {
    PanelTextContext ctx{state, placement, out, horz};
    return ui_panel_text(ctx, x, y, anchor, scale, s, c);
  }
};

void lobby_panel(const UiState& state, const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  Painter p{state, placement, out, 3};
  // The focused right-hand button's highlight.
  if (state.focus_menu && *state.focus_menu == "private_match")
    for (const auto& e : state.open)
      if (e.name == "private_match" && state.focus_item < e.menu->items.size()) {
        const Rect r = e.menu->items[state.focus_item].window.rect;
        if (r.horz_align != 3) break;
        p.fill(r.x, r.y, r.w, r.h, {1, 0.85f, 0.45f, 0.16f});
        p.fill(r.x, r.y, 3, r.h, {0.85f, 0.82f, 0.45f, 0.95f});
        break;
      }
  // The team columns: the lobby's members come with the lobby screens; until
  // then every column shows its header and an empty count.
  static constexpr const char* kTeams[] = {"MARINES", "OPFOR"};
  static constexpr const char* kIcons[] = {"faction_128_usmc", "faction_128_arab"};
  for (int t = 0; t < 2; ++t) {
    const float x = t == 0 ? -420.0f : -212.0f;
    p.fill(x, 34, 196, 214, kShade);
    p.fill(x, 34, 196, 22, {1, 1, 1, 0.08f});
    p.image(kIcons[t], x + 4, 37, 16, 16);
    p.text(x + 26, 50, 0, 0.3f, kTeams[t], kWhite);
    p.text(x + 188, 50, 2, 0.27f, "0/9", kGrey);
  }
  p.text(-16, 266, 2, 0.24f, "Click a bot to remove it", kGrey);
  p.fill(-420, 284, 404, 82, kShade);
  p.text(-412, 301, 0, 0.27f, "PLAY WITH FRIENDS", kWhite);
  if (dvar_get(state, "ui_pm_code").empty() && !state.edit_menu) p.text(-204, 323, 0, 0.27f, "Enter a code", kGrey);
}

void reticle_panel(const UiState& state, const ScreenPlacement& placement, std::vector<DrawCommand>& out) {
  Painter p{state, placement, out, 3};
  auto small = [&](std::string_view name) -> std::uint64_t {
    auto v = whole_number(dvar_get(state, name));
    return v && *v < 256 ? *v : 0;
  };
  const std::int64_t slot = signed_number(dvar_get(state, "ccamo_ret_stat")).value_or(201);
  (void)slot;  // the class slot's weapon comes with the create-a-class screens
  const std::uint64_t size = small("ccamo_ret_size"), shape = small("ccamo_ret_shape"), colour = small("ccamo_ret_colour");
  static constexpr const char* kColours[] = {"Red", "Green", "Blue", "Yellow", "White", "Cyan", "Magenta", "Orange"};
  static constexpr const char* kShapes[] = {"Classic", "Dot", "Cross", "Circle Dot", "Chevron", "Holo", "T"};
  const std::uint64_t c = std::min<std::uint64_t>(colour, 7), s = std::min<std::uint64_t>(shape, 6);
  const std::uint64_t code = c * 16 + s + (size == 0 ? 512 : size == 2 ? 256 : 0);
  p.text(-422, 52, 0, 18.0f / 48, "THROUGH THE SIGHT", kSoftWhite);
  p.image("tarnwick_reticle_" + std::to_string(code), -333.71429f, 64, 260, 260);
  const char* size_name = size == 0 ? "Small" : size == 2 ? "Large" : "Medium";
  p.text(-422, 350, 0, 18.0f / 48, std::string(kColours[c]) + " " + kShapes[s] + " - " + size_name, kAccent);
  p.text(-422, 374, 0, 14.4f / 48, "Shown when this weapon has a Red Dot Sight.", kGrey);
}

}  // namespace

void menu_draw_panels(const UiState& state, const OpenMenu& entry, const ScreenPlacement& placement,
                      std::vector<DrawCommand>& commands) {
  const std::string& menu_name = entry.menu->window.name;
  if (entry.name == "private_match" && menu_name != "next_lobby") lobby_panel(state, placement, commands);
  if (entry.name == "tarnwick_reticle" && !menu_name.starts_with("next_pick|"))
    reticle_panel(state, placement, commands);
}

}  // namespace ui::draw
