/*
 * Paints the combat record and the emblem editor by appending draw commands to a list.
 * draw_combat_record checks which menu is open, bundles its arguments into a Page and calls one
 * tab function, then adds the focus outline last. Tabs read settings and stats and change neither;
 * page positions come from the same settings that the commands write. Most panel positions are
 * design units with negative x, squeezed horizontally on placement. classic_row turns a challenge
 * entry into plain texts and a fraction, and draw_emblem serves both the editor and the small
 * previews.
 */
#include "game/ui/combat_record/draw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/panel_kit.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/combat_record/menu.hpp"
#include "game/ui/combat_record/texts.hpp"
#include "game/ui/combat_record/weapons.hpp"
#include "game/ui/items.hpp"
#include "game/ui/mastery/mastery.hpp"
#include "game/ui/frontend/tables.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::combat_record {
namespace {

using draw::Colour;
// Widths are multiplied by this factor on placement while heights are not. A shape meant to look
// square therefore gets height = width * kSq, and a vertical line one unit thick gets width 1 /
// kSq.
constexpr float kSq = camos::kPanelSqueeze;
constexpr Colour kAccent{1.0f, 0.85f, 0.5f, 0.8f}, kText{1, 1, 1, 0.9f}, kDim{0.69f, 0.69f, 0.69f, 1};

// Holds references only, so a Page must not outlive the call whose arguments it wraps. Its helpers
// append to `out` in call order, so a background has to be pushed before what lies on it.
struct Page {
  const MenuCore& core;
  const StatsStore& stats;
  const assets::ContentHandle& content;
  const ClassEditor& class_editor;
  const draw::ScreenPlacement& placement;
  std::vector<draw::DrawCommand>& out;

  camos::PanelCanvas canvas() { return {content, placement, out}; }
  void text(float x, float y, float size, std::string_view s, const Colour& c) {
    auto k = canvas();
    camos::classic_panel_draw_text(k, x, y, size, s, c);
  }
  void fit(float x, float y, float size, float width, std::string_view s, const Colour& c) {
    auto k = canvas();
    camos::classic_panel_draw_text_fit(k, x, y, size, width, s, c);
  }
  // Right end at design x = -40.
  void value(float y, float size, std::string_view s, const Colour& c) {
    // Measures the text first and starts it that far to the left: a text 60 units wide begins at x
    // = -100.
    text(-40 - camos::classic_panel_text_width(content, placement.scale, size, s), y, size, s, c);
  }
  void header(std::string_view s) {
    auto k = canvas();
    camos::classic_panel_draw_title(k, s);
  }
  // Left-column text, fitted to 200 units.
  void left(float x, float y, float size, std::string_view s, const Colour& c) {
    const auto font = camos::classic_panel_font(content, placement.scale, size);
    if (!font) return;
    const std::string shown = camos::classic_panel_fit_text(content, placement.scale, size, 200 / kSq, s);
    const draw::PlacedRect at = draw::ui_place_rect(placement, x, y, 0, 0, 1, 1);
    draw::draw_list_push(out, draw::Text{shown, font->index, c, at.x, at.y, font->scale, placement.scale});
  }
  // Only x and width go through the squeeze; y and height are passed on as they are.
  void image(std::string name, float x, float y, float w, float h, const Colour& c) {
    const draw::PlacedRect r = draw::ui_place_rect(placement, camos::classic_panel_x(x), y, w * kSq, h, 3, 1);
    draw::draw_list_push(out, draw::Image{std::move(name), r.x, r.y, r.w, r.h, c});
  }
  void solid(float x, float y, float w, float h, const Colour& c) {
    const draw::PlacedRect r = draw::ui_place_rect(placement, camos::classic_panel_x(x), y, w * kSq, h, 3, 1);
    draw::draw_list_push(out, draw::Fill{c, r.x, r.y, r.w, r.h});
  }
  // Spans the panel from x = -422 to -40, the same right end that value() uses. The dark track is
  // pushed first and the filled part over it.
  void bar(float y, double fraction) {
    image("white", -422, y, 382, 6, {0.1f, 0.1f, 0.1f, 0.35f});
    // std::clamp lets a NaN through, so non-finite fractions become 0 before it. A fraction of
    // 0.25 fills 95.5 of the 382 units.
    const float f = static_cast<float>(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0));
    image("gradient_fadein", -422, y, 382 * f, 6, {1.0f, 0.9f, 0.5f, 0.6f});
  }
  void page_line(std::uint64_t count, std::uint64_t per_page) {
    // The same rounding as in the combatpage command: 11 entries at five a page make 3 pages, and
    // an empty list still shows "Page 1 / 1". Pages are stored from zero and shown from one.
    const std::uint64_t pages = std::max<std::uint64_t>(1, (count + per_page - 1) / per_page);
    text(-422, 398, 14.4f,
         fmt::format("Page {} / {}    {} entries", combat_record_page(core, count, per_page) + 1, pages, count), kDim);
  }
};

