/*
 * Adds supply features to existing menus in two ways: the builders return a changed copy of a menu
 * made by cloning rows it already has, and supply_menu_draw paints an overlay for an open menu.
 * The overlay picks one of four drawing routines from the menu's names and runs it with the supply
 * record locked. Builders return nothing when the row or stat index they rely on is absent. The
 * popup buttons pass the same slot numbers that the overlay reads, the menu's stat index plus 1
 * and plus 3, so both sides must change together.
 */
#include "game/ui/supply/classic_menus.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/challenge_items.hpp"
#include "game/ui/camos/class_loadout.hpp"
#include "game/ui/camos/menu_clone.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/ui/supply/reward_card.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::supply {

namespace {

namespace gen = drelk::zone::generic;
using expr::Op;

constexpr draw::Colour kStandard{0.69f, 0.69f, 0.69f, 1.0f};
constexpr draw::Colour kGold{1.0f, 0.68f, 0.15f, 1.0f};
constexpr draw::Colour kBetter{0.55f, 0.95f, 0.55f, 1.0f};
constexpr draw::Colour kWorse{1.0f, 0.45f, 0.4f, 1.0f};
constexpr draw::Colour kPanel{0, 0, 0, 0.35f};
// The y positions of the rows used as templates for new buttons; a menu without a button at that
// height in its left column is not extended.
constexpr float kHubHeight = 250, kPopupHeight = 198;

// Both tests matter: x is relative to the horizontal alignment, so a small x under another
// alignment is a different place on screen.
bool left_column(const Item& i) { return i.window.rect.horz_align == 1 && i.window.rect.x < 230; }

// Runs of five entries: OP_LOCALVARINT, "ui_highlight", ")", "==", n.
template <class E, class F>
void for_highlights(E& e, F&& f) {
  // Written as i + 5 <= size because size - 5 would wrap round for an expression shorter than five
  // entries.
  for (std::size_t i = 0; i + 5 <= e.size(); ++i)
    if (expr::menu_action_ui_highlight(std::span<const gen::ExprEntry>(e).subspan(i, 5)))
      f(std::get<gen::ExprInt>(e[i + 4]));
}

gen::Expression literal_text(std::string_view text) {
  return {gen::ExprOp{Op::OP_LEFTPAREN}, gen::ExprString{std::string(text)}};
}
// Refers to the setting by name rather than copying its value, so the label is looked up when the
// expression is evaluated.
gen::Expression setting_text(std::string_view setting) {
  return {gen::ExprOp{Op::OP_DVARSTRING}, gen::ExprString{std::string(setting)}, gen::ExprOp{Op::OP_RIGHTPAREN}};
}

// A row can also hold decoration, and cloning a row without an item of type 1 would give nothing
// to click.
bool has_button(const std::vector<Item>& row) {
  return std::any_of(row.begin(), row.end(), [](const Item& i) { return i.item_type == 1; });
}

draw::Colour tier_colour(std::uint8_t tier, float alpha = 1) {
  const auto& c = supply_tier(tier).colour;
  return {c[0], c[1], c[2], alpha};
}

// The result is the number supply_source_label takes; a weapon with neither prefix counts as 0.
std::uint8_t variant_game(std::string_view weapon) {
  if (weapon.starts_with("peskar_")) return 1;
  if (weapon.starts_with("ulkor_")) return 2;
  return 0;
}

}  // namespace

// Builds one line per modifier, with the amount shown as repeated signs and the flag telling
// whether it is an improvement. An amount of -2 on the second stat gives "--ACCURACY" and false;
// an amount of 0 gives the bare name and false.
std::vector<std::pair<std::string, bool>> variant_modifier_lines(const loadout::WeaponVariant& v) {
  static constexpr std::string_view kNames[] = {"DAMAGE", "ACCURACY", "RANGE", "FIRE RATE", "HANDLING", "MOBILITY"};
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& m : v.modifiers) {
    const auto kind = static_cast<std::size_t>(m.stat);
    // Widening before negating keeps the most negative 32-bit amount from overflowing.
    const std::uint32_t n = m.amount < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(m.amount))
                                         : static_cast<std::uint32_t>(m.amount);
    // The cap of 16 signs bounds the length of the line whatever amount the data holds.
    std::string text(std::min<std::uint32_t>(n, 16), m.amount > 0 ? '+' : '-');
    text += kind < std::size(kNames) ? kNames[kind] : "";
    out.emplace_back(std::move(text), m.amount > 0);
  }
  return out;
}

