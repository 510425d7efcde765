/*
 * Draws the combat record and emblem editor by appending draw commands to the caller's list, so
 * whatever is drawn later lies on top. draw_next_combat_record first checks that the open menu is
 * a restyled one, then builds a canvas and paints backdrop, header, section dividers, navigation
 * rows, one page and the footer. Nothing is laid out here for the navigation: positions come from
 * the rectangles that the restyling step left in the menu's items. The current tab, filter and
 * focus are read afresh from the menu core on each call, and no state is kept between frames.
 */
#include "game/ui/frontend/record_painter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/menu.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/frontend/record_restyle.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/frontend/widgets.hpp"

namespace ui::frontend {
namespace {

using drelk::zone::generic::Item;
using record::kBackdrop;

// Compared with row texts to tell tab rows from filter rows, so these must match the menu's button
// labels exactly.
constexpr const char* kTabNames[] = {"Overview", "Weapons", "Challenges", "Identity", "Calling Cards"};

// Exact, case-sensitive match on the row's label; a label not in the table gives no icon, and
// nav_rows then tries the paging arrows.
std::optional<std::uint32_t> nav_icon(std::string_view text) {
  static constexpr std::pair<std::string_view, std::uint32_t> kIcons[] = {
      {"Overview", 0},   {"Attachments", 1}, {"Weapons", 2},     {"Identity", 3},
      {"Camos", 5},      {"Edit Emblem", 7}, {"Calling Cards", 7}, {"All", 8},
      {"All weapons", 8}, {"Save Emblem", 8}, {"Save Name & Clan Tag", 8}, {"Career", 9},
      {"Challenges", 9}, {"Choose Calling Card", 10}};
  for (const auto& [t, i] : kIcons)
    if (t == text) return i;
  return std::nullopt;
}

// Tells whether a row stands for the current tab or filter by looking for the command with that
// number in its action, such as "combatTab 2". Outside the emblem view, a row labelled with a tab
// name is judged by the tab alone; other rows fall through to the filter test.
bool selected_row(const Item& row, bool emblem_view, std::uint64_t tab, std::uint64_t filter) {
  if (!emblem_view) {
    const bool is_tab = std::find(std::begin(kTabNames), std::end(kTabNames), row.text) != std::end(kTabNames);
    if (is_tab) return row.action.find(fmt::format("combatTab {}", tab)) != std::string::npos;
  }
  return row.action.find(fmt::format("combatFilter {}", filter)) != std::string::npos;
}

// The order matters: the solid goes under the picture, then a ramp over the left half and a
// translucent veil over everything darken the picture for the text drawn later.
void background(NextCanvas& c) {
  const NextRect area = next_visible_area(c);
  next_draw_solid(c, area, kBackdrop);
  next_draw_image(c, next_cover_fit(area, 1.7768332f), "next:bg_barracks", kWhite);
  next_draw_ramp(c, {area.x, area.y, area.w / 2, area.h}, kBackdrop, 0.9f, 0, false);
  next_draw_solid(c, area, {kBackdrop[0], kBackdrop[1], kBackdrop[2], 0.45f});
}

void nav_rows(NextCanvas& c, const OpenMenu& entry, bool emblem_view) {
  // The same limit as in the page switch of draw_next_combat_record, so that the highlighted tab
  // and the page shown agree: a stored 7 gives 4 in both places.
  const std::uint64_t tab = std::min<std::uint64_t>(combat_record::record_setting_number(c.core, "cr_tab"), 4);
  const std::uint64_t filter = combat_record::record_setting_number(c.core, "cr_filter");
  for (const Item* row : combat_nav_rows(entry.menu->items)) {
    const NextRect r = record_canvas_rect(row->window.rect);
    const bool focused = record::item_focused(c.core, entry, *row);
    next_draw_list_row(c, r, row->text, focused, std::nullopt);
    const float right = r.x + r.w, cy = r.y + r.h / 2;
    if (const auto icon = nav_icon(row->text)) {
      // The icon moves 32 units further left on a focused row. For a row from 96 to 656, its
      // centre is at 621 unfocused and 589 focused.
      const float left = right - (focused ? 78 : 46);
      next_draw_atlas_icon(c, "next:icons_menu", *icon, left + 11, cy, 22, 22,
                           focused ? kText : Colour{kMuted[0], kMuted[1], kMuted[2], 0.6f});
    } else if (row->text == "Next") {
      // Two strokes meeting at right - 30 make an arrowhead pointing right; the branch below
      // mirrors it.
      next_draw_line(c, right - 38, cy - 8, right - 30, cy, 2.5f, kMuted);
      next_draw_line(c, right - 30, cy, right - 38, cy + 8, 2.5f, kMuted);
    } else if (row->text == "Previous" || row->text == "Previous gun") {
      next_draw_line(c, right - 30, cy - 8, right - 38, cy, 2.5f, kMuted);
      next_draw_line(c, right - 38, cy, right - 30, cy + 8, 2.5f, kMuted);
    }
    // Drawn after the list row, so the accent-coloured label covers the plain one. A focused row
    // keeps its focus look even when it is also the selected one.
    if (!focused && selected_row(*row, emblem_view, tab, filter))
      next_draw_text(c, r.x + 24, cy - 14, {28, 0.01f, 1, false}, row->text, kAccent, Align::Left);
  }
}

}  // namespace

namespace record {

// Compares by name and action, not by address, so the item passed may be a copy. Items that share
// both count as focused together. A focus index past the end of the menu's items means nothing is
// focused.
bool item_focused(const MenuCore& core, const OpenMenu& entry, const Item& item) {
  const auto index = next_focused_index(core, entry);
  if (!index || *index >= entry.menu->items.size()) return false;
  const Item& f = entry.menu->items[*index];
  return f.window.name == item.window.name && f.action == item.action;
}

}  // namespace record

// The name is a picture of the stats table; with no preview slot the draw pass
// shows that picture, fitted and centred in the rectangle.
void next_draw_model_preview(NextCanvas& c, const NextRect& r, std::string_view name) {
  // Positions go from canvas to window by adding the canvas offset, scaling, then adding the
  // window origin; sizes are only scaled. At half scale with no offsets, x 100 and width 224
  // become 50 and 112.
  draw::draw_list_push(c.list, draw::Preview{std::string(name), std::string(name), (r.x + c.dx) * c.s + c.ox, (r.y + c.dy) * c.s + c.oy,
                                             r.w * c.s, r.h * c.s, 0, std::nullopt});
}

void draw_combat_page_indicator(NextCanvas& c, std::uint64_t count, std::uint64_t per_page) {
  // Rounds up, so 41 entries at 20 per page give (41 + 19) / 20 = 3 pages. An empty list still
  // counts as one page. per_page must not be zero, as it is the divisor.
  const std::uint64_t pages = std::max<std::uint64_t>(1, (count + per_page - 1) / per_page);
  next_draw_text(c, 1824, 162, {13, 0.16f, 1, true},
                 fmt::format("Page {} / {}  \u00b7  {} entries",
                             combat_record::combat_record_page(c.core, count, per_page) + 1, pages, count),
                 kMuted, Align::Right);
}

// The text column starts 180 units from the left edge, clear of the 120-unit emblem square, and
// the XP bar hangs from the bottom edge. The height must be above zero, since the banner's tile
// count divides by it.
void draw_player_card(NextCanvas& c, const NextRect& r) {
  const StatsStore& st = c.stats;
  const auto& card = combat_record::calling_cards()[combat_record::selected_calling_card(st)];
  // The banner repeats the card's image in squares as high as the card. A 500 x 200 card needs
  // ceil(2.5) = 3 tiles.
  const int tiles = static_cast<int>(std::ceil(r.w / r.h));
  for (int i = 0; i < tiles; ++i) {
    // The last tile is cut to the space left, and its source region by the same share, so the
    // image is cropped, not squeezed: 100 units left of 200 show its left half.
    const float x = r.x + i * r.h, w = std::min(r.h, r.x + r.w - x);
    next_draw_image_region(c, {x, r.y, w, r.h}, card.image, {0, 0, w / r.h, 1}, {0.62f, 0.62f, 0.62f, 1});
  }
  next_draw_ramp(c, r, kShade, 0.85f, 0.2f, false);
  next_draw_nine_slice(c, {r.x - 6, r.y - 6, r.w + 12, r.h + 12}, "next:panels/frame_big", 569, 256, 84, 1, kWhite);
  const std::int32_t xp = stat_get(st, 2301);
  const RankRecord rank = rank_for_xp(*c.content, xp);
  std::optional<Emblem> emblem;
  // An emblem is drawn only if the dvar exists and its text decodes; otherwise the rank icon takes
  // the square, and with no icon either it stays empty.
  if (auto it = st.dvars.find("tarnwick_emblem"); it != st.dvars.end()) emblem = combat_record::emblem_from_hex(it->second);
  if (emblem) draw_emblem_grid(c, *emblem, {r.x + 32, r.y + 28, 120, 120}, false);
  else if (!rank.icon.empty()) next_draw_image(c, {r.x + 32, r.y + 28, 120, 120}, rank.icon, kWhite);
  const float cx = r.x + 180;
  next_draw_text(c, cx, r.y + 30, {16, 0.2f, 1, true}, card.title, kAccent, Align::Left);
  next_draw_text(c, cx, r.y + 56, {52, 0.02f, 2, false}, combat_record::player_identity(st), kText, Align::Left);
  if (!rank.icon.empty()) next_draw_image(c, {cx, r.y + 120, 30, 30}, rank.icon, kWhite);
  next_draw_text(c, cx + 40, r.y + 124, {22, 0, 1, false}, fmt::format("{}  \u00b7  Level {}", rank.name, rank.level),
                 kMuted, Align::Left);
  // Leaves a margin of 40 units to the card's right edge; the XP line above the bar ends at the
  // same point.
  const float bw = r.x + r.w - cx - 40;
  next_draw_solid(c, {cx, r.y + r.h - 26, bw, 6}, {1, 1, 1, 0.14f});
  next_draw_solid(c, {cx, r.y + r.h - 26, bw * std::clamp(next_xp_fraction(rank, xp), 0.0f, 1.0f), 6}, kAccent);
  // No next threshold means the top rank. The subtraction is done in 64 bits so that it cannot
  // overflow, and the result is held at zero or above.
  const std::string line = rank.next_first_xp
                               ? fmt::format("{} XP to next level", std::max<std::int64_t>(std::int64_t{*rank.next_first_xp} - xp, 0))
                               : std::string("Maximum rank");
  next_draw_text(c, cx + bw, r.y + r.h - 56, {13, 0.16f, 1, true}, line, kMuted, Align::Right);
}

void draw_next_combat_record(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const ClassEditor& class_editor, const OpenMenu& entry, float width, float height,
                             std::vector<draw::DrawCommand>& list) {
  // The null check comes first because the menu is read right below.
  if (!entry.menu || (entry.name != "combat_record" && entry.name != "combat_emblem")) return;
  const std::string& name = entry.menu->window.name;
  // An open menu may carry the right entry name but still have its classic layout; then nothing is
  // added to the list.
  if (name != "next_record" && name != "next_emblem") return;
  const bool emblem_view = name == "next_emblem";
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  background(c);
  next_draw_standard_header(c, emblem_view ? "Combat Record  /  Identity" : "Barracks",
                            emblem_view ? "Emblem Editor" : "Combat Record");
  for (const Item& i : entry.menu->items)
    if (i.window.name.starts_with("crsec_")) {
      // Section headers are items whose name holds the label: dropping the six characters of
      // "crsec_" turns "crsec_Pages" into "Pages".
      const NextRect r = record_canvas_rect(i.window.rect);
      next_draw_label_divider(c, r.x, r.y, r.w, std::string_view(i.window.name).substr(6));
    }
  nav_rows(c, entry, emblem_view);
  if (emblem_view) {
    record::draw_emblem_view(c, class_editor, entry);
  } else {
    // Values above 4 show the cards page, and 0 falls to the default, the overview.
    switch (std::min<std::uint64_t>(combat_record::record_setting_number(core, "cr_tab"), 4)) {
      case 1: record::draw_weapons_page(c, entry); break;
      case 2: record::draw_challenges_page(c, entry); break;
      case 3: record::draw_identity_page(c, entry); break;
      case 4: record::draw_cards_page(c, entry); break;
      default: record::draw_overview_page(c); break;
    }
  }
  const Prompt prompts[] = {{0, "Select"}, {1, "Back"}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace ui::frontend