// Four one-unit lines along the inside of a design rectangle.
void draw_outline(const draw::ScreenPlacement& placement, std::vector<draw::DrawCommand>& out, float x, float y, float w,
                  float h, const Colour& c) {
  auto bar = [&](float bx, float by, float bw, float bh) {
    const draw::PlacedRect r = draw::ui_place_rect(placement, camos::classic_panel_x(bx), by, bw * kSq, bh, 3, 1);
    draw::draw_list_push(out, draw::Fill{c, r.x, r.y, r.w, r.h});
  };
  bar(x, y, w, 1);
  bar(x, y + h - 1, w, 1);
  // The upright lines are 1 / kSq wide, so that the squeeze in bar() leaves them one unit thick
  // like the level ones.
  bar(x, y, 1 / kSq, h);
  bar(x + w - 1 / kSq, y, 1 / kSq, h);
}

// The clamp keeps the index valid for a grid value above 15, in line with how emblem_to_hex saves
// it.
const Colour& palette(std::uint8_t v) { return emblem_palette()[std::min<std::uint8_t>(v, 15)]; }

// Fills a 382-unit strip with repeated card pictures and shades it with a gradient. `card` is used
// as an index without a check, so callers pass the result of selected_calling_card.
void card_strip(Page& p, std::size_t card, float y, float h) {
  const CallingCard& c = calling_cards()[card];
  // A tile this wide is as wide as it is high once squeezed.
  const float t = h / kSq;
  for (int i = 0; i * t < 382; ++i) {
    // The last tile is cut to the space left, and s1 is cut by the same share so that the picture
    // is cropped instead of squashed. With tiles 100 wide, the fourth is 82 wide and gets s1 =
    // 0.82.
    const float w = std::min(t, 382 - i * t);
    const draw::PlacedRect r =
        draw::ui_place_rect(p.placement, camos::classic_panel_x(-422 + i * t), y, w * kSq, h, 3, 1);
    draw::HudImage img{std::string(c.image), r.x, r.y, r.w, r.h, {0.55f, 0.55f, 0.55f, 1}};
    img.has_tex = 1;
    img.s1 = w / t;
    draw::draw_list_push(p.out, std::move(img));
  }
  p.image("gradient_center", -422, y, 382, h, {0.1f, 0.1f, 0.1f, 0.6f});
}

// The top part shared by the overview and identity tabs: card strip, emblem, identity, rank and
// progress to the next rank. It fills the space down to the bar at y = 182, and both tabs place
// their own lines below that.
void player_record(Page& p) {
  const StatsStore& st = p.stats;
  p.header("PLAYER RECORD");
  const std::size_t card = selected_calling_card(st);
  card_strip(p, card, 62, 64);
  const std::int32_t xp = stat_get(st, 2301);
  const frontend::RankRecord rank = frontend::rank_for_xp(*p.content, xp);
  std::optional<Emblem> emblem;
  if (auto it = st.dvars.find("tarnwick_emblem"); it != st.dvars.end()) emblem = emblem_from_hex(it->second);
  // A missing or unreadable emblem falls back to the rank's icon, and to nothing when the rank has
  // none. The chevron is only the editor's starting picture.
  if (emblem) draw_emblem(p.placement, p.out, *emblem, -414, 70, 48, false);
  else if (!rank.icon.empty()) p.image(rank.icon, -414, 70, 48, 41.82857f, kText);
  p.fit(-354, 91, 22, 298, player_identity(st), kText);
  p.text(-354, 114, 18, calling_cards()[card].title, kText);
  p.fit(-422, 150, 18, 304, rank.name, kAccent);
  p.value(150, 18, fmt::format("Level {}", rank.level), kAccent);
  const auto next = rank.next_first_xp;
  p.text(-422, 174, 18, next ? fmt::format("XP required: {}", std::max<std::int64_t>(std::int64_t{*next} - xp, 0)) : "Maximum rank",
         kText);
  // Without a next rank the bar stays full, matching the "Maximum rank" text.
  double f = 1;
  if (next) {
    // Spans below 2 count as 1, so the division below can't be by zero. For a rank running from
    // 500 to 800, 650 XP gives 150 / 300 = 0.5; results outside 0 to 1 are clamped by bar().
    const double span = std::max<double>(static_cast<double>(*next) - rank.first_xp, 0) < 2 ? 1 : static_cast<double>(*next) - rank.first_xp;
    f = (static_cast<double>(xp) - rank.first_xp) / span;
  }
  p.bar(182, f);
}

