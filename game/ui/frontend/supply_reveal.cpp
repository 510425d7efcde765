/*
 * Draws one frame of the reveal, with no state of its own: each card's look follows from its shown
 * flag and its time t. The box rises until 0.35 s, pulses until 0.7 s, then gives way to the
 * reward card, which widens to full size over 0.18 s. The dimming, bars and tier flashes go into
 * the list first, in window pixels, so the titles and cards drawn through the canvas lie over
 * them.
 */
#include "game/ui/frontend/supply_reveal.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui::frontend {

namespace {
constexpr std::array<float, 4> kFlash = {0.12f, 0.2f, 0.28f, 0.4f};
constexpr Colour kSummary{0.663f, 0.667f, 0.624f, 1.0f};

// Squeezes the entries from `first` on toward the vertical line at `centre`
// (window pixels): positions and widths by f, text sizes by `text_f`.
void squeeze(std::vector<DrawCommand>& list, std::size_t first, float centre, float f, float text_f) {
  for (std::size_t i = first; i < list.size(); ++i) {
    std::visit(
        [&](auto& e) {
          using E = std::decay_t<decltype(e)>;
          // Scaling both position and width keeps an entry in proportion about the centre: with
          // centre 484 and f 0.5, x 264 and width 440 become 374 and 220. Heights stay as they
          // are.
          e.x = centre + (e.x - centre) * f;
          if constexpr (std::is_same_v<E, draw::Text>) e.scale *= text_f;
          else e.w *= f;
        },
        list[i]);
  }
}
}  // namespace

float supply_tier_flash(std::uint8_t tier) { return kFlash[std::min<std::size_t>(tier, 3)]; }

float reveal_rise_offset(float t) {
  // p falls from 1 to 0 over 0.35 s, and its cube makes the rise start fast and settle gently: at
  // 0.2 s p is 0.429 and the offset about 45.7.
  const float p = 1.0f - std::min(std::max(t, 0.0f) / 0.35f, 1.0f);
  return p * p * p * 580.0f;
}

std::string reveal_summary(std::span<const RevealCard> cards) {
  if (cards.empty()) return {};
  std::uint8_t best = 0;
  std::size_t fresh = 0;
  for (const RevealCard& c : cards) {
    if (!c.shown) return {};
    best = std::max(best, c.reward.rarity);
    if (c.is_new) ++fresh;
  }
  const std::string tier(rarity_band(best).name);
  if (fresh == 0) return "All duplicates  \u00b7  best: " + tier;
  return std::to_string(fresh) + " new for your collection  \u00b7  best: " + tier;
}

void draw_next_supply_drops(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                            float w, float h, std::vector<DrawCommand>& list, std::span<const RevealCard> cards,
                            float fade_seconds) {
  // The dimming and the bars over the whole window (the 640 x 480 screen stretched).
  const float b = std::clamp(2.0f * fade_seconds, 0.0f, 1.0f);
  const float ky = h / 480.0f;
  // b reaches 1 after half a second, which caps the dimming at 0.5.
  list.emplace_back(draw::Fill{{0, 0, 0, 0.5f * b}, 0, 0, w, h});
  list.emplace_back(draw::Fill{{0, 0, 0, 0.35f * b}, 0, 0, w, 60 * ky});
  list.emplace_back(draw::Fill{{0, 0, 0, 0.35f * b}, 0, 420 * ky, w, 60 * ky});
  for (const RevealCard& card : cards) {
    const float since = card.t - 0.7f;
    if (!card.shown || since < 0 || since >= 0.6f) continue;
    const Colour tier = rarity_band(card.reward.rarity).colour;
    // Squared below, so the flash drops quickly: 0.3 s in, fall is 0.5 and a quarter of the tier's
    // strength is left.
    const float fall = 1.0f - since / 0.6f;
    list.emplace_back(draw::Fill{{tier[0], tier[1], tier[2], fall * fall * supply_tier_flash(card.reward.rarity)}, 0,
                                 0, w, h});
  }

  NextCanvas c = next_canvas(core, stats, content, list, w, h);
  next_draw_text(c, 960, 112, {16, 0.2f, 1, true}, "Headquarters", {0.663f, 0.667f, 0.624f, 1.0f}, Align::Centre);
  next_draw_text(c, 960, 136, {56, 0.02f, 2, true}, "SUPPLY DROP", {0.925f, 0.918f, 0.886f, 1.0f}, Align::Centre);
  const std::int64_t now = next_now_ms(core);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const RevealCard& card = cards[i];
    if (!card.shown) continue;
    // The slot comes from the index, so a card not yet started leaves a gap. Three cards span 264
    // to 1656, centred on 1920.
    const NextRect r{264.0f + 476.0f * static_cast<float>(i), 200.0f + reveal_rise_offset(card.t), 440, 700};
    next_draw_solid(c, r, {0.043f, 0.051f, 0.055f, 1.0f});
    if (card.t < 0.7f) {
      next_draw_supply_tile(c, r, now, card.t >= 0.35f);
      continue;
    }
    // Taken after the backing is drawn, so the squeeze leaves that at full width.
    const std::size_t first = list.size();
    const auto age = static_cast<std::int64_t>((card.t - 0.7f) * 1000.0f);
    next_draw_supply_card(c, r, card.kind == 1, card.reward, card.is_new != 0, static_cast<std::int32_t>(i), age);
    const float k = (card.t - 0.7f) / 0.18f;
    // The entries already hold window pixels, so the centre is converted from canvas units. The
    // floors keep a sliver of the card and its text at the start.
    if (k < 1) squeeze(list, first, c.ox + (r.x + r.w / 2 + c.dx) * c.s, std::max(k, 0.05f), std::max(k, 0.3f));
  }
  const std::string summary = reveal_summary(cards);
  if (!summary.empty()) next_draw_text(c, 960, 940, {24, 0, 0, false}, summary, kSummary, Align::Centre);
}

}  // namespace ui::frontend
