/*
 * Paints the campaign's main menu, act list and mission cards, and holds the lookups that turn
 * labels, item names and scripts into titles, numbers and level names. draw_next_campaign picks
 * the painter by the menu's window name and draws nothing for other names. The main menu takes its
 * row rectangles from the menu items, while the acts and missions compute theirs from an item's
 * number or position. Item visibility decides what shows: hidden main rows are left out, but
 * hidden acts and missions are drawn as locked. The caller owns the remembered row, which keeps
 * the main preview steady between paints.
 */
#include "game/ui/frontend/campaign.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/widgets.hpp"

namespace ui::frontend {
namespace {

constexpr std::string_view kIcons = "next:icons_menu";
constexpr std::uint32_t kLockCell = 6;
// Number of labels, 0 to 9, tried by the main menu and by the forced-row lookup; a new label needs
// this raised.
constexpr std::uint32_t kLabelCount = 10;
constexpr Colour kLockedGrey{0.4275f, 0.4392f, 0.4118f, 1};  // dim
constexpr NextTextStyle kHeading{16, 0.2f, 1, true};
constexpr NextTextStyle kDescription{20, 0, 0, false};
// Keeps the middle 80.5% of the width and the full height. For a picture twice as wide as high,
// that fits the 998 by 620 panel without stretching: 998 / 620 / 2 = 0.805.
constexpr TexRect kPreviewCrop{0.0975806f, 0, 0.902419f, 1};

// Whether a menu above this entry on the stack covers it.
bool covered(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
             const OpenMenu& entry) {
  // The entry is found by address, so it must be the element of core.open itself; a copy is not
  // found and counts as uncovered.
  const auto self = std::find_if(core.open.begin(), core.open.end(), [&](const OpenMenu& e) { return &e == &entry; });
  if (self == core.open.end()) return false;
  for (auto above = self + 1; above != core.open.end(); ++above)
    if (above->menu && next_menu_covers(core, stats, content, *above->menu)) return true;
  return false;
}
// Stricter than covered(): any entry above, even one whose menu is hidden, makes this false. It
// compares addresses as well.
bool on_top(const MenuCore& core, const OpenMenu& entry) { return !core.open.empty() && &core.open.back() == &entry; }

// The label must match exactly; a row without an entry here is drawn without an icon.
std::optional<std::uint32_t> row_icon(std::string_view label) {
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 9> kCells{{{"Resume Game", 1},
                                                                                     {"New Game", 1},
                                                                                     {"Mission Select", 1},
                                                                                     {"Arcade Mode", 1},
                                                                                     {"Credits", 7},
                                                                                     {"Select Profile", 7},
                                                                                     {"Options", 4},
                                                                                     {"Controls", 12},
                                                                                     {"Multiplayer", 10}}};
  for (const auto& [name, cell] : kCells)
    if (name == label) return cell;
  return std::nullopt;
}

// The item index of "sp_modern_<i>" when it is shown.
std::optional<std::size_t> label_item(const MenuCore& core, const StatsStore& stats,
                                      const assets::ContentHandle& content, const BrowserView& browser,
                                      const OpenMenu& entry, std::uint32_t label) {
  // The search ends at the first item with the name, so when that one is hidden the result is none
  // even if a later item shares the name.
  const std::string name = "sp_modern_" + std::to_string(label);
  const auto& items = entry.menu->items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].window.name == name)
      return menu_item_visible(core, stats, content, browser, entry, i) ? std::optional(i) : std::nullopt;
  return std::nullopt;
}