void overview(Page& p) {
  const StatsStore& st = p.stats;
  player_record(p);
  // Shows the quotient with both raw numbers behind it, so the reader can see what it was made
  // from.
  auto ratio = [&](std::int32_t a, std::int32_t b) {
    return fmt::format("{}  ({} / {})", ratio_text(stat_get(st, a), stat_get(st, b)), stat_get(st, a), stat_get(st, b));
  };
  const std::pair<const char*, std::string> rows[] = {
      {"Kill / Death Ratio", ratio(2303, 2305)},
      {"Win / Loss Ratio", ratio(2316, 2317)},
      {"Time Played", time_played_text(stat_get(st, 2314))},
      {"Headshots", std::to_string(stat_get(st, 2308))},
      {"Assists", std::to_string(stat_get(st, 2307))},
      {"Best Kill Streak", std::to_string(stat_get(st, 2304))},
      {"Total XP", std::to_string(stat_get(st, 2301))},
  };
  // The bound is written out and must change together with the number of entries in `rows`.
  for (int k = 0; k < 7; ++k) {
    const float y = 217 + 25.0f * k;
    p.text(-422, y, 18, rows[k].first, kAccent);
    p.value(y, 18, rows[k].second, kText);
    p.image("white", -430, y + 9, 400, 0.5f, {1, 1, 1, 0.1f});
  }
  p.left(15, 194, 18, "Preferred Weapons", kAccent);
  // Each weapon takes 49 units: its name, then the kill count 20 units lower and indented. The
  // hint further down appears only when the list is empty.
  const auto preferred = preferred_weapons(p.stats, p.content);
  for (std::size_t i = 0; i < preferred.size(); ++i) {
    p.left(15, 220 + 49.0f * i, 18, weapon_display_name(p.content, preferred[i]), kText);
    p.left(31, 240 + 49.0f * i, 14.4f,
           fmt::format("{} kills", mastery::weapon_record_get(st, preferred[i], "kills")), kDim);
  }
  if (preferred.empty()) {
    p.left(15, 219, 14.4f, "Play a match to build", kDim);
    p.left(15, 239, 14.4f, "your weapon record.", kDim);
  }
}

void weapons_tab(Page& p) {
  p.header("WEAPON STATISTICS");
  p.text(-422, 75, 14.4f, "Select a weapon to view its challenges.", kText);
  const auto list = sorted_weapon_list(p.stats, p.content);
  // Turns the page into the index of its first weapon, using the same six a page as combatpage.
  // Page 2 starts at 12, so a list of 13 shows a single row there.
  const std::uint64_t first = combat_record_page(p.core, list.size(), 6) * 6;
  for (std::uint64_t j = 0; j < 6 && first + j < list.size(); ++j) {
    const std::string& w = list[first + j];
    const StatsStore& st = p.stats;
    p.fit(-422, 120 + 46.0f * j, 14.4f, 382,
          fmt::format("Kills: {}    Headshots: {}    Shots: {}    Held: {}m", mastery::weapon_record_get(st, w, "kills"),
                      mastery::weapon_record_get(st, w, "heads"), mastery::weapon_record_get(st, w, "shots"),
                      mastery::weapon_record_get(st, w, "seconds") / 60),
          kText);
  }
  p.page_line(list.size(), 6);
}

}  // namespace