// Accepts a whole decimal number and nothing else: "12" and "+12" give 12, while empty text, "12x"
// or a value too large for 32 bits give no value. Callers can therefore tell an unset setting from
// a stored 0.
std::optional<std::int32_t> supply_setting_int(const MenuCore& core, std::string_view name) {
  const std::string text = dvar_get(core, name);
  std::int32_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars does not accept a leading plus, so it is skipped by hand.
  if (b != e && *b == '+') ++b;
  const auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || b == e) return std::nullopt;
  return v;
}

// Takes the item number stored in the slot's stat, finds it in column 0 of the table and returns
// column 4 of that row. The content handle is dereferenced, so it must not be null.
std::string supply_slot_weapon(const StatsStore& stats, const assets::ContentHandle& content, std::int32_t slot) {
  return ui_table_lookup(*content, "mp/statstable.csv", 0, std::to_string(stat_get(stats, slot)), 4);
}

namespace {

// The variant the supply record equips for a class slot and its weapon, when owned.
const loadout::WeaponVariant* equipped_variant(const ::supply::SupplyState& s, std::int32_t slot, std::string_view weapon) {
  return camos::slot_equipped_variant(s, slot, weapon);
}

}  // namespace

// Finds the camo number in column 11, takes column 3 as a text key and localizes it, with "@"
// marking it as a key.
std::string supply_camo_name(const assets::ContentHandle& content, std::uint64_t camo) {
  return localize_text(*content,
                       "@" + ui_table_lookup(*content, "mp/attachmenttable.csv", 11, std::to_string(camo), 3));
}

