/*
 * Paints the supply drops page: the open button, progress rows and drop chances on the left, three
 * card slots on the right. Each call takes a fresh copy of the supply record and draws from that,
 * keeping nothing between frames. Which cards are face up follows purely from the time passed in
 * and the stored opening time, so the reveal needs no animation state. draw_next_drops only
 * supplies the clock and the test switch to draw_next_drops_at, which does the work.
 */
#include "game/ui/frontend/drops_page.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "drelk/generic/menu.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/ui/frontend/supply_cards.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::frontend {
namespace {

constexpr NextTextStyle kOpenLabel{32, 0.02f, 2, true};
constexpr NextTextStyle kCaps{16, 0.2f, 1, true};
constexpr NextTextStyle kStatLabel{13, 0.16f, 1, true};
constexpr NextTextStyle kStatValue{24, 0, 2, false};
constexpr NextTextStyle kEmpty{19, 0.02f, 0, false};
constexpr Colour kCollection{0.3608f, 0.7216f, 1, 1};
// Percentages adding up to 100, in the order of the rarity_band indexes. They are only printed, so
// changing them alters the text and not what a drop gives.
constexpr std::uint32_t kChances[] = {55, 22, 15, 8};

// What the page shows of the supply record, copied at one moment.
struct DropsView {
  // Owns all its values, so it can be used after the record's lock is released.
  std::uint32_t drops = 0;
  float played = 0;
  std::size_t variants = 0, characters = 0;
  std::vector<::supply::SupplyReward> reveal;
};

DropsView drops_view(const MenuCore& core) {
  return core.supply.with([](::supply::SupplyState& s) {
    DropsView v;
    v.drops = s.unopened_drops;
    v.played = s.progress;
    // Counts owned ids the catalogue knows, whatever the number of copies. An unknown id is left
    // out because the count is shown against the catalogue's size.
    for (const auto& [id, copies] : s.owned_variants)
      if (loadout::weapon_catalog_find(id)) ++v.variants;
    v.characters = ::supply::character_roster(s).size();
    v.reveal = s.last_rewards;
    return v;
  });
}

// The lower limit of 1 on the whole avoids a division by zero for an empty total, and the clamp
// keeps a bar inside its track. 30 of 120 gives 0.25; 5 of 0 gives 5 and is clamped to 1.
float ratio(double part, double whole) { return static_cast<float>(std::clamp(part / std::max(whole, 1.0), 0.0, 1.0)); }

// The track is 560 wide and ends at 656, where the value is right-aligned. A fill of 0.25 draws
// 140 units, and a zero fill adds no quad.
void stat_row(NextCanvas& c, float y, std::string_view label, std::string_view value, float fill, const Colour& colour) {
  next_draw_text(c, 96, y + 6, kStatLabel, label, kMuted, Align::Left);
  next_draw_text(c, 656, y, kStatValue, value, kText, Align::Right);
  next_draw_solid(c, {96, y + 36, 560, 6}, {1, 1, 1, 0.12f});
  if (fill > 0) next_draw_solid(c, {96, y + 36, 560 * fill, 6}, colour);
}

void open_button(NextCanvas& c, std::uint32_t drops, bool focused) {
  next_draw_section_header(c, 96, 192, 560, "Your drops", 5);
  // Without drops the button is half transparent, has no accent and looks the same focused or not.
  const float a = drops > 0 ? 1.0f : 0.5f;
  const Colour tint{1, 1, 1, a};
  // One texture in three slices that meet edge to edge. The two ends share one scale and only the
  // middle is stretched, which keeps the chevron's shape. Position, width and texture range have
  // to change together.
  next_draw_image_region(c, {96, 226, 33.6843f, 64}, "next:panels/btn_chevron", {0, 0, 0.0758f, 1}, tint);
  next_draw_image_region(c, {129.684f, 226, 460.487f, 64}, "next:panels/btn_chevron", {0.0758f, 0, 0.7980f, 1}, tint);
  next_draw_image_region(c, {590.176f, 226, 89.8246f, 64}, "next:panels/btn_chevron", {0.7980f, 0, 1, 1}, tint);
  if (drops > 0) {
    next_draw_ramp(c, {100, 230, 576, 56}, kAccent, focused ? 0.75f : 0.4f, 0, false);
    next_draw_solid(c, {96, 226, 4, 64}, kAccent);
  }
  const Colour& text = drops > 0 ? kText : kDim;
  next_draw_text(c, 124, 242, kOpenLabel, "Open Supply Drop", text, Align::Left);
  // Zero and one have their own wording; 5 gives "5 ready".
  const std::string ready = drops == 0 ? "None to open" : drops == 1 ? "1 ready" : fmt::format("{} ready", drops);
  next_draw_text(c, 584, 250, kCaps, ready, text, Align::Right);
}

}  // namespace

std::vector<RevealCard> reveal_test_cards(float t) {
  std::vector<RevealCard> out;
  for (std::size_t m = 0; m < 3; ++m) {
    const wardrobe::CharacterDef& def = wardrobe::CHARACTERS[m];
    RevealCard card;
    card.kind = 1;
    card.reward = supply_card_reward(true, def.key, def.tier());
    card.is_new = m == 0 ? 1 : 0;
    const float age = t - 1.6f - static_cast<float>(m);
    card.shown = age >= 0 ? 1 : 0;
    card.t = card.shown ? age : 0;
    out.push_back(std::move(card));
  }
  return out;
}