// Handles both kinds of entry: a weapon camo goal, which returns early, and one tier of a
// challenge. The fraction is not clamped here, because bar() does that when drawing.
ClassicRow classic_row(const StatsStore& stats, const assets::ContentHandle& content, const CombatRecordEntry& entry) {
  ClassicRow row;
  if (const auto* m = std::get_if<MasteryEntry>(&entry)) {
    const mastery::MasteryGoal g = mastery::mastery_goal_for_weapon(stats, *content, m->weapon, m->camo);
    row.title = fmt::format("{}  {}", mastery_camo_name(m->camo), weapon_display_name(content, m->weapon));
    // Completion is tested first, so a finished goal never reads as locked.
    row.status = g.done                                                                ? "Complete"
                 : mastery::mastery_camo_unlocked(stats, *content, m->weapon, m->camo) ? "Unlock All"
                                                                                       : "Locked";
    const auto [goal, inner] = split_goal_label(g.label, false);
    row.goal = goal;
    row.detail = fmt::format("{} - {} XP", inner, mastery_camo_xp(m->camo));
    // A goal of 0 is divided as 1, which avoids a division by zero.
    row.fraction = static_cast<double>(g.progress) / static_cast<double>(std::max<std::uint64_t>(g.goal, 1));
    return row;
  }
  const auto& t = std::get<TierEntry>(entry);
  const challenges::Challenge& c = *t.challenge;
  const challenges::ChallengeTier& tier = c.tiers[t.tier];
  const std::int64_t state_v = stat_get(stats, c.state_stat);
  const std::int64_t progress = stat_get(stats, tier.progress_stat);
  // A negative target becomes 0, since std::clamp below needs its upper bound to be no less than
  // its lower one.
  const std::int64_t target = std::max(tier.target, 0);
  // The state stat counts tiers from one while t.tier counts from zero. With state 2, tier index 0
  // is complete, index 1 is in progress and index 2 is a locked stage. State 0 means the challenge
  // itself is still locked.
  const std::int64_t n = static_cast<std::int64_t>(t.tier) + 1;
  const std::string weapon = challenge_weapon(c);
  row.title = fmt::format("{}  {}", localize_text(*content, "@" + tier.name_key),
                          weapon.empty() ? std::string() : weapon_display_name(content, weapon));
  // The all-done value is tested by itself, so the result doesn't depend on how it compares with
  // n.
  const bool open = state_v <= n && state_v != challenges::kAllTiersDone;
  // Open tiers cap the shown progress: 63 of 50 reads "50 / 50". Finished tiers use the full
  // target, whatever the stat now holds, and so get a full bar.
  const std::int64_t shown = open ? std::clamp<std::int64_t>(progress, 0, target) : target;
  if (!open) row.status = "Complete";
  else if (state_v == 0) {
    const auto level = challenge_unlock_level(*content, c);
    row.status = level ? fmt::format("Level {}", *level) : "Locked";
  } else if (state_v < n) row.status = "Locked stage";
  else row.status = fmt::format("{} / {}", shown, target);
  row.goal = challenge_description(*content, c.full_name, tier);
  row.detail = tier.reward ? fmt::format("{} XP - {}", tier.xp, localize_text(*content, "@" + tier.reward->second))
                           : fmt::format("{} XP", tier.xp);
  // Targets below 2 divide by 1, so a target of 0 gives a fraction of 0 and not a NaN.
  row.fraction = static_cast<double>(shown) / static_cast<double>(tier.target < 2 ? 1 : tier.target);
  return row;
}