namespace {

// Draws the summary panel on the left and the three reward places on the right. The places move
// from box to card purely by comparing the given time with the opening time, so nothing is stored
// between frames.
void draw_drops(SupplyDrawContext& c, const ::supply::SupplyState& s, std::int64_t now) {
  c.horz_align = 1;
  supply_draw_fill(c, 0, 64, 222, 182, kPanel);
  const std::uint32_t drops = s.unopened_drops;
  supply_draw_text(c, 14, 92, 0, 0.375f, supply_drop_count_text(drops), drops > 0 ? kGold : kStandard);
  // Progress beyond the interval makes the difference negative, which supply_time_left shows as
  // 0:00.
  const float interval = c.core.supply.interval;
  supply_draw_text(c, 14, 112, 0, 0.3f, "Next drop in " + supply_time_left(interval - s.progress) + " of match time",
                   kStandard);
  // Ids unknown to the catalogue are left out, so the count covers the same set as the total
  // beside it.
  std::size_t variants = 0;
  for (const auto& [id, copies] : s.owned_variants)
    if (loadout::weapon_catalog_find(id)) ++variants;
  supply_draw_text(c, 14, 128, 0, 0.3f,
                   fmt::format("Variants collected: {} of {}", variants, loadout::weapon_catalog().size()), kStandard);
  supply_draw_text(c, 14, 144, 0, 0.3f,
                   fmt::format("Characters collected: {} of {}", ::supply::character_roster(s).size(), wardrobe::kCharacterCount),
                   kStandard);
  supply_draw_text(c, 14, 170, 0, 0.3f, "Each drop holds 3 variants or characters:", kStandard);
  float y = 186;
  for (const SupplyTier& t : SUPPLY_TIERS) {
    // The drawn width of the name places the text after it, so names of different lengths keep a
    // gap of 6.
    const float w = supply_draw_text(c, 14, y, 0, 0.3f, t.name, {t.colour[0], t.colour[1], t.colour[2], 1});
    supply_draw_text(c, 14 + w + 6, y, 0, 0.3f, fmt::format("{}%  {}", t.chance, t.contents), kStandard);
    y += 16;
  }
  const std::optional<std::int32_t> opened = supply_setting_int(c.core, "ui_supply_opened");
  // Adds 450 before the first reveal, in 64 bits so that a setting near the 32-bit limit cannot
  // overflow. An unset or unreadable setting leaves no opening time, and the stored rewards then
  // show at once.
  const std::optional<std::int64_t> opening = opened ? std::optional<std::int64_t>(*opened + 450LL) : std::nullopt;
  c.horz_align = 3;
  for (std::uint32_t m = 0; m < 3; ++m) {
    // The places start at -446, -302 and -158; each is 136 wide, which leaves a gap of 8. The
    // caption below at -234 is centred on the middle one.
    const float x = -446 + 144.0f * static_cast<float>(m);
    const SupplySlotShow show = supply_slot_show(m < s.last_rewards.size(), opening, now, m);
    // A place past the end of the rewards always comes back as a box, so last_rewards is indexed
    // only where an entry exists.
    const std::optional<RewardRecord> reward = show.box ? std::nullopt : reward_record(s.last_rewards[m]);
    if (reward)
      supply_reward_card_draw(c, x, *reward, s.last_rewards[m].is_new, m, show.card_age, now);
    else
      supply_box_draw(c, x, now, show.pulsing);
  }
  if (s.last_rewards.empty())
    supply_draw_text(c, -234, 352, 1, 0.33f,
                     drops > 0 ? "Open a supply drop to see what's inside" : "Play matches to earn supply drops",
                     kStandard);
}

// Ticks the equipped variant among the visible equip items, then describes the highlighted
// variant, or the standard weapon when the highlighted id is not in the catalogue. Without a
// readable slot setting it draws nothing.
void draw_variants(SupplyDrawContext& c, const OpenMenu& entry, const ::supply::SupplyState& s) {
  const auto slot = supply_setting_int(c.core, "ui_supply_slot");
  if (!slot) return;
  const std::string weapon = supply_slot_weapon(c.stats, c.content, *slot);
  const auto* equipped = equipped_variant(s, *slot, weapon);
  // "none" stands in for an absent variant, so an item whose action equips "none" is the one
  // ticked.
  const std::string equipped_id = equipped ? equipped->id : "none";
  const Menu& menu = *entry.menu;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const Item& item = menu.items[i];
    // The text search comes first so that visibility is evaluated only for items that could carry
    // a tick.
    if (item.action.find("\"supplyEquip\"") == std::string::npos ||
        !menu_item_visible(c.core, c.stats, c.content, c.browser, entry, i))
      continue;
    const auto variant = script_supply_equip_args(item.action);
    if (!variant) continue;
    const bool on = base::iequals(*variant, equipped_id);
    // This goes straight to ui_place_rect, so the vertical offset that the supply_draw helpers add
    // themselves has to be added here.
    const draw::PlacedRect r = draw::ui_place_rect(c.placement, item.window.rect.x + 4, item.window.rect.y + 3 + c.y_offset,
                                                   12, 12, item.window.rect.horz_align, item.window.rect.vert_align);
    draw::draw_list_push(c.commands,
                         draw::Image{on ? "hud_checkbox_checked" : "hud_checkbox_clear", r.x, r.y, r.w, r.h, {1, 1, 1, 1}});
  }
  c.horz_align = 1;
  const std::string name = combat_record::weapon_display_name(c.content, weapon);
  if (const auto* v = loadout::weapon_catalog_find(dvar_get(c.core, "ui_variant_highlighted"))) {
    supply_draw_text(c, 236, 156, 0, 0.4583f, v->display_name, tier_colour(v->tier));
    supply_draw_text(c, 236, 172, 0, 0.3f,
                     name + "  |  " + std::string(supply_tier(v->tier).name) + "  |  " +
                         std::string(supply_source_label(variant_game(v->weapon))),
                     kStandard);
    float y = 196;
    const auto lines = variant_modifier_lines(*v);
    for (const auto& [text, better] : lines) {
      supply_draw_text(c, 236, y, 0, 0.33f, text, better ? kBetter : kWorse);
      y += 16;
    }
    // After the loop y is one step past the last line, so this lands 20 below that line: two
    // modifiers sit at 196 and 212, and the camo at 232. With no modifiers it takes 200.
    if (v->camo != 0)
      supply_draw_text(c, 236, lines.empty() ? 200 : y - 16 + 20, 0, 0.28f,
                       "Signature camo: " + supply_camo_name(c.content, v->camo), kGold);
    return;
  }
  supply_draw_text(c, 236, 156, 0, 0.4583f, "Standard Issue", {1.0f, 0.8f, 0.4f, 1.0f});
  supply_draw_text(c, 236, 172, 0, 0.3f, "The " + name + " as issued.", kStandard);
  // Ownership is judged by each variant's weapon, so owning variants of other guns still leads to
  // the hint below.
  const bool owns = std::any_of(s.owned_variants.begin(), s.owned_variants.end(), [&](const auto& kv) {
    const auto* v = loadout::weapon_catalog_find(kv.first);
    return v && base::iequals(v->weapon, weapon);
  });
  if (!owns) {
    supply_draw_text(c, 236, 200, 0, 0.3f, "No " + name + " variants yet.", kStandard);
    supply_draw_text(c, 236, 214, 0, 0.3f, "Supply drops from the main menu hold them.", kStandard);
  }
}

