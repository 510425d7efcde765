/*
 * Draws the centred notice lines of a player's view and picks which use hint a slot gets. Most
 * lines go through one helper that applies the shared text scale, each at its own height from 70
 * to 172 so that several can show together. For use hints, published_slot_entry first chooses and
 * flattens the published hint into a SlotEntry, which hud_slot_prompts then draws.
 */
#include "game/ui/hud/notices.hpp"

#include "game/ui/hud/panel_text.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text_replace.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/match/match.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/ammo.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::hud {
namespace {

constexpr Colour kHeadline{236.0f / 255, 234.0f / 255, 226.0f / 255, 1};
constexpr Colour kNotice{169.0f / 255, 170.0f / 255, 159.0f / 255, 1};
constexpr Colour kWarning{1, 0.72f, 0.28f, 1};

void line(HudPainter& p, std::string_view text, float base, float y, std::uint8_t weight, const Colour& colour) {
  const float s = tune::get(tunable::kNoticeScale) * base;
  // The upward shift follows the scaled size, so text keeps its place relative to `y` when the
  // tunable changes: a size of 20 is raised by 7.6.
  hud_draw_label(p, text, 0, y - 0.38f * s, 2, 2, s, weight, colour, 0.5f, true);
}

}  // namespace

void hud_death_notices(HudPainter& p, const DeathRecord& death, float now, std::uint8_t mode, bool networked) {
  if (death.killer) {
    const std::string killer[] = {*death.killer};
    const std::string text =
        base::replace_numbered_args(panel_localized(p.content, "CGAME_YOUWEREKILLED", "Killed by &&1"), killer);
    line(p, text, 21.9984f, 150, 1, kHeadline);
  }
  // Rounding up shows 3 with 2.1 s left and reaches 0 only when the time is up. A respawn time
  // that is infinite or NaN stays non-finite, which skips the countdown and the integer cast
  // below.
  const float r = std::ceil(std::max(death.respawn_at - now, 0.0f));
  if (std::isfinite(r)) {
    line(p, fmt::format("Respawning in {}", static_cast<long long>(r)), 16.4988f, 171.9984f, 0, kNotice);
    return;
  }
  if (mode == match::kFreeForAll || networked) return;
  hud_draw_notice(p, death.watched ? "Waiting for next round  -  watching " + *death.watched + " (Fire: next)"
                                   : std::string("Waiting for next round"));
}

void hud_swap_prompt(HudPainter& p, std::uint8_t device, std::string_view activate_key, std::string_view candidate) {
  const std::string label = use_button_label(device, activate_key);
  std::string t = panel_localized(p.content, "PLATFORM_SWAPWEAPONS", "Press [{+activate}] to swap for");
  const std::string labels[] = {label};
  // The text may name the key as [{+activate}] or as a numbered argument; both forms are filled
  // with the same label.
  base::replace_all(t, "[{+activate}]", label);
  t = base::replace_numbered_args(t, labels);
  const std::string name = p.content ? localize_text(*p.content, "@" + std::string(candidate)) : std::string(candidate);
  line(p, t + " " + name, 19.2f, 100, 1, kHeadline);
}

std::optional<SlotEntry> hud_slot_entry(const SlotTable& table, std::uint32_t slot) {
  if (slot > 3 || !table[slot]) return std::nullopt;
  const killstreaks::carepackage::UseHint& hint = *table[slot];
  return SlotEntry{hint.text, hint.opening ? 1u : 0u, hint.progress};
}

std::optional<SlotEntry> published_slot_entry(const killstreaks::carepackage::UseHints* hints, std::uint32_t slot) {
  if (!hints) return std::nullopt;
  // The crate's table is consulted only when the sentry's has nothing for this slot, so at most
  // one prompt appears.
  if (auto sentry = hud_slot_entry(hints->sentry, slot)) return sentry;
  return hud_slot_entry(hints->crate, slot);
}

void hud_slot_prompts(HudPainter& p, const std::optional<SlotEntry>& entry, bool alive, bool killcam) {
  if (!entry || !alive || killcam) return;
  line(p, entry->prompt, 19.2f, 70, 1, kHeadline);
  if (entry->flags & 1u) {
    hud_draw_frame(p, UiRect{-60, 80, 120, 6, 2, 2}, {14.0f / 255, 18.0f / 255, 19.0f / 255, 0.78f}, 1,
                   {1, 1, 1, 0.2f});
    // std::clamp would pass NaN through, so it is turned into an empty bar first. The fill grows
    // from the left edge: progress 0.5 covers 60 of the 120 units.
    const float f = std::isnan(entry->progress) ? 0.0f : std::clamp(entry->progress, 0.0f, 1.0f);
    // An empty bar would still snap to one pixel: draw no fill at all.
    if (f > 0)
      hud_draw_frame(p, UiRect{-60, 80, 120 * f, 6, 2, 2}, {115.0f / 255, 217.0f / 255, 89.0f / 255, 1}, 0,
                   {0, 0, 0, 0});
  }
}

void hud_link_notice(HudPainter& p, std::string_view text) {
  if (!text.empty()) line(p, text, 16.4988f, 120, 1, kWarning);
}

}  // namespace ui::hud
