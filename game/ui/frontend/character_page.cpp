/*
 * Rebuilds the supply character menu as a restyled one and paints it. The builder and the painter
 * both run the same item filter and the same row layout, one over the source menu and the other
 * over the rebuilt one, which keeps painted rows on top of their items. The painter copies the
 * shared supply record first, settles which character is worn, and then draws the list, the
 * preview panel and the collected count from that copy. It ignores a menu that doesn't bear the
 * name the builder gives.
 */
#include "game/ui/frontend/character_page.hpp"

#include <array>
#include <set>

#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/lobby_page.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

constexpr std::int32_t kButton = 1;
constexpr NextTextStyle kSmallCaps{16, 0.2f, 1, true}, kTagStyle{13, 0.16f, 1, true};
constexpr Colour kGrey{0.427451f, 0.439216f, 0.411765f, 1};

struct Tier {
  std::string_view word;
  Colour colour;
};
// Indexed by tier number, so the order matters, and the two lookups below cap the index at 3 to
// suit this length.
constexpr std::array<Tier, 4> kTiers{{{"ENLISTED", {0.45f, 0.85f, 0.35f, 1}},
                                      {"VETERAN", {0.35f, 0.60f, 1.00f, 1}},
                                      {"PROFESSIONAL", {0.72f, 0.42f, 1.00f, 1}},
                                      {"ELITE", {1.00f, 0.68f, 0.15f, 1}}}};

// What the paint needs of the supply record, copied under its lock.
struct Collection {
  std::optional<std::string> worn;
  std::set<std::string> owned;
  // The size of the roster, which is worked out separately from the owned set, so don't swap it
  // for owned.size().
  std::size_t count = 1;
};

Collection collection(const MenuCore& core) {
  return core.supply.with([](const ::supply::SupplyState& s) {
    return Collection{s.worn_character, s.owned_characters, ::supply::character_roster(s).size()};
  });
}

// Takes the colour by value, so the caller's own copy keeps its alpha.
Colour faded(Colour c, float a) {
  c[3] = a;
  return c;
}

}  // namespace

// A tier above 3 is read as 3, so a tier of 7 gives "ELITE" and doesn't run off the table.
std::string_view tier_word(std::uint8_t tier) { return kTiers[std::min<std::size_t>(tier, 3)].word; }
Colour tier_colour(std::uint8_t tier) { return kTiers[std::min<std::size_t>(tier, 3)].colour; }

const wardrobe::CharacterDef* item_wear_character(const Item& item) {
  constexpr std::string_view kWord = "\"supplyWear\"";
  const std::size_t at = item.action.find(kWord);
  if (at == std::string::npos) return nullptr;
  // The search starts past the command's own closing quote, so the next quote found opens the key.
  // In "supplyWear" "abc" the word taken is abc.
  const std::size_t open = item.action.find('"', at + kWord.size());
  if (open == std::string::npos) return nullptr;
  const std::size_t close = item.action.find('"', open + 1);
  const std::string_view word = std::string_view(item.action).substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  return wardrobe::find_character_by_key(word);
}

// The pointers lead into menu.items, so the menu must outlive the result and its items must not be
// added to or removed meanwhile. A button whose wear key isn't found is dropped unless it turns
// the page.
std::vector<std::pair<const Item*, const wardrobe::CharacterDef*>> character_menu_items(const Menu& menu) {
  std::vector<std::pair<const Item*, const wardrobe::CharacterDef*>> out;
  for (const Item& item : menu.items) {
    if (item.item_type != kButton) continue;
    const wardrobe::CharacterDef* def = item_wear_character(item);
    if (def || item.action.find("supplyCharPage") != std::string::npos) out.emplace_back(&item, def);
  }
  return out;
}

std::vector<CharacterRow> character_rows_layout(
    std::span<const std::pair<const Item*, const wardrobe::CharacterDef*>> items) {
  std::vector<CharacterRow> out;
  // The column carries a running y from call to call, so the heading must come first and the rows
  // in order. Two characters and a page button land at 226, 274 and 334.
  NextRowColumn column{192};
  out.push_back({column.heading(0, 34), 0, {}});
  // The page button stands apart from the characters.
  for (std::size_t i = 0; i < items.size(); ++i) out.push_back({std::nullopt, i, column.row(items[i].second ? 0 : 12)});
  return out;
}

// Gives nothing when the source has no matching buttons, so the caller must handle an empty
// result.
std::optional<Menu> build_next_character_menu(const Menu& source) {
  const auto items = character_menu_items(source);
  if (items.empty()) return std::nullopt;
  Menu menu = source;
  // Clearing is harmless to the item pointers because they lead into source and not into this
  // copy.
  menu.items.clear();
  menu.window.name = "next_character";
  for (const CharacterRow& row : character_rows_layout(items)) {
    // The heading's index is 0, the same as the first row's, so it has to be skipped before the
    // index is used.
    if (row.header) continue;
    const auto& [item, def] = items[row.index];
    menu.items.push_back(next_item_from_template(*item, row.rect, "char_" + std::to_string(row.index),
                                                 def ? def->display_name : std::string_view("More")));
  }
  // front() is valid here because the item list wasn't empty and each of its entries added a row.
  menu.items.push_back(next_back_item(menu.items.front(), source.on_esc));
  return menu;
}