// The first quoted argument after "supplyWear".
std::optional<std::string> wear_argument(std::string_view script) {
  const auto at = script.find("\"supplyWear\"");
  if (at == std::string_view::npos) return std::nullopt;
  const auto open = script.find('"', at + 12);
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = script.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(script.substr(open + 1, close - open - 1));
}

// Marks the worn character in the visible list, adds a source tag to rows with room for it, then
// draws a large preview of the highlighted or worn character.
void draw_characters(SupplyDrawContext& c, const OpenMenu& entry, const ::supply::SupplyState& s) {
  const wardrobe::CharacterDef& worn = wardrobe::find_character_def(s.worn_character, s.owned_characters);
  const Menu& menu = *entry.menu;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const Item& item = menu.items[i];
    if (!menu_item_visible(c.core, c.stats, c.content, c.browser, entry, i)) continue;
    const auto key = wear_argument(item.action);
    if (!key) continue;
    const auto& r = item.window.rect;
    const draw::PlacedRect box = draw::ui_place_rect(c.placement, r.x + 6, r.y + 5, 12, 12, r.horz_align, r.vert_align);
    draw::draw_list_push(c.commands, draw::Image{base::iequals(*key, worn.key) ? "hud_checkbox_checked" : "hud_checkbox_clear",
                                                 box.x, box.y, box.w, box.h, {1, 1, 1, 1}});
    const wardrobe::CharacterDef* def = wardrobe::find_character_by_key(*key);
    // The tick needs only the key, so a row whose key is not in the catalogue still gets its box
    // but no tag.
    if (!def) continue;
    // Works on a copy so that the row's alignment does not carry over into the shared context.
    SupplyDrawContext tag = c;
    tag.horz_align = r.horz_align;
    const std::string_view game = def->game();
    const float tag_w = supply_text_width(tag, 0.22f, game);
    const float name_w = supply_text_width(tag, item.text_scale, def->display_name);
    // The left side is where a right-aligned name begins. In a row 200 wide with a text offset of
    // -10, a name 100 wide starts 90 in; a tag 40 wide needs 22 + 40 + 4 = 66, so it is drawn.
    if (r.x + r.w + item.text_align_x - name_w > r.x + 22 + tag_w + 4)
      supply_draw_text(tag, r.x + 22, r.y + 15, 0, 0.22f, game, {0.69f, 0.69f, 0.69f, 0.75f});
  }
  // The highlighted character when it is the default one or owned, else the worn one.
  const wardrobe::CharacterDef* shown = &worn;
  if (const auto* h = wardrobe::find_character_by_key(dvar_get(c.core, "ui_character_highlighted")))
    if (wardrobe::character_index(*h) == 0 || s.owned_characters.contains(std::string(h->key))) shown = h;
  c.horz_align = 3;
  supply_draw_fill(c, -346, 40, 262, 352, kPanel);
  // The frame repeats the fill's rectangle, so both calls must change together.
  supply_draw_frame(c, -346, 40, 262, 352, tier_colour(shown->tier(), 0.6f));
  const draw::PlacedRect preview = draw::ui_place_rect(c.placement, -338, 48 + c.y_offset, 246, 270, 3, 1);
  draw::draw_list_push(c.commands, draw::Preview{"char:" + std::string(shown->key), "", preview.x, preview.y, preview.w,
                                                 preview.h, 0, std::int32_t{1010}});
  supply_draw_text(c, -215, 344, 1, 0.5f, shown->display_name, tier_colour(shown->tier()));
  supply_draw_text(c, -215, 362, 1, 0.3f, std::string(supply_tier(shown->tier()).name) + "  |  " + std::string(shown->game()),
                   kStandard);
  // Compares addresses, not keys, so "Worn" relies on both lookups yielding the same object for
  // the worn character.
  supply_draw_text(c, -215, 380, 1, 0.28f, shown == &worn ? "Worn" : "Click to wear", {0.69f, 0.69f, 0.69f, 0.8f});
  c.horz_align = 1;
  supply_draw_text(c, 14, 418, 0, 0.3f,
                   fmt::format("Characters collected: {} of {}", ::supply::character_roster(s).size(), wardrobe::kCharacterCount),
                   kStandard);
}

