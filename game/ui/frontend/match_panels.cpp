/*
 * Draws the large panels beside the rows of the in-match menus and finds the texts, emblems and
 * attachment chips they show. The team and match panels use the open menu's items as data,
 * evaluating their text and searching the "m_faction" items for an emblem. The class panel turns a
 * response word into a loadout and lays it out downwards, the height of the primary weapon's chips
 * pushing down what follows. Drawing order is layering order, so each panel's frame comes first.
 * This code keeps no state between paints.
 */
#include "game/ui/frontend/match_panels.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/dev/list_filters.hpp"
#include "game/laser/ray.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/frontend/weapon_bars.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/draw/map_picture.hpp"
#include "game/ui/state_context.hpp"

namespace ui::frontend {
namespace {

// A style whose last field is true is drawn in capitals, so "Your team" comes out as YOURTEAM.
// Descriptions, perk names and chips keep their case.
constexpr NextTextStyle kCaption{16, 0.2f, 1, true};
constexpr NextTextStyle kSmallLabel{13, 0.16f, 1, true};
constexpr NextTextStyle kPanelTitle{52, 0.02f, 2, true};
constexpr NextTextStyle kTeamName{44, 0.02f, 2, true};
constexpr NextTextStyle kPrimaryName{40, 0.02f, 2, true};
constexpr NextTextStyle kSecondaryName{32, 0.02f, 2, true};
constexpr NextTextStyle kDescription{22, 0, 0, false};
constexpr NextTextStyle kPerkName{20, 0, 1, false};
constexpr NextTextStyle kChipStyle{18, 0.02f, 0, false};

constexpr Colour kMapFill{0, 0, 0, 0.5f};
constexpr Colour kMapEdge{1, 1, 1, 0.2f};
constexpr Colour kChipFill{0, 0, 0, 0.45f};
constexpr Colour kChipEdge{1, 1, 1, 0.2f};
// Shared by the team and match panels, whose other positions are written out as numbers. Text at
// 870, 228 and 252 is this rect plus 44, 36 and 60, the same insets the class panel computes.
// Moving the rect means moving those numbers too.
constexpr NextRect kTeamPanel{826, 192, 998, 760};

struct Emblem {
  std::string_view team, image;
};
// The keys must be lower case: the team's name is lowered before an exact comparison.
constexpr std::array<Emblem, 4> kEmblems{{{"opfor", "faction_128_arab"},
                                          {"s.a.s.", "faction_128_dez"},
                                          {"marines", "faction_128_usmc"},
                                          {"spetsnaz", "faction_128_ussr"}}};

// "next:panels/divider" in three pieces of u 0..0.339, 0.339..0.661 and 0.661..1.
void divider_pieces(NextCanvas& c, float x, float y, float end, float middle) {
  next_draw_image_region(c, {x, y, end, 14}, "next:panels/divider", {0, 0, 0.33898306f, 1}, kWhite);
  // Only this piece stretches; the two ends keep the width the caller gives.
  next_draw_image_region(c, {x + end, y, middle, 14}, "next:panels/divider", {0.33898306f, 0, 0.66101694f, 1}, kWhite);
  next_draw_image_region(c, {x + end + middle, y, end, 14}, "next:panels/divider", {0.66101694f, 0, 1, 1}, kWhite);
}

void box_square(NextCanvas& c, const NextRect& r, float scale) {
  next_draw_nine_slice(c, r, "next:panels/box_square", 130, 126, 30, scale, kWhite);
}

std::string attachment_display_name(const assets::ContentHandle& content, std::string_view attachment) {
  // Finds the row whose column 4 holds the attachment and takes column 3 as the key of its display
  // name. Without such a row the raw attachment name is shown.
  const std::string key = ui_table_lookup(*content, "mp/attachmenttable.csv", 4, attachment, 3);
  if (key.empty()) return std::string(attachment);
  return localize_text(*content, key.starts_with('@') ? key : "@" + key);
}

// Cuts a spec at its colon: "ak47:reflex" gives "ak47", and a spec without a colon is returned
// whole. The result is a view into the spec and must not outlive it.
std::string_view weapon_name_of(std::string_view spec) { return spec.substr(0, spec.find(':')); }

}  // namespace

std::optional<std::string> next_item_text(const MenuCore& core, const StatsStore& stats,
                                          const assets::ContentHandle& content, const BrowserView& browser,
                                          const OpenMenu& entry, std::string_view name) {
  if (!entry.menu) return std::nullopt;
  const auto& items = entry.menu->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Hidden items are skipped, so of several items with one name the first visible one decides.
    // If its text is empty the search ends there, and later items of that name are not tried.
    if (items[i].window.name != name || !menu_item_visible(core, stats, content, browser, entry, i)) continue;
    std::string text = menu_item_text_expr(core, stats, content, items[i]);
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

std::optional<std::string> team_emblem_for_name(const MenuCore& core, const StatsStore& stats,
                                                const assets::ContentHandle& content, const std::vector<Item>& items,
                                                std::string_view team) {
  // The team must be named by one of the menu's "m_faction" items, compared without case, before
  // any emblem is given. A team in the table above but absent from the menu gets none. Visibility
  // is not asked here, unlike in next_item_text.
  const Item* faction = nullptr;
  for (const Item& item : items)
    if (item.window.name == "m_faction" && base::iequals(menu_item_text_expr(core, stats, content, item), team)) {
      faction = &item;
      break;
    }
  if (!faction) return std::nullopt;
  const std::string lower = base::to_ascii_lower(team);
  for (const Emblem& e : kEmblems)
    if (e.team == lower) return std::string(e.image);
  std::string image;
  // Reached only by teams outside the fixed table. An expression takes precedence over the
  // background even when it evaluates to nothing; the result is then no emblem.
  if (!faction->material_exp.empty()) {
    StateContext ctx(core, stats, content);
    image = expr::menu_value_to_string(expr::evaluate(faction->material_exp, ctx));
  } else if (faction->window.background) {
    image = *faction->window.background;
  }
  if (image.empty()) return std::nullopt;
  return image;
}

std::optional<camos::ClassLoadout> class_summary_for_response(const MenuCore& core, const StatsStore& stats,
                                                              const assets::ContentHandle& content,
                                                              std::string_view response) {
  return camos::class_loadout_by_name(core, stats, content, response);
}

// Zero means no camo and so no chip. A number without a name of its own still gets one: 7 gives
// "Camo", and anything from 300 up gives "Custom Camo".
std::optional<std::string_view> camo_chip_label(std::uint32_t camo) {
  switch (camo) {
    case 0: return std::nullopt;
    case 1: return "Desert";
    case 2: return "Woodland";
    case 3: return "Digital";
    case 4: return "Red Tiger";
    case 5: return "Blue Tiger";
    case 6: return "Gold";
    case 200: return "Platinum";
    case 201: return "Diamond";
    default: return camo >= 300 ? "Custom Camo" : "Camo";
  }
}

std::vector<Chip> next_weapon_attachment_chips(const assets::ContentHandle& content, const camos::ClassWeapon& weapon) {
  std::vector<Chip> out;
  const std::string_view spec = weapon.spec;
  // Without a colon there are no attachments. A spec that ends in the colon is fine too, since
  // substr at the very end gives an empty view.
  if (const std::size_t colon = spec.find(':'); colon != std::string_view::npos)
    for (std::string_view piece : dev::split_attachment_list(spec.substr(colon + 1)))
      out.push_back({attachment_display_name(content, piece), false});
  if (loadout::weapon_has_irlaser(spec)) out.push_back({"IR Laser", false});
  // The flag marks the camo chip, which is drawn with the accent colour on its edge. It is added
  // last and so stands at the end of the chips.
  if (auto camo = camo_chip_label(weapon.camo)) out.push_back({std::string(*camo), true});
  return out;
}

// Returns the height used, which the caller needs to place what follows: 0 without chips, 32 for
// one row, 72 for two. With x0 100 and right 300, a chip 120 wide is followed by one at 228; if
// that is 100 wide it would end at 328, so it moves to the next row.
float next_draw_attachment_chips(NextCanvas& c, float x0, float y0, float right, const std::vector<Chip>& chips) {
  if (chips.empty()) return 0;
  float x = x0, o = 0;
  for (const Chip& chip : chips) {
    const float w = next_text_size(c, kChipStyle, chip.label) + 24;
    // The first chip of a row stays even when it is too wide, because moving it down would gain no
    // room.
    if (x > x0 && x + w > right) {
      x = x0;
      o += 40;
    }
    const float y = y0 + o;
    next_draw_solid(c, {x, y, w, 32}, kChipFill);
    const Colour& edge = chip.camo ? kAccent : kChipEdge;
    next_draw_solid(c, {x, y, w, 1}, edge);
    next_draw_solid(c, {x, y + 31, w, 1}, edge);
    // The side edges start one unit lower and stop one unit short of the bottom. The plain edge
    // colour is translucent, and overlapping strips would make the corners brighter.
    next_draw_solid(c, {x, y + 1, 1, 30}, edge);
    next_draw_solid(c, {x + w - 1, y + 1, 1, 30}, edge);
    next_draw_text(c, x + 12, y + 7, kChipStyle, chip.label, kText, Align::Left);
    x += w + 8;
  }
  return o + 32;
}

void next_draw_team_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                          const assets::ContentHandle& content, const OpenMenu& entry, std::string_view team,
                          bool own) {
  next_draw_frame_panel(c, kTeamPanel, 84, 1);
  next_draw_text(c, 870, 228, kCaption, own ? "Your team" : "Join", kAccent, Align::Left);
  next_draw_text(c, 870, 252, kPanelTitle, team, kText, Align::Left);
  if (entry.menu)
    if (auto emblem = team_emblem_for_name(core, stats, content, entry.menu->items, team))
      next_draw_image(c, {1115, 382, 420, 420}, *emblem, kWhite);
}

void next_draw_match_panel(NextCanvas& c, const MenuCore& core, const StatsStore& stats,
                           const assets::ContentHandle& content, const BrowserView& browser, const OpenMenu& entry,
                           std::string_view title, std::optional<std::string_view> map_text,
                           std::optional<std::string_view> team_text, bool campaign_running, bool show_map) {
  next_draw_frame_panel(c, kTeamPanel, 84, 1);
  next_draw_text(c, 870, 228, kCaption, campaign_running ? "Mission" : "Game type", kAccent, Align::Left);
  // A long title ("Search and Destroy") is set smaller rather than run into the map box.
  NextTextStyle title_style = kPanelTitle;
  if (show_map) {
    // The title starts at 870 and must end 24 before the map box at 1400, which leaves 506. A
    // title 632.5 wide gets the factor 0.8, so its size drops from 52 to 41.6.
    constexpr float kRoom = 1400 - 24 - 870;
    const float width = next_text_size(c, title_style, title);
    if (width > kRoom) title_style.size *= kRoom / width;
  }
  next_draw_text(c, 870, 252, title_style, title, kText, Align::Left);
  const std::string description = campaign_running
                                      ? std::string()
                                      : next_item_text(core, stats, content, browser, entry, "m_gamedesc").value_or("");
  next_draw_wrapped_text(c, 870, 328, 490, kDescription, description, kMuted, 1.3f);
  if (show_map) {
    std::string map = dvar_get(core, "mapname");
    if (map.empty()) map = dvar_get(core, "ui_mapname");
    const NextRect box{1400, 236, 380, 380};
    next_draw_solid(c, box, kMapFill);
    // In a campaign, or with no map name in either dvar, the box stays empty but keeps its fill
    // and edges. The edges are drawn after the picture, which covers the whole box.
    if (!campaign_running && !map.empty()) next_draw_image(c, box, draw::map_picture(draw::kCompassMapPicture, map), kWhite);
    next_draw_solid(c, {1400, 236, 380, 1}, kMapEdge);
    next_draw_solid(c, {1400, 615, 380, 1}, kMapEdge);
    next_draw_solid(c, {1400, 237, 1, 378}, kMapEdge);
    next_draw_solid(c, {1779, 237, 1, 378}, kMapEdge);
    if (map_text) next_draw_text(c, 1400, 630, kCaption, *map_text, kMuted, Align::Left);
  }
  // Everything below belongs to the player's team, so without one the panel ends here.
  if (!team_text) return;
  // The three pieces run from 870 to 1780, the right edge of the map box.
  next_draw_image_region(c, {870, 722, 60, 14}, "next:panels/divider", {0, 0, 0.33898306f, 1}, kWhite);
  next_draw_image_region(c, {930, 722, 790, 14}, "next:panels/divider", {0.33898306f, 0, 0.66101694f, 1}, kWhite);
  next_draw_image_region(c, {1720, 722, 60, 14}, "next:panels/divider", {0.66101694f, 0, 1, 1}, kWhite);
  // Without an emblem its frame is left out as well, while the texts stay at x 1040.
  if (entry.menu)
    if (auto emblem = team_emblem_for_name(core, stats, content, entry.menu->items, *team_text)) {
      box_square(c, {870, 752, 140, 140}, 1);
      next_draw_image(c, {880, 762, 120, 120}, *emblem, kWhite);
    }
  next_draw_text(c, 1040, 782, kCaption, "Your team", kMuted, Align::Left);
  next_draw_text(c, 1040, 806, kTeamName, *team_text, kText, Align::Left);
}

void next_draw_class_panel(NextCanvas& c, const NextRect& rect, std::string_view response, std::string_view caption,
                           std::uint32_t id_base) {
  const float x = rect.x + 44, y = rect.y, cw = rect.w - 88;
  next_draw_frame_panel(c, rect, 84, 1);
  const std::optional<camos::ClassLoadout> summary = class_summary_for_response(c.core, c.stats, c.content, response);
  // A response that names no class leaves just the empty frame.
  if (!summary) return;
  next_draw_text(c, x, y + 36, kCaption, caption, kAccent, Align::Left);
  next_draw_text(c, x, y + 60, kPanelTitle, summary->name, kText, Align::Left);
  // For a panel 998 wide, cw is 910, giving ends of 60 and a middle of 790. When cw is under 120
  // the ends share the width and the middle is 0, not negative.
  const float end = std::min(cw / 2, 60.0f);
  divider_pieces(c, x, y + 128, end, std::max(cw - 2 * end, 0.0f));
  float t = y + 160;
  if (!summary->weapons.empty()) {
    const camos::ClassWeapon& primary = summary->weapons[0];
    next_draw_text(c, x, t, kCaption, "Primary", kMuted, Align::Left);
    next_draw_text(c, x, t + 22, kPrimaryName, primary.display_name, kText, Align::Left);
    // The chips wrap at 0.46 of the width, where the weapon preview begins, and their height d
    // moves the bars down.
    const float d =
        next_draw_attachment_chips(c, x, t + 72, x + 0.46f * cw, next_weapon_attachment_chips(c.content, primary));
    next_draw_weapon_bars(c, x, t + 84 + d, 0.42f * cw, primary.spec, std::nullopt);
    next_draw_preview(c, {x + 0.46f * cw, t + 10, 0.54f * cw, 0.27f * cw}, id_base + 1, primary.spec, primary.camo,
                      next_item_display_info(c.content, weapon_name_of(primary.spec)).image);
    // No chips count as one row, so the secondary weapon stands 250 below the primary in both
    // cases and 290 below it with two rows.
    t += std::max(d, 32.0f) + 218;
    if (summary->weapons.size() > 1) {
      const camos::ClassWeapon& secondary = summary->weapons[1];
      next_draw_text(c, x, t, kCaption, "Secondary", kMuted, Align::Left);
      next_draw_text(c, x, t + 22, kSecondaryName, secondary.display_name, kText, Align::Left);
      next_draw_attachment_chips(c, x, t + 64, x + 0.5f * cw, next_weapon_attachment_chips(c.content, secondary));
      next_draw_preview(c, {x + 0.62f * cw, t, 0.3f * cw, 0.15f * cw}, id_base + 3, secondary.spec, secondary.camo,
                        next_item_display_info(c.content, weapon_name_of(secondary.spec)).image);
      t += 130;
    }
  }
  struct Tile {
    std::string label, reference;
  };
  // Every perk of the class in its place, an empty one too, then the special
  // grenade when the class has one.
  std::vector<Tile> tiles;
  // The number comes from the tiles already in the list, so an empty perk still uses up its number
  // and the later ones keep theirs.
  for (const std::string& perk : summary->perks) tiles.push_back({"Perk " + std::to_string(tiles.size() + 1), perk});
  if (summary->grenade) {
    std::string_view g = *summary->grenade;
    // The look-up is done without the suffix: a grenade "x_mp" is looked up as "x".
    if (g.ends_with("_mp")) g.remove_suffix(3);
    tiles.push_back({"Special grenade", std::string(g)});
  }
  // At least 1, so the division below is defined even without tiles. With four tiles and cw 910
  // each is (910 - 48) / 4 = 215.5 wide.
  const float n = static_cast<float>(std::max<std::size_t>(tiles.size(), 1));
  const float tw = (cw - 16 * (n - 1)) / n;
  // The tiles stand 190 above the panel's bottom unless the weapons reach further down. With y
  // 192, height 760 and two weapons, one chip row gives t 732 and the tiles stay at 762; two rows
  // give 772, and the tiles move there.
  const float b = std::max(t, y + rect.h - 190);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const float X = x + static_cast<float>(i) * (tw + 16);
    next_draw_text(c, X, b, kSmallLabel, tiles[i].label, kMuted, Align::Left);
    // An empty slot names no item: a look-up of the empty reference would
    // find any table row whose name cell is empty.
    if (tiles[i].reference.empty()) continue;
    const ItemDisplay info = next_item_display_info(c.content, tiles[i].reference);
    if (!info.image.empty()) {
      // The scale is 84 / 130, the side of this box over the 130 given in box_square.
      box_square(c, {X, b + 20, 84, 84}, 0.6461539f);
      next_draw_image(c, {X + 6, b + 26, 72, 72}, info.image, kWhite);
    }
    // The name keeps its place below the box even when the item has no image, so the names line up
    // across the tiles.
    next_draw_wrapped_text(c, X, b + 108, tw, kPerkName, info.name, kText, 1.1f);
  }
}

}  // namespace ui::frontend
