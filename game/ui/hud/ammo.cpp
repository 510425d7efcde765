/*
 * Draws the ammunition counter in two looks. For the tunable look, ammo_panel_entries first turns
 * the inventory item and grenades into a list of image, count and key, and hud_ammo_counter then
 * lays everything out from right to left. One running right edge places the entries, divider,
 * numbers and gun, so a step that moves it shifts all that follow. The classic look takes no
 * entries: it draws one picture for each round the clip can hold, at fixed places in the corner.
 */
#include "game/ui/hud/ammo.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/settings/settings.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/bindings/keys.hpp"
#include "game/splitscreen/player_input.hpp"

namespace ui::hud {
namespace {

// A tuned value under the tunable's own minimum is raised to it, so sizes can't be tuned below
// that.
float at_least(const tune::Tunable& t) { return std::max(tune::get(t), t.min); }
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
std::uint8_t align_code(float v) {
  const float r = std::round(v);
  // NaN is caught before the cast, since converting it to an integer is undefined. 2.4 gives 2, 7
  // gives 3 and NaN gives 1.
  return static_cast<std::uint8_t>(std::isnan(r) ? 1 : std::clamp(r, 1.0f, 3.0f));
}
Colour with_alpha(const Rgb& c, float a) { return {c[0], c[1], c[2], a}; }
// Stays full for three seconds, then drops by 2 a second: 0.5 at 3.25 seconds and 0 at 3.5. Later
// it goes negative, so callers draw only while it is above 0.
float name_fade(float now, float since, bool always) {
  const float e = now - since;
  if (always || e < 3) return 1;
  return 1 - 2 * (e - 3);
}

}  // namespace

std::string action_key_name(const killstreaks::KeyLabels* key_labels, std::uint8_t action) {
  return killstreaks::action_key_label(key_labels, action);
}

std::string use_button_label(std::uint8_t device, std::string_view activate_key) {
  return splitscreen::use_button_label(device, activate_key);
}

std::string inventory_item_image(const weapons::WeaponStats& item) {
  const std::string n = base::to_ascii_lower(item.name);
  // The tests run in order on the lowered name and the first match wins. A name like "m16_gl_mp"
  // fails the first three and gives "oh:gl"; a name matching none keeps its kill icon.
  auto has = [&](std::string_view s) { return n.find(s) != std::string::npos; };
  if (has("claymore")) return "oh:claymore";
  if (has("c4")) return "oh:c4";
  if (has("rpg")) return "oh:rpg";
  if (n.starts_with("gl_") || has("_gl") || has("m203") || has("gp25")) return "oh:gl";
  return item.kill_icon;
}

std::vector<AmmoPanelEntry> ammo_panel_entries(const std::optional<GrenadeCounts>& grenades,
                                               const weapons::WeaponStats* inventory, std::uint32_t inventory_total,
                                               std::uint8_t device, const killstreaks::KeyLabels* labels) {
  std::vector<AmmoPanelEntry> out;
  // Devices 0 and 1 are pads with fixed button names; any other code counts as a keyboard, whose
  // keys are looked up by action number.
  const bool keyboard = device != 0 && device != 1;
  // First in the list means leftmost on screen, because the counter draws the list from its end.
  if (inventory) out.push_back({inventory_item_image(*inventory), inventory_total, keyboard ? action_key_name(labels, 18) : "D-PAD"});
  if (grenades) {
    out.push_back({"oh:frag", grenades->frags, keyboard ? action_key_name(labels, 16) : device == 1 ? "R1" : "RB"});
    // 255 means no special grenade and adds no entry. Kinds 0 to 3 pick from the table, and others
    // fall back to the frag image.
    if (grenades->special_kind != 255) {
      static constexpr const char* kImages[] = {"oh:frag", "oh:flash", "oh:stun", "oh:smoke"};
      const std::string image = grenades->special_kind < 4 ? kImages[grenades->special_kind] : "oh:frag";
      out.push_back({image, grenades->specials, keyboard ? action_key_name(labels, 17) : device == 1 ? "L1" : "LB"});
    }
  }
  return out;
}

void hud_ammo_counter(HudPainter& p, const weapons::WeaponState& weapon, const WeaponName& name, float now,
                      const std::optional<GrenadeCounts>& grenades, const weapons::WeaponStats* inventory,
                      std::uint32_t inventory_total, std::uint8_t device, const killstreaks::KeyLabels* labels) {
  const weapons::WeaponStats* held = weapon.stats.get();
  const auto entries = ammo_panel_entries(grenades, inventory, inventory_total, device, labels);
  const std::uint8_t h = align_code(tune::get(tunable::kAmmoH)), v = align_code(tune::get(tunable::kAmmoV));
  const float N = static_cast<float>(entries.size());
  const float S = at_least(tunable::kAmmoColumnWidth), G = tune::get(tunable::kAmmoGap);
  const float P = at_least(tunable::kAmmoGunHeight), U = at_least(tunable::kAmmoHeight);
  const float O = clamp01(tune::get(tunable::kAmmoOpacity));
  const float Cn = at_least(tunable::kAmmoCountText), K = at_least(tunable::kAmmoKeyText);
  const float I = at_least(tunable::kAmmoIconSize), C = at_least(tunable::kAmmoClipText);
  const float R = at_least(tunable::kAmmoReserveText);
  const Rgb text = hud_colour(tunable::kAmmoTextColour), low = hud_colour(tunable::kAmmoLowColour);
  const Rgb key = hud_colour(tunable::kAmmoKeyColour);
  // Room for the gun at its widest shape, a gap on each side of the divider, a column for each
  // entry and 40 spare. With P 20, G 8, S 30 and three entries that is 80 + 16 + 90 + 40 = 226.
  const float W = 4 * P + 2 * G + N * S + 40;
  const float ax = tune::get(tunable::kAmmoX), ay = tune::get(tunable::kAmmoY);
  // From here on xr is the right edge of what is still to be drawn. Left alignment puts that edge
  // a full width past the anchor, centring half a width, and right alignment on the anchor itself.
  float xr = h == 1 ? ax + W : h == 2 ? ax + W / 2 : ax;
  const float yb = v == 1 ? ay + U : v == 2 ? ay + U / 2 : ay;
  const float yt = yb - U;
  const bool keys = tune::get(tunable::kAmmoKeys) > 0.5f;
  const bool pad = device == 0 || device == 1;
  // The test comes before the decrement, so the unsigned index ends cleanly at 0 and an empty list
  // draws nothing.
  for (std::size_t k = entries.size(); k-- > 0;) {
    const AmmoPanelEntry& e = entries[k];
    const float cx = xr - S / 2;
    hud_draw_label(p, std::to_string(e.count), cx, yt + Cn / 2, h, v, Cn, 1,
                   with_alpha(text, O * (e.count == 0 ? 0.4f : 0.95f)), 0.5f, true);
    hud_draw_image(p, e.image, UiRect{cx - I / 2, yt + Cn + 2, I, I, h, v}, {1, 1, 1, O * (e.count == 0 ? 0.3f : 0.95f)},
                   std::nullopt, 0, true);
    if (keys && !e.key.empty()) {
      // On a pad this label is swapped for a picture of the pad's own cross; other labels are
      // written as text.
      if (pad && e.key == "D-PAD")
        hud_draw_image(p, device == 1 ? "tarnwick_pad_ps_dpad" : "tarnwick_pad_xbox_dpad",
                       UiRect{cx - 0.75f * K, yb - 1.25f * K, 1.5f * K, 1.5f * K, h, v}, {1, 1, 1, 0.85f * O},
                       std::nullopt, 0, true);
      else
        hud_draw_label(p, e.key, cx, yb - K / 2, h, v, K, 1, with_alpha(key, 0.85f * O), 0.5f, true);
    }
    xr -= S;
  }
  if (!entries.empty()) {
    const float d = clamp01(tune::get(tunable::kAmmoDivider));
    // The divider stands one gap left of the columns and the edge then moves by two, which leaves
    // equal space on both sides. Without entries no space is used.
    if (d > 0) hud_draw_fill(p, UiRect{xr - G - 0.5f, yt + 0.12f * U, 1, 0.76f * U, h, v}, with_alpha(text, d * O));
    xr -= 2 * G;
  }
  const std::uint32_t clip_size = held ? std::max<std::uint32_t>(held->clip_size, 1) : 1;
  // With a limit of 0.25 and a clip of 40, ten rounds or fewer show the low colour. No gun, or a
  // clip size of 0, counts as a size of 1.
  const bool is_low = static_cast<float>(weapon.clip) <= tune::get(tunable::kAmmoLowAt) * static_cast<float>(clip_size);
  const float clip_w = hud_draw_label(p, std::to_string(weapon.clip), xr, yt + 0.55f * C, h, v, C, 2,
                                      with_alpha(is_low ? low : text, O), 1, true);
  const float reserve_w = hud_draw_label(p, std::to_string(weapon.reserve), xr, yb - 0.6f * R, h, v, R, 1,
                                         with_alpha(text, 0.7f * O), 1, true);
  if (P > 0 && held && !held->kill_icon.empty()) {
    const std::int32_t ratio = std::clamp(held->kill_icon_ratio, 0, 2);
    // Ratio 2 makes the icon four times as wide as high, the widest shape the total width allows
    // for; codes out of range are clamped.
    const float f = ratio == 0 ? 1.0f : ratio == 1 ? 2.0f : 4.0f;
    // The wider of the two numbers decides where the gun ends, so a reserve of 120 under a clip of
    // 8 doesn't run into it.
    const float xg = xr - G - (std::isnan(reserve_w) ? clip_w : std::max(clip_w, reserve_w));
    hud_draw_image(p, held->kill_icon, UiRect{xg - f * P, yt + (U - P) / 2, f * P, P, h, v},
                   {1, 1, 1, tune::get(tunable::kAmmoGunAlpha) * O}, std::nullopt, 0, true);
    const float a = name_fade(now, name.time, tune::get(tunable::kAmmoNameAlways) > 0.5f);
    if (a > 0 && tune::get(tunable::kAmmoName) > 0.5f) {
      const float M = at_least(tunable::kAmmoNameText);
      hud_draw_label(p, name.text, xg, yt - 0.6f * M, h, v, M, 1, with_alpha(text, 0.85f * a * O), 1, true);
    }
  }
}

void hud_ammo_counter_classic(HudPainter& p, const weapons::WeaponState& weapon, const WeaponName& name, float now) {
  const weapons::WeaponStats* held = weapon.stats.get();
  if (!held) return;
  // The limit caps the rounds in one group. Stacked kinds form columns that grow upwards, the
  // others rows that fill leftwards; pitch is the height of one step, used to place the name.
  struct Kind {
    const char* image;
    float w, h;
    std::uint32_t limit;
    bool stacks;
    float pitch;
  };
  static constexpr Kind kKinds[] = {{"ammo_counter_riflebullet", 16, 4, 10, true, 5},
                                    {"ammo_counter_shotgunshell", 12, 6, 10, true, 7},
                                    {"ammo_counter_rocket", 32, 8, 5, true, 9},
                                    {"ammo_counter_beltbullet", 6, 3, 10, true, 4},
                                    {"ammo_counter_bullet", 3, 8, 30, false, 9}};
  const std::int32_t code = held->ammo_counter_clip;
  // Codes 2 to 5 pick the first four kinds; any other code gets the plain bullet rows.
  const Kind& k = code >= 2 && code <= 5 ? kKinds[code - 2] : kKinds[4];
  const std::uint32_t Z = held->clip_size;
  // Rounding up twice evens out the groups: 45 bullets at a limit of 30 make two rows of 23 and
  // 22, not 30 and 15. The minimum of 1 prevents a division by zero when the clip size is 0.
  const std::uint32_t g = std::max<std::uint32_t>((Z + k.limit - 1) / k.limit, 1);
  const std::uint32_t n = std::max<std::uint32_t>((Z + g - 1) / g, 1);
  for (std::uint32_t i = 0; i < Z; ++i) {
    const float q = static_cast<float>(i / n), pp = static_cast<float>(i % n);
    // Counting starts at the bottom right, so with 12 of 30 left the first 12 are bright and the
    // rest stay faint.
    const Colour c{1, 1, 1, i < weapon.clip ? 0.65f : 0.15f};
    if (k.stacks)
      hud_draw_image(p, k.image, UiRect{-36 - (q + 1) * (k.w + 1), -4 - (pp + 1) * k.h, k.w, k.h, 3, 3}, c,
                     std::nullopt, 0, true);
    else
      hud_draw_image(p, k.image, UiRect{-36 - (pp + 1) * 3, -4 - (q + 1) * 9, 3, 8, 3, 3}, c, std::nullopt, 0, true);
  }
  hud_draw_text(p, std::to_string(weapon.reserve), -34, -2, 3, 3, 18, 6, {1, 1, 1, 0.75f}, 0, true);
  const float a = name_fade(now, name.time, false);
  if (a > 0) {
    const float L = k.stacks ? static_cast<float>(n) : static_cast<float>((Z + n - 1) / n);
    // Places the name above the pictures. A stacked rifle clip of 30 has columns of 10, so y is -8
    // - 5 * 10 = -58; a very small clip still keeps the name at -16 or higher.
    const float y = std::min(-8 - k.pitch * L, -16.0f);
    hud_draw_text(p, name.text, -36, y, 3, 3, 18, 6, {1, 1, 1, 0.75f * a}, 1, true);
  }
}

}  // namespace ui::hud