// Shows the names of the equipped variants beside the class slots. The slots are the menu's stat
// index plus 1 and plus 3, so an index of 200 reads 201 and 203; a slot without an equipped
// variant stays blank.
void draw_class_popup(SupplyDrawContext& c, const OpenMenu& entry, const ::supply::SupplyState& s) {
  const auto n = menu_statgetindvar_index(*entry.menu);
  if (!n) return;
  c.horz_align = 3;
  for (auto [k, y] : {std::pair{1, 92.0f}, std::pair{3, 180.0f}}) {
    const std::int32_t slot = *n + k;
    if (const auto* v = equipped_variant(s, slot, supply_slot_weapon(c.stats, c.content, slot)))
      supply_draw_text(c, -349, y, 2, 0.33f, v->display_name, tier_colour(v->tier));
  }
}

}  // namespace

// Indexed by tier number, lowest first, so the order must match the tiers stored with variants and
// characters. The chances are printed as percentages and add up to 100: 55 + 22 + 15 + 8.
const std::array<SupplyTier, 4> SUPPLY_TIERS = {{
    {"ENLISTED", {0.45f, 0.85f, 0.35f}, 55, "guns +1/-1, soldiers", 0.12f},
    {"VETERAN", {0.35f, 0.6f, 1.0f}, 22, "ghillies, NVG, pilots", 0.2f},
    {"PROFESSIONAL", {0.72f, 0.42f, 1.0f}, 15, "guns +2/-1, side cast", 0.28f},
    {"ELITE", {1.0f, 0.68f, 0.15f}, 8, "guns +2+1/-1, leads", 0.4f},
}};

// A tier above 3 falls back to the last entry instead of reading past the array.
const SupplyTier& supply_tier(std::uint8_t tier) { return SUPPLY_TIERS[std::min<std::size_t>(tier, 3)]; }

std::string_view supply_source_label(std::uint8_t game) {
  return game == 1 ? "GRENMARK" : game == 2 ? "OSTVALD" : "HARNAK";
}

// Collects copies of everything at one height in the left column, button and decoration alike. The
// tolerance of half a unit absorbs small differences in the stored positions.
std::vector<Item> supply_column_items(const std::vector<Item>& items, float height) {
  std::vector<Item> out;
  for (const Item& i : items)
    if (left_column(i) && std::fabs(i.window.rect.y - height) <= 0.5f) out.push_back(camos::menu_item_copy(i));
  return out;
}