void draw_main(ConstMenuRecords ui, const OpenMenu& entry, NextCanvas& c, std::optional<std::string_view> uinext,
               std::optional<std::uint32_t>& remembered) {
  const float fade = next_open_fade(next_now_ms(ui.core), ui.front_end.next_opened.campaign);
  // The background is drawn before the covered check, so it stays behind a covering menu, and
  // before alpha is set, so it does not fade in with the rest.
  next_draw_background(c, 0.05f);
  // Returning here also leaves the remembered row untouched while another menu is in front.
  if (covered(ui.core, ui.stats, ui.content.content, entry)) return;
  c.alpha = fade;
  next_draw_image(c, {96, 40, 300, 83.0202f}, "next:logo", kWhite);
  next_draw_text(c, 416, 74, kHeading, "Campaign", kAccent, Align::Left);

  struct Present {
    std::uint32_t label;
    NextRect rect;
  };
  std::vector<Present> present;
  // Collects the shown rows in label order, whatever the order of the items. The group dividers
  // below depend on this, since a group's rows must follow one another.
  for (std::uint32_t l = 0; l < kLabelCount; ++l)
    if (const auto i = label_item(ui.core, ui.stats, ui.content.content, ui.browser, entry, l))
      present.push_back({l, next_canvas_rect(entry.menu->items[*i].window.rect)});
  auto is_present = [&](std::uint32_t l) {
    return std::any_of(present.begin(), present.end(), [&](const Present& p) { return p.label == l; });
  };

  std::optional<std::uint32_t> focused;
  if (const auto index = next_focused_index(ui.core, entry); index && *index < entry.menu->items.size()) {
    const std::string& name = entry.menu->items[*index].window.name;
    for (const Present& p : present)
      if (name == "sp_modern_" + std::to_string(p.label)) focused = p.label;
  }
  // A forced row replaces the real focus, even when that row is not shown.
  if (const auto forced = campaign_forced_row(uinext)) focused = forced;
  // Stored just when something is focused, so the preview stays on the last row after the focus
  // leaves.
  if (focused) remembered = focused;
  std::optional<std::uint32_t> previewed;
  // A remembered row that is no longer shown gives way to the first shown one; with no rows at all
  // there is no preview panel.
  if (const auto last = remembered; last && is_present(*last)) previewed = last;
  else if (!present.empty()) previewed = present.front().label;

  // The rows slide in from the left as the menu fades in: at a fade of 0.25 they are 18 units
  // short of their place, at 1 they are on it. The preview comes from the right by the same
  // amount.
  c.dx = -24 * (1 - fade);
  const auto groups = campaign_menu_groups();
  auto group_of = [&](std::uint32_t l) -> std::optional<std::size_t> {
    for (std::size_t g = 0; g < groups.size(); ++g)
      if (l >= groups[g].first && l < groups[g].first + groups[g].count) return g;
    return std::nullopt;
  };
  std::optional<std::size_t> last_group;
  for (const Present& p : present) {
    const auto g = group_of(p.label);
    // Drawn when the group changes and placed 34 above the first row shown, so a group with all
    // its rows hidden gets no title, and a hidden first row does not leave the title behind.
    if (g && g != last_group) next_draw_label_divider(c, 96, p.rect.y - 34, 560, groups[*g].title);
    last_group = g;
    const std::string_view label = campaign_menu_label(p.label);
    const bool on = focused == p.label;
    next_draw_list_row(c, p.rect, label, on, std::nullopt);
    if (const auto icon = row_icon(label))
      next_draw_atlas_icon(c, kIcons, *icon, p.rect.x + p.rect.w - (on ? 66 : 34), p.rect.y + p.rect.h / 2, 34.8f, 24,
                           on ? kText : Colour{kMuted[0], kMuted[1], kMuted[2], 0.6f});
  }

  if (previewed) {
    c.dx = 24 * (1 - fade);
    const std::string_view label = campaign_menu_label(*previewed);
    const CampaignPreview p = campaign_preview(label);
    next_draw_solid(c, {826, 176, 998, 620}, kPanelFill);
    next_draw_image_region(c, {826, 176, 998, 620}, "next:preview_campaign", kPreviewCrop, kWhite);
    // Two shades over the picture, one along the bottom 434 units and one from the left, darken
    // the corner where the heading and description go. They have to be drawn after the picture and
    // before the text.
    next_draw_ramp(c, {826, 362, 998, 434}, kShade, 0, 0.95f, true);
    next_draw_ramp(c, {826, 176, 598.8f, 620}, kShade, 0.5f, 0, false);
    next_draw_nine_slice(c, {816, 166, 1018, 640}, "next:panels/frame_big", 569, 256, 84, 1, {1, 1, 1, 0.95f});
    next_draw_text(c, 862, 618, kHeading, p.heading, kAccent, Align::Left);
    next_draw_text(c, 862, 646, {72, 0.02f, 2, true}, label, kText, Align::Left);
    next_draw_wrapped_text(c, 862, 732, 926, kDescription, p.description, kMuted, 1.3f);
  }
  // Ends the slide, so that the footer stays in place while the menu opens.
  c.dx = 0;
  const Prompt select{0, "Select"};
  next_draw_footer(c, std::nullopt, std::span(&select, 1));
}