void draw_next_drops_at(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<DrawCommand>& list,
                        std::int64_t now, bool reveal_test) {
  if (!entry.menu || entry.menu->window.name != "next_drops") return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  const NextRect area = next_visible_area(c);
  // Back to front: shade, picture, a ramp over the left half behind the text column, then a thin
  // shade over everything. The later layers are translucent, so their order changes the result.
  next_draw_solid(c, area, kShade);
  next_draw_image(c, next_cover_fit(area, 1.7768332f), "next:bg_barracks", kWhite);
  next_draw_ramp(c, {area.x, area.y, area.w / 2, area.h}, kShade, 0.9f, 0, false);
  next_draw_solid(c, area, {kShade[0], kShade[1], kShade[2], 0.35f});
  next_draw_standard_header(c, "Barracks", "Supply Drops");
  const std::optional<std::string_view> focused = next_focused_name(core, entry);

  // The counts, the timer and the reveal are copied from the record at one
  // moment; nothing is drawn while it is locked.
  const DropsView v = drops_view(core);
  open_button(c, v.drops, focused == std::optional<std::string_view>("drop_open"));

  // With an interval of 600 and a progress of 150, the row shows the time for 450 and a bar a
  // quarter full.
  const float interval = core.supply.interval;
  stat_row(c, 332, "Next drop (match time)", ui::supply::supply_time_left(interval - v.played),
           ratio(v.played, interval), kAccent);
  const std::size_t variants_total = loadout::weapon_catalog().size();
  stat_row(c, 408, "Variants collected", fmt::format("{} / {}", v.variants, variants_total),
           ratio(static_cast<double>(v.variants), static_cast<double>(variants_total)), kCollection);
  stat_row(c, 484, "Characters collected", fmt::format("{} / {}", v.characters, wardrobe::kCharacterCount),
           ratio(static_cast<double>(v.characters), static_cast<double>(wardrobe::kCharacterCount)), kCollection);

  next_draw_label_divider(c, 96, 586, 560, "Drop chances");
  // Rows are 44 high at a pitch of 50. The index picks both the band and its chance, so the two
  // must stay in the same order.
  for (std::uint8_t k = 0; k < 4; ++k) {
    const float y = 626 + 50.0f * k;
    const RarityBand& band = rarity_band(k);
    next_draw_solid(c, {96, y, 560, 44}, {0.0549f, 0.0706f, 0.0745f, 0.62f});
    next_draw_solid(c, {96, y, 4, 44}, band.colour);
    next_draw_text(c, 116, y + 14, kCaps, band.name, band.colour, Align::Left);
    next_draw_text(c, 638, y + 10, kStatValue, fmt::format("{}%", kChances[k]), kText, Align::Right);
  }

  // The cards turn 450 ms after the opening, then one every 550 ms; an
  // unreadable opening time shows them all as if 400 ms old.
  const std::optional<std::int32_t> opened = ui::supply::supply_setting_int(core, "ui_supply_opened");
  // Three slots from 826 to 1824. Rewards beyond the third are not shown, and a slot without one
  // gets a tile.
  for (std::uint32_t m = 0; m < 3; ++m) {
    const NextRect r{826 + 340.667f * static_cast<float>(m), 192, 316.667f, 760};
    std::optional<CardReward> reward;
    bool character = false, is_new = false;
    if (m < v.reveal.size()) {
      const ::supply::SupplyReward& got = v.reveal[m];
      character = got.character;
      is_new = got.is_new;
      // A variant the catalogue doesn't know leaves the reward empty, so its slot shows a tile
      // instead of a card. Characters are not looked up here.
      if (character || loadout::weapon_catalog_find(got.key)) reward = supply_card_reward(character, got.key, 0);
    }
    // Stays empty until the card's turn. Opened at 10000, the third card turns at 10000 + 450 +
    // 1100 = 11550, so at 11600 its age is 50. The sum is done in 64 bits, as an opening time near
    // the 32-bit limit would overflow.
    std::optional<std::int64_t> age;
    if (reward) {
      if (!opened) age = 400;
      else if (const std::int64_t at = std::int64_t{*opened} + 450 + 550 * std::int64_t{m}; now >= at) age = now - at;
    }
    if (age) next_draw_supply_card(c, r, character, *reward, is_new, static_cast<std::int32_t>(m), *age);
    else next_draw_supply_tile(c, r, now, opened.has_value());
  }
  // 1325 is the middle of the three slots, (826 + 1824) / 2. The text comes after the tiles so
  // that it lies on top of them.
  if (v.reveal.empty())
    next_draw_text(c, 1325, 692, kEmpty, v.drops == 0 ? "Play matches to earn drops." : "Open one to see inside.", kMuted,
                   Align::Centre);

  const Prompt prompts[] = {{0, "Open"}, {1, "Back"}};
  next_draw_standard_footer(c, entry, prompts);

  // Drawn last, over the finished page. The modulo restarts the sequence every 8 seconds, well
  // after the third card turns at 3.6.
  if (reveal_test) {
    const float t = std::fmod(c.time, 8.0f);
    const std::vector<RevealCard> cards = reveal_test_cards(t);
    draw_next_supply_drops(core, stats, content, width, height, list, cards, t);
  }
}

void draw_next_drops(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const OpenMenu& entry, float width, float height, std::vector<DrawCommand>& list) {
  // The other function takes the time and the switch as arguments, so a caller can paint the page
  // at any chosen moment.
  draw_next_drops_at(core, stats, content, entry, width, height, list, next_now_ms(core), core.switches.reveal_test);
}

}  // namespace ui::frontend