// Finds the first free highlight number: a menu whose visibility tests go up to 7 gives 8, and one
// with no such test gives 1. Reusing a number would light two rows at once.
std::int32_t supply_items_scan(const std::vector<Item>& items) {
  std::optional<std::int32_t> highest;
  for (const Item& i : items)
    for_highlights(i.visible_exp, [&](const gen::ExprInt& n) { highest = std::max(highest.value_or(n.value), n.value); });
  return highest ? *highest + 1 : 1;
}

// Copies a template row to a new height under its own highlight number. Each item's visibility
// test gets the number, so decoration lights up with its button, while text, action and mouse
// handling change only on the button.
std::vector<Item> supply_row_clone(const std::vector<Item>& row, float y, std::int32_t highlight,
                                   const gen::Expression& text, std::string_view action) {
  std::vector<Item> out;
  for (const Item& source : row) {
    Item it = camos::menu_item_copy(source);
    it.window.rect.y = y;
    // Clearing the name keeps the clone from sharing a name with the item it came from.
    it.window.name.clear();
    camos::expr_set_highlight_index(it.visible_exp, highlight);
    if (it.item_type == 1) {
      it.text_exp = text;
      it.action = std::string(action);
      it.mouse_enter = camos::script_set_highlight_index(it.mouse_enter, highlight);
    }
    out.push_back(std::move(it));
  }
  return out;
}

// Makes room for two buttons above the template row at 250 by raising the items higher up, then
// places clones at 202 and 226.
std::optional<Menu> supply_hub_items(const Menu& menu) {
  const std::vector<Item> row = supply_column_items(menu.items, kHubHeight);
  if (!has_button(row)) return std::nullopt;
  // Scanned before anything is added, so h and h + 1 are both unused by the original items.
  const std::int32_t h = supply_items_scan(menu.items);
  Menu copy = camos::menu_def_clone(menu);
  // Moves only original items, as the clones are added afterwards. One at 226 goes to 178, which
  // frees two steps of 24; the template row at 250 stays put.
  for (Item& i : copy.items)
    if (left_column(i) && i.window.rect.y < 226.5f) i.window.rect.y -= 48;
  for (Item& i : supply_row_clone(row, 202, h, literal_text("Character"),
                                  "\"play\" \"mouse_click\" ; \"open\" \"supply_character\" ; "))
    copy.items.push_back(std::move(i));
  for (Item& i : supply_row_clone(row, 226, h + 1, setting_text("ui_supply_label"),
                                  "\"play\" \"mouse_click\" ; \"open\" \"supply_drops\" ; "))
    copy.items.push_back(std::move(i));
  return copy;
}

// Adds the two variant buttons to a class popup. It needs both a stat index in the menu's opening
// script and a button row at the template height.
std::optional<Menu> supply_variant_items(const Menu& menu) {
  const auto n = menu_statgetindvar_index(menu);
  if (!n) return std::nullopt;
  const std::vector<Item> row = supply_column_items(menu.items, kPopupHeight);
  if (!has_button(row)) return std::nullopt;
  const std::int32_t h = supply_items_scan(menu.items);
  Menu copy = camos::menu_def_clone(menu);
  // A divider is recognised by its shape, 8 high and of type 0. It is optional: without one the
  // buttons are still added, only with no line above them.
  const auto divider = std::find_if(menu.items.begin(), menu.items.end(), [](const Item& i) {
    return left_column(i) && i.window.rect.h == 8 && i.item_type == 0;
  });
  if (divider != menu.items.end()) {
    Item d = camos::menu_item_copy(*divider);
    // The divider is 8 high, so from 246 it ends at 254, exactly where the first button begins.
    d.window.rect.y = 246;
    copy.items.push_back(std::move(d));
  }
  const auto action = [](std::int64_t stat) {
    return fmt::format("\"play\" \"mouse_click\" ; \"uiScript\" \"supplyVariants\" \"{}\" ; ", stat);
  };
  // The number passed is the class slot, index plus 1 for the primary and plus 3 for the
  // secondary, matching draw_class_popup.
  for (Item& i : supply_row_clone(row, 254, h, literal_text("Primary Variant"), action(std::int64_t{*n} + 1)))
    copy.items.push_back(std::move(i));
  for (Item& i : supply_row_clone(row, 278, h + 1, literal_text("Secondary Variant"), action(std::int64_t{*n} + 3)))
    copy.items.push_back(std::move(i));
  return copy;
}

