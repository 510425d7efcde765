#pragma once
// Centred lines of the view: who killed the player and the respawn
// countdown (or the wait for the next round), the weapon-swap prompt and the
// sentry-gun and care-package prompts with their progress bar. And the
// shared records they read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/killstreaks/carepackage.hpp"
#include "game/ui/hud/draw.hpp"
#include "game/ui/hud/painter.hpp"

namespace ui::hud {

void hud_death_notices(HudPainter& p, const DeathRecord& death, float now, std::uint8_t mode, bool networked);
void hud_swap_prompt(HudPainter& p, std::uint8_t device, std::string_view activate_key, std::string_view candidate);
// One local player's entry of a four-slot table of the kill streaks' use
// hints (bit 0 of the flags: a progress bar while a crate opens); none for
// an empty slot or a slot above 3.
using SlotTable = std::array<std::optional<killstreaks::carepackage::UseHint>, 4>;
std::optional<SlotEntry> hud_slot_entry(const SlotTable& table, std::uint32_t slot);
// The slot's use hint as the kill streaks publish it, the sentry gun's
// before the care package's; none without hints.
std::optional<SlotEntry> published_slot_entry(const killstreaks::carepackage::UseHints* hints, std::uint32_t slot);
void hud_slot_prompts(HudPainter& p, const std::optional<SlotEntry>& entry, bool alive, bool killcam);
// A networked guest's line on a poor or silent link to its host, high in the view; nothing for an empty text.
void hud_link_notice(HudPainter& p, std::string_view text);

}  // namespace ui::hud