namespace {

void challenges_tab(Page& p) {
  p.header("CHALLENGES");
  const auto catalogue = challenges::load_challenge_tables(*p.content);
  // Built with the same call that combatpage counts, so turning pages and drawing agree on the
  // length.
  const auto list = combat_record_weapon_list(p.core, p.content, catalogue);
  // The page line at the end is still drawn in this case and reads one page with no entries.
  if (list.empty()) {
    p.text(-422, 115, 18, "No challenges in this selection.", kText);
    p.text(-422, 140, 14.4f, "Harnak progress is available for Harnak weapons.", kDim);
  }
  const std::uint64_t first = combat_record_page(p.core, list.size(), 5) * 5;
  for (std::uint64_t r = 0; r < 5 && first + r < list.size(); ++r) {
    const ClassicRow row = classic_row(p.stats, p.content, list[first + r]);
    // Despite its name, x is the row's vertical position: 95, 153, 211, 269 and 327. The bar of
    // the last row ends at 374, above the page line at 398.
    const float x = 95 + 58.0f * r;
    p.fit(-422, x, 18, 275, row.title, kAccent);
    p.value(x, 14.4f, row.status, kText);
    p.fit(-422, x + 18, 14.4f, 382, row.goal, kText);
    p.fit(-422, x + 35, 14.4f, 382, row.detail, kDim);
    p.bar(x + 41, row.fraction);
  }
  p.page_line(list.size(), 5);
}

// Draws labels and hints only. The identity at the top comes from the applied settings, so a typed
// draft shows up there only after combatapplyidentity.
void identity_tab(Page& p) {
  player_record(p);
  const std::tuple<const char*, float, float, float, Colour> texts[] = {
      {"Custom Name", -422, 216, 18, kAccent},
      {"Clan Tag", -164, 216, 18, kAccent},
      {"Player Identity", -422, 282, 18, kAccent},
      {"Your name and clan tag appear in matches.", -422, 310, 14.4f, kText},
      {"Name: 16 characters. Clan tag: 4 characters.", -422, 332, 14.4f, kText},
      {"Choose your emblem and calling card from", -422, 356, 14.4f, kDim},
      {"the menu on the left.", -422, 378, 14.4f, kDim},
  };
  for (const auto& [s, x, y, size, c] : texts) p.text(x, y, size, s, c);
}

void cards_tab(Page& p) {
  p.header("CALLING CARDS");
  const auto cards = calling_cards();
  const std::size_t selected = selected_calling_card(p.stats);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const CallingCard& c = cards[i];
    const float y = 64 + 55.0f * i;
    const std::int32_t value = stat_get(p.stats, c.stat);
    p.text(-420, y + 42, 14.4f, c.goal, kText);
    const bool locked = value < c.threshold;
    // This stat counts levels from zero, so both numbers are shown one higher: a value of 10 reads
    // "Locked: 11/25", in step with the card's "Reach level 25".
    const std::int64_t plus = c.stat == 2350 ? 1 : 0;
    // "Equipped" is tested before the lock, so the fallback card reads as equipped and gets no
    // lock picture. Negative stats are shown as 0.
    const std::string status = i == selected ? std::string("Equipped")
                               : locked      ? fmt::format("Locked: {}/{}", std::max(value, 0) + plus, c.threshold + plus)
                                             : std::string("Available");
    p.value(y + 22, 14.4f, status, locked && i != selected ? kText : kAccent);
    if (locked && i != selected) p.image("specialty_locked", -54, y + 30, 14, 14, kText);
  }
}

void emblem_tab(Page& p) {
  p.header("EDIT YOUR EMBLEM");
  p.text(-422, 74, 14.4f, "Select a colour, then paint a cell.", kText);
  // Draws the working grid, so unsaved changes are visible at once.
  draw_emblem(p.placement, p.out, p.class_editor.emblem, -422, 88, 240, true);
  p.text(-163, 94, 18, "Colours", kAccent);
  // The slot for colour 0 at the start of the swatch grid. It has its own grey, since palette
  // entry 0 is transparent, and its x and width are passed on without the squeeze that solid()
  // applies.
  const draw::PlacedRect erase = draw::ui_place_rect(p.placement, -144.61429f, 109, 20.914286f, 20.914286f, 3, 1);
  draw::draw_list_push(p.out, draw::Fill{{0.2f, 0.2f, 0.225f, 1}, erase.x, erase.y, erase.w, erase.h});
  p.text(-157, 128, 18, "X", kText);
  // Four swatches a row, starting at 1 because slot 0 is drawn above. Colour 6 lands in column 2
  // of row 1, at x = -103 and y = 135.14.
  for (int n = 1; n < 16; ++n)
    p.solid(30.0f * (n % 4) - 163, 109 + 26.142857f * (n / 4), 24, 20.914286f, palette(static_cast<std::uint8_t>(n)));
  const int n = p.class_editor.emblem_colour;
  // One unit larger than the swatch on each side, so the frame surrounds the chosen colour. For
  // colour 0 it surrounds the erase slot.
  draw_outline(p.placement, p.out, 30.0f * (n % 4) - 164, 108 + 26.142857f * (n / 4), 26, 22.914286f, kText);
  p.text(-163, 255, 14.4f, "X erases a cell.", kDim);
  // The preview combines the unsaved grid with the card and identity that are already applied.
  card_strip(p, selected_calling_card(p.stats), 346, 52);
  draw_emblem(p.placement, p.out, p.class_editor.emblem, -416, 352, 40, false);
  p.fit(-366, 370, 18, 310, player_identity(p.stats), kText);
  p.text(-366, 390, 14.4f, "Preview - save to apply", kText);
}