void draw_acts(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
               const BrowserView& browser, const OpenMenu& entry, NextCanvas& c) {
  next_draw_background(c, 0.05f);
  // With anything above it the act list leaves just its background, unlike the main menu, which
  // still draws under a menu that does not cover it.
  if (!on_top(core, entry)) return;
  next_draw_standard_header(c, "Campaign", "Mission Select");
  next_draw_label_divider(c, 96, 192, 560, "Acts");
  const std::optional<std::size_t> focused = next_focused_index(core, entry);
  const auto& items = entry.menu->items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto n = campaign_act_number(items[i].window.name);
    if (!n) continue;
    // The number in the name sets the place, not the item's order: "act_3" is at 226 + 56 * 3 =
    // 394. The rows are 50 high, which leaves gaps of 6.
    const float y = 226 + 56 * static_cast<float>(*n);
    // An act that the menu hides is not skipped but drawn grey with a lock, so the full list can
    // be seen.
    if (menu_item_visible(core, stats, content, browser, entry, i)) {
      next_draw_list_row(c, {96, y, 560, 50}, items[i].text, focused == i, std::nullopt);
      continue;
    }
    next_draw_line(c, 120, y + 50, 656, y + 50, 1, {1, 1, 1, 0.1f});
    next_draw_text(c, 120, y + 12, {26, 0.01f, 1, false}, items[i].text, kLockedGrey, Align::Left);
    // Centres the lock on x = 626, which is 30 inside the row's right edge, and on y + 25, the
    // middle of the row.
    next_draw_image_region(c, {618.9657f, y + 15.4f, 14.068571f, 19.2f}, kIcons, next_atlas_cell(kIcons, kLockCell),
                           kLockedGrey);
  }
  next_draw_solid(c, {826, 192, 998, 620}, kPanelFill);
  next_draw_image_region(c, {826, 192, 998, 620}, "next:preview_campaign", kPreviewCrop, kWhite);
  next_draw_ramp(c, {826, 378, 998, 434}, kShade, 0, 0.95f, true);
  next_draw_nine_slice(c, {816, 182, 1018, 640}, "next:panels/frame_big", 569, 256, 84, 1, {1, 1, 1, 0.95f});
  next_draw_text(c, 862, 662, kHeading, "Harnak", kAccent, Align::Left);
  next_draw_text(c, 862, 690, {64, 0.02f, 2, true}, "Choose an act", kText, Align::Left);
  next_draw_wrapped_text(c, 862, 762, 926, kDescription, "Acts open as the campaign reaches them.", kMuted, 1.3f);
  const std::array<Prompt, 2> prompts{{{0, "Select"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

void draw_missions(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                   const BrowserView& browser, const OpenMenu& entry, NextCanvas& c) {
  // The act's menu name follows the '|': "next_missions|sp:popmenu_act_one" gives
  // "sp:popmenu_act_one". The caller has already checked the prefix, without which this substr
  // could be out of range.
  const std::string_view act_name =
      std::string_view(entry.menu->window.name).substr(std::string_view("next_missions|").size());
  // The handle is tested before it is dereferenced. Without content or the act's menu nothing is
  // drawn, not even the background.
  if (!content) return;
  // Holding the shared pointer keeps the menu alive for the item pointers that act_item returns.
  const std::shared_ptr<const Menu> act = ui_menu_find(*content, act_name);
  if (!act) return;
  next_draw_background(c, 0.05f);
  next_draw_standard_header(c, "Campaign  /  Mission Select", campaign_act_title(act_name));

  const auto& items = entry.menu->items;
  // Holds indices into the menu's items. Visibility and focus need that index, while the grid
  // needs the position k among the cards; the two differ as soon as another item comes before a
  // card.
  std::vector<std::size_t> cards;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].window.name.starts_with("mission_")) cards.push_back(i);
  const MissionGrid grid = campaign_mission_grid(cards.size());
  const std::optional<std::size_t> focused = next_focused_index(core, entry);
  auto act_item = [&](const std::string& name) -> const Item* {
    for (const Item& item : act->items)
      if (item.window.name == name) return &item;
    return nullptr;
  };
  for (std::size_t k = 0; k < cards.size(); ++k) {
    const Item& item = items[cards[k]];
    const NextRect r = grid.card(static_cast<std::uint32_t>(k));
    const bool reachable = menu_item_visible(core, stats, content, browser, entry, cards[k]);
    // A locked card is not highlighted even if the focus is on it.
    const bool on = reachable && focused == cards[k];
    const std::string key = level_from_action(item.action);
    // The level name ties the card to the act's menu: a background on its "image_" item replaces
    // the default "levelshot_" picture, and its "desc_" item gives the description, which is empty
    // when that item does not exist.
    std::string image = "levelshot_" + key;
    if (const Item* pic = act_item("image_" + key); pic && pic->window.background) image = *pic->window.background;
    const Item* desc_item = act_item("desc_" + key);
    const std::string description = desc_item ? menu_item_text_expr(core, stats, content, *desc_item) : std::string();
    // The lower 70 units of the card are for the title and the line under it.
    const float ih = r.h - 70;

    next_draw_solid(c, r, {0.0431f, 0.051f, 0.0549f, 0.92f});
    const float grey = reachable ? 1.0f : 0.35f;
    next_draw_image_region(c, {r.x, r.y, r.w, ih}, image, campaign_card_crop(r.w, ih), {grey, grey, grey, 1});
    next_draw_ramp(c, {r.x, r.y + ih - 60, r.w, 60}, kShade, 0, 0.8f, true);
    const float t = on ? 2.0f : 1.0f;
    const Colour border = on ? kAccent : Colour{1, 1, 1, 0.2f};
    next_draw_solid(c, {r.x, r.y, r.w, t}, border);
    next_draw_solid(c, {r.x, r.y + r.h - t, r.w, t}, border);
    // The side strips leave out the top and bottom t units. The normal border is translucent, so
    // overlapping strips would show brighter corners.
    next_draw_solid(c, {r.x, r.y + t, t, r.h - 2 * t}, border);
    next_draw_solid(c, {r.x + r.w - t, r.y + t, t, r.h - 2 * t}, border);
    if (on) next_draw_corner_brackets(c, {r.x - 6, r.y - 6, r.w + 12, r.h + 12}, 22, 3, kAccent);
    next_draw_text(c, r.x + 18, r.y + ih + 10, {26, 0, 1, false}, item.text, reachable ? kText : kLockedGrey,
                   Align::Left);
    const NextTextStyle small{17, 0.02f, 0, false};
    if (reachable) {
      next_draw_text(c, r.x + 18, r.y + ih + 42, small, description, kMuted, Align::Left);
    } else {
      next_draw_atlas_icon(c, kIcons, kLockCell, r.x + r.w / 2, r.y + ih / 2, 24.62f, 33.6f, kMuted);
      next_draw_text(c, r.x + 18, r.y + ih + 42, small, "Not reached yet", kLockedGrey, Align::Left);
    }
  }
  const std::array<Prompt, 2> prompts{{{0, "Play"}, {1, "Back"}}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace

CampaignPreview campaign_preview(std::string_view label) {
  static constexpr std::array<std::pair<std::string_view, CampaignPreview>, 9> kPreviews{{
      {"Resume Game", {"Continue", "Pick up from your last checkpoint."}},
      {"New Game", {"Story", "Start the campaign from its first mission and play it through in order."}},
      {"Mission Select", {"Story", "Play any mission you've reached, act by act."}},
      {"Arcade Mode", {"Score attack", "The whole campaign for points, against the clock, with limited lives."}},
      {"Credits", {"Story", "The people who made Harnak."}},
      {"Select Profile", {"Profile", "Switch between player profiles."}},
      {"Options", {"System", "Graphics, sound and game settings."}},
      {"Controls", {"System", "Keyboard, mouse and controller bindings."}},
      {"Multiplayer", {"Leave", "Back to multiplayer."}},
  }};
  for (const auto& [name, preview] : kPreviews)
    if (name == label) return preview;
  // Covers whatever label the table does not list, so a new row needs an entry above or it will be
  // described as leaving the game.
  return {"Leave", "Leave the game."};
}

std::optional<std::uint32_t> campaign_forced_row(std::optional<std::string_view> uinext) {
  if (!uinext) return std::nullopt;
  // What follows the first colon must equal a label exactly: "x:Options" picks the Options row,
  // and "x:options" gives none. A text without a colon forces nothing.
  const std::size_t colon = uinext->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = uinext->substr(colon + 1);
  for (std::uint32_t l = 0; l < kLabelCount; ++l)
    if (campaign_menu_label(l) == rest) return l;
  return std::nullopt;
}

std::optional<std::uint32_t> campaign_act_number(std::string_view item_name) {
  if (!item_name.starts_with("act_")) return std::nullopt;
  std::string_view digits = item_name.substr(4);
  // from_chars does not accept a '+', so one is removed by hand: "act_+2" gives 2.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole rest must be a number that fits: "act_2x", "act_-1" and a value too large for 32
  // bits give none.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

std::string_view campaign_act_title(std::string_view act_menu) {
  // Removed as often as it is repeated. "sp:popmenu_act_two" leaves "two", which gives "Act II";
  // an unknown word gets the general title.
  constexpr std::string_view kPrefix = "sp:popmenu_act_";
  while (act_menu.starts_with(kPrefix)) act_menu.remove_prefix(kPrefix.size());
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTitles{
      {{"pre", "Prologue"}, {"one", "Act I"}, {"two", "Act II"}, {"three", "Act III"}, {"ep", "Epilogue"}}};
  for (const auto& [word, title] : kTitles)
    if (word == act_menu) return title;
  return "Missions";
}

// Returns the first quoted word after ui_load_level. From "ui_load_level" "abc" it gets abc; it
// gives an empty string when the command, the opening quote or the closing quote is not there.
std::string level_from_action(std::string_view action) {
  constexpr std::string_view kWord = "ui_load_level";
  const std::size_t at = action.find(kWord);
  if (at == std::string_view::npos) return {};
  std::string_view rest = action.substr(at + kWord.size());
  // Without this step the search would pair the command's closing quote with the next opening one
  // and return the space between them.
  if (rest.starts_with('"')) rest.remove_prefix(1);  // the word's own closing quote
  const std::size_t open = rest.find('"');
  if (open == std::string_view::npos) return {};
  const std::size_t close = rest.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(rest.substr(open + 1, close - open - 1));
}

// Fills row by row: with four columns, card 5 is in the second column of the second row. columns
// must not be 0, which campaign_mission_grid ensures.
NextRect MissionGrid::card(std::uint32_t i) const {
  const float col = static_cast<float>(i % columns), row = static_cast<float>(i / columns);
  return {96 + col * (w + 24), 226 + row * (h + 24), w, h};
}

MissionGrid campaign_mission_grid(std::size_t n) {
  MissionGrid g;
  // At least one column even for no missions, so the divisions below are by 1 or more.
  g.columns = static_cast<std::uint32_t>(std::clamp<std::size_t>(n, 1, 4));
  // The cards share 1728 units, the 1920 canvas less 96 on both sides. Six missions give 4 columns
  // of (1728 - 72) / 4 = 414.
  g.w = (1728 - 24 * static_cast<float>(g.columns - 1)) / static_cast<float>(g.columns);
  // Rounds up: six missions in four columns give (6 + 3) / 4 = 2 rows. The minimum of 1 covers an
  // empty list.
  g.rows = std::max<std::uint32_t>(static_cast<std::uint32_t>((n + g.columns - 1) / g.columns), 1);
  // The height is the smaller of an equal share of 734 and three quarters of the width: for six
  // missions min(355, 310.5) = 310.5. The limit keeps a few wide cards from growing too tall.
  g.h = std::min((734 - 24 * static_cast<float>(g.rows - 1)) / static_cast<float>(g.rows), 0.75f * g.w);
  return g;
}

// Cuts a centred part with the proportions w by h out of a square picture. For 414 by 240.5 the
// full width stays and the height runs from 0.21 to 0.79.
TexRect campaign_card_crop(float w, float h) {
  // Testing h first avoids dividing by zero; a height of 0 or less then gets the whole picture.
  if (h > 0 && w / h > 1) return {0, 0.5f - 0.5f * h / w, 1, 0.5f + 0.5f * h / w};
  if (h <= 0) return {0, 0, 1, 1};
  return {0.5f - 0.5f * w / h, 0, 0.5f + 0.5f * w / h, 1};
}

void draw_next_campaign(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                        std::vector<DrawCommand>& list, std::optional<std::string_view> uinext,
                        std::optional<std::uint32_t>& remembered) {
  if (!entry.menu) return;
  const std::string& name = entry.menu->window.name;
  // The mission screen carries its act's name after the prefix, so it is matched by its start and
  // the other two by their full names.
  const bool main = name == "sp_modern", acts = name == "next_acts", missions = name.starts_with("next_missions|");
  if (!main && !acts && !missions) return;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, width, height);
  if (main) draw_main(ui, entry, c, uinext, remembered);
  else if (acts) draw_acts(ui.core, ui.stats, ui.content.content, ui.browser, entry, c);
  else draw_missions(ui.core, ui.stats, ui.content.content, ui.browser, entry, c);
}

}  // namespace ui::frontend