// Reads the number after the first "statgetindvar " in the opening script. The script is
// lowercased first so that any casing matches; text after the digits is ignored, but a missing or
// oversized number gives nothing.
std::optional<std::int32_t> menu_statgetindvar_index(const Menu& menu) {
  const std::string script = base::to_ascii_lower(menu.on_open);
  const auto at = script.find("statgetindvar ");
  if (at == std::string::npos) return std::nullopt;
  // 14 is the length of the search text including its trailing space, so parsing starts at the
  // digits.
  const char* b = script.data() + at + 14;
  const char* e = script.data() + script.size();
  std::int32_t v = 0;
  const auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p == b) return std::nullopt;
  return v;
}

// Returns the second argument of the equip command, which callers compare with variant ids. For
// "supplyEquip" "201" "abc" the result is abc.
std::optional<std::string> script_supply_equip_args(std::string_view script) {
  const auto at = script.find("\"supplyEquip\"");
  if (at == std::string_view::npos) return std::nullopt;
  // Skips the command word with both its quotes, 13 characters, so that the count below starts at
  // the arguments.
  std::string_view rest = script.substr(at + 13);
  // Pieces between double quotes: the fourth is the second quoted argument.
  for (int piece = 0; piece < 3; ++piece) {
    const auto q = rest.find('"');
    if (q == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(q + 1);
  }
  // If the closing quote is missing, the rest of the script is returned, because substr accepts
  // npos as a length.
  const auto end = rest.find('"');
  return std::string(rest.substr(0, end));
}

// Rounds up so that the clock reaches 0:00 only when no time is left: 59.2 becomes 60 and prints
// as 1:00. Negative and non-finite input give 0:00.
std::string supply_time_left(float seconds) {
  const double s = std::isfinite(seconds) ? std::max(0.0, std::ceil(static_cast<double>(seconds))) : 0.0;
  // The cap keeps a huge float within the range of the integer cast, which would otherwise be
  // undefined.
  const auto whole = static_cast<std::uint64_t>(std::min(s, 1e12));
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::string supply_drop_count_text(std::uint32_t drops) {
  if (drops == 0) return "No supply drops to open";
  if (drops == 1) return "1 supply drop to open";
  return fmt::format("{} supply drops to open", drops);
}

// Decides whether a place shows a box or its card, and how old the card is. Places open 550 apart:
// with an opening time of 1450, slot 1 turns at 2000 and slot 2 at 2550, and until then each is a
// pulsing box.
SupplySlotShow supply_slot_show(bool has_item, std::optional<std::int64_t> opened_at, std::int64_t now,
                                std::uint32_t slot) {
  // With no reward to show the box stays, pulsing whenever an opening time is known.
  if (!has_item) return {true, opened_at.has_value(), 0};
  // Without an opening time there is nothing to animate from, so the card gets a fixed age instead
  // of starting a reveal on each draw.
  if (!opened_at) return {false, false, 400};
  const std::int64_t shown_at = *opened_at + 550LL * slot;
  if (now >= shown_at) return {false, false, now - shown_at};
  return {true, true, 0};
}

// Adds the context's vertical offset, so callers pass menu positions without it, and returns the
// width that lets a caller place text after this one.
float supply_draw_text(SupplyDrawContext& c, float x, float y, std::uint8_t anchor, float scale, std::string_view text,
                       const draw::Colour& colour) {
  draw::PanelTextContext ctx{c.content, c.placement, c.commands, c.horz_align};
  return draw::ui_panel_text(ctx, x, y + c.y_offset, anchor, scale, text, colour);
}

// Measures at the real pixel size, then divides by the screen scale, so the result is in the same
// units as menu positions. Missing content, fonts or a usable scale give 0, which callers see as
// text without width.
float supply_text_width(const SupplyDrawContext& c, float scale, std::string_view text) {
  // Written as a negated comparison so that a NaN scale is rejected too.
  if (!c.content || c.content->fonts.empty() || !(c.placement.scale > 0)) return 0;
  const float size = scale * 48.0f * c.placement.scale;
  const auto index = draw::ui_font_for_scale(c.content, 0, size);
  if (index >= c.content->fonts.size()) return 0;
  const auto& font = c.content->fonts[index];
  const float glyph_scale = font.pixel_height > 0 ? size / static_cast<float>(font.pixel_height) : 0.0f;
  return draw::text_measure_utf8(font, text, glyph_scale) / c.placement.scale;
}

void supply_draw_fill(SupplyDrawContext& c, float x, float y, float w, float h, const draw::Colour& colour) {
  const draw::PlacedRect r = draw::ui_place_rect(c.placement, x, y + c.y_offset, w, h, c.horz_align, 1);
  draw::draw_list_push(c.commands, draw::Fill{colour, r.x, r.y, r.w, r.h});
}

// The four strips lie inside the rectangle, so a frame drawn over a fill of the same size does not
// spill past it.
void supply_draw_frame(SupplyDrawContext& c, float x, float y, float w, float h, const draw::Colour& colour) {
  supply_draw_fill(c, x, y, w, 1, colour);
  supply_draw_fill(c, x, y + h - 1, w, 1, colour);
  supply_draw_fill(c, x, y, 1, h, colour);
  supply_draw_fill(c, x + w - 1, y, 1, h, colour);
}

void supply_box_draw(SupplyDrawContext& c, float x, std::int64_t t, bool pulsing) {
  // The sine is shifted into 0 to 1 and scaled to 0 to 0.4. The border's opacity thus swings
  // between 0.5 and 0.9, and a full swing takes about 524 units of time.
  const float g = pulsing ? static_cast<float>((std::sin(0.012 * static_cast<double>(t)) * 0.5 + 0.5) * 0.4) : 0.0f;
  supply_draw_fill(c, x, 50, 136, 280, {0.06f, 0.06f, 0.07f, 0.8f});
  supply_draw_frame(c, x, 50, 136, 280, {0.5f, 0.5f, 0.55f, 0.5f + g});
  supply_draw_fill(c, x + 1, 51, 134, 22, {0.9f, 0.9f, 0.95f, 0.08f});
  supply_draw_text(c, x + 68, 67, 1, 0.3f, "SUPPLY DROP", kStandard);
  supply_draw_text(c, x + 68, 210, 1, 1.2f, "?", {0.8f, 0.8f, 0.85f, 0.35f + g});
}

// Entry point of the overlay; does nothing without a menu and content, which the helpers
// dereference freely.
void supply_menu_draw(ConstMenuRecords state, const OpenMenu& entry, const draw::ScreenPlacement& placement,
                      std::vector<draw::DrawCommand>& commands, std::int64_t now) {
  if (!entry.menu || !state.content.content) return;
  const std::string& own = entry.menu->window.name;
  // Both names are checked: the entry says which menu was opened, and the definition's own name
  // rules out the "next_" variants, which get no overlay here.
  const bool drops = entry.name == "supply_drops" && own != "next_drops";
  const bool variants = entry.name == "supply_variants" && own != "next_variants";
  const bool characters = entry.name == "supply_character" && own != "next_character";
  const bool popup = entry.name.starts_with("menu_cac_") && own != "next_cac_edit";
  if (!drops && !variants && !characters && !popup) return;
  SupplyDrawContext c{state.core, state.stats, state.content.content, state.browser, state.front_end,
                      placement,  commands};
  // The record is locked for the whole overlay.
  state.core.supply.with([&](::supply::SupplyState& s) {
    if (drops) draw_drops(c, s, now);
    else if (variants) draw_variants(c, entry, s);
    else if (characters) draw_characters(c, entry, s);
    else draw_class_popup(c, entry, s);
  });
}

}  // namespace ui::supply