void focus_outline(Page& p, const OpenMenu& entry) {
  // The focus must belong to this menu, and its index must still lie inside the item list before
  // it is used below.
  if (!p.core.focus_menu || *p.core.focus_menu != entry.name || p.core.focus_item >= entry.menu->items.size()) return;
  const Item& item = entry.menu->items[p.core.focus_item];
  // Limits the outline to emblem cells, items of type 4 and colour buttons. The search for
  // "combatColor" is case-sensitive, unlike the command handling.
  if (!item.window.name.starts_with("pixel_") && item.item_type != 4 && item.action.find("combatColor") == std::string::npos)
    return;
  const auto ir = menu_item_rect(p.core, p.stats, p.content, item);
  const draw::PlacedRect r = draw::ui_place_rect(p.placement, ir.x, ir.y, ir.w, ir.h, ir.horz_align, ir.vert_align);
  // The rectangle is already placed on the screen, so one scaled unit is used for all four lines
  // and no squeeze applies.
  const float t = p.placement.scale;
  for (auto [x, y, w, h] : {std::tuple{r.x, r.y, r.w, t}, {r.x, r.y + r.h - t, r.w, t}, {r.x, r.y, t, r.h},
                            {r.x + r.w - t, r.y, t, r.h}})
    draw::draw_list_push(p.out, draw::Fill{{1, 1, 1, 0.9f}, x, y, w, h});
}

}  // namespace

void draw_emblem(const draw::ScreenPlacement& placement, std::vector<draw::DrawCommand>& out, const Emblem& grid,
                 float x, float y, float size, bool editor) {
  auto fill = [&](float dx, float dy, float dw, float dh, const Colour& c) {
    const draw::PlacedRect r = draw::ui_place_rect(placement, camos::classic_panel_x(dx), dy, dw * kSq, dh, 3, 1);
    draw::draw_list_push(out, draw::Fill{c, r.x, r.y, r.w, r.h});
  };
  fill(x, y, size, size * kSq, {0.1f, 0.1f, 0.1f, 0.35f});
  // Cell n lies in column n % 16 and row n / 16. At size 240 a cell is 15 wide, so n = 35 starts
  // 45 units right of the corner and 30 * kSq below it.
  const float c = size / 16;
  for (int n = 0; n < 256; ++n) {
    const float cx = x + (n % 16) * c, cy = y + (n / 16) * c * kSq;
    const std::uint8_t v = grid[n];
    if (editor) {
      // Sixteen is even, so n has the parity of its column; adding the row shifts every other row
      // by one and gives a checkerboard. It marks empty cells in the editor.
      const Colour empty = (n + n / 16) % 2 ? Colour{0.12f, 0.14f, 0.15f, 1} : Colour{0.16f, 0.18f, 0.19f, 1};
      // Each cell is one unit short in both directions, which leaves the grid lines between cells.
      // The preview below draws full cells and skips empty ones, leaving the background visible.
      fill(cx, cy, c - 1 / kSq, c * kSq - 1, v ? palette(v) : empty);
    } else if (v) {
      fill(cx, cy, c, c * kSq, palette(v));
    }
  }
  draw_outline(placement, out, x, y, size, size * kSq, kDim);
}

void draw_combat_record(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const ClassEditor& class_editor, const OpenMenu& entry, const draw::ScreenPlacement& placement,
                        std::vector<draw::DrawCommand>& out) {
  if (entry.name != "combat_record" && entry.name != "combat_emblem") return;
  const std::string& record = entry.menu->window.name;
  if (record == "next_record" || record == "next_emblem") return;  // the new style paints its own screen
  // The Page lives for this one call. From here on each helper appends to the caller's list, which
  // is not cleared first.
  Page p{core, stats, content, class_editor, placement, out};
  if (entry.name == "combat_emblem") {
    emblem_tab(p);
  } else {
    // Any number other than 1 to 4, including 0, shows the overview.
    switch (record_setting_number(core, "cr_tab")) {
      case 1: weapons_tab(p); break;
      case 2: challenges_tab(p); break;
      case 3: identity_tab(p); break;
      case 4: cards_tab(p); break;
      default: overview(p); break;
    }
  }
  focus_outline(p, entry);
}

}  // namespace ui::combat_record