void draw_next_character_at(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                            const FrontEndView& front_end, const OpenMenu& entry, float width, float height,
                            std::vector<DrawCommand>& list, std::int64_t now_ms) {
  if (!entry.menu || entry.menu->window.name != "next_character") return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  const float a = next_page_fade(now_ms, front_end.next_opened.character);
  c.alpha = a;
  next_draw_loadout_backdrop(c);
  next_draw_standard_header(c, "Loadout", "Character");
  // The record is copied out at once rather than held while drawing.
  const Collection have = collection(core);
  // This entry's address serves as its identity: the tick, the panel and the "Worn in matches"
  // text compare pointers with it. The lookups must therefore keep returning the catalogue's own
  // entries and not copies.
  const wardrobe::CharacterDef& worn = wardrobe::find_character_def(have.worn, have.owned);
  const std::optional<std::string_view> focused = next_focused_name(core, entry);

  // The list slides in from the left and the panel below from the right as the page fades in. At a
  // fade of 0.5 each is 10 units off, and at 1 both are in place.
  c.dx = -20 * (1 - a);
  const auto items = character_menu_items(*entry.menu);
  for (const CharacterRow& row : character_rows_layout(items)) {
    if (row.header) {
      next_draw_image_region(c, {95.3f, *row.header - 2, 21.4f, 20}, "next:icons_menu",
                             next_atlas_cell("next:icons_menu", 3), kAccent);
      next_draw_column_heading(c, 132, *row.header, "Collected");
      continue;
    }
    const auto& [item, def] = items[row.index];
    const NextRect& r = row.rect;
    const bool on = focused == std::optional<std::string_view>(item->window.name);
    if (!def) {
      next_draw_chevron_button(c, r, item->text, on);
      continue;
    }
    next_draw_list_row(c, r, def->display_name, on, std::nullopt);
    const Colour tier = tier_colour(def->tier());
    next_draw_solid(c, {r.x, r.y + 8, 4, r.h - 16}, tier);
    const float cy = r.y + r.h / 2;
    // The tags are laid from right to left, each starting from the measured width of the one
    // before. With right at 636 and a tier word 60 wide, the origin text ends at 562. A focused
    // row starts 32 units further in.
    const float right = r.x + r.w - (on ? 52.0f : 20.0f);
    const float tw = next_draw_text(c, right, cy - 6.5f, kTagStyle, tier_word(def->tier()), faded(tier, 0.9f), Align::Right);
    const float ox = right - tw - 14;
    const float ow = next_draw_text(c, ox, cy - 6.5f, kTagStyle, def->game(), kGrey, Align::Right);
    if (def == &worn)
      next_draw_atlas_icon(c, "next:icons_menu", 8, ox - ow - 26 - 10.8f, cy, 21.6f, 21.6f, kAccent);
  }

  // The highlighted character when the profile may wear it, else the worn one.
  const wardrobe::CharacterDef* shown = &worn;
  if (const auto* h = wardrobe::find_character_by_key(dvar_get(core, "ui_character_highlighted")))
    if (&wardrobe::find_character_def(std::string(h->key), have.owned) == h) shown = h;
  const Colour tier = tier_colour(shown->tier());
  c.dx = 20 * (1 - a);
  next_draw_frame_panel(c, {826, 192, 998, 780}, 84, 1);
  next_draw_glow(c, {1025, 232, 600, 560}, faded(tier, 0.06f));
  next_draw_preview(c, {946, 216, 758, 560}, 1010, "char:" + std::string(shown->key), 0, "");
  const float tw = next_draw_text(c, 870, 802, kSmallCaps, tier_word(shown->tier()), tier, Align::Left);
  next_draw_text(c, 870 + tw + 18, 802, kSmallCaps, shown->game(), kMuted, Align::Left);
  next_draw_text(c, 870, 828, {56, 0.02f, 2, true}, shown->display_name, kText, Align::Left);
  const bool wearing = shown == &worn;
  next_draw_text(c, 870, 898, {20, 0, 0, false}, wearing ? "Worn in matches" : "Select to wear",
                 wearing ? kAccent : kMuted, Align::Left);
  next_draw_text(c, 1480, 862, kTagStyle, "Collected", kMuted, Align::Left);
  const auto total = static_cast<float>(wardrobe::kCharacterCount);
  next_draw_text(c, 1780, 854, {26, 0, 1, false},
                 std::to_string(have.count) + " / " + std::to_string(wardrobe::kCharacterCount), kText, Align::Right);
  next_draw_solid(c, {1480, 898, 300, 6}, {1, 1, 1, 0.12f});
  // The fill isn't clamped, so it relies on the count staying within the catalogue's total. In a
  // catalogue of 40, 10 collected would fill 75 of the 300 units.
  next_draw_solid(c, {1480, 898, 300 * static_cast<float>(have.count) / total, 6}, kAccent);

  // Cleared so that the footer, like the header, stays still while the two halves slide.
  c.dx = 0;
  const std::array<Prompt, 2> prompts{{{0, "Wear"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

// Supplies the current time to the painter above, which takes it as an argument so a caller can
// choose the moment of the fade.
void draw_next_character(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         const FrontEndView& front_end, const OpenMenu& entry, float width, float height,
                         std::vector<DrawCommand>& list) {
  if (!entry.menu || entry.menu->window.name != "next_character") return;
  draw_next_character_at(core, stats, content, front_end, entry, width, height, list, next_now_ms(core));
}

}  // namespace ui::frontend
