/*
 * Turns one view's inputs into a frame of HUD. hud_flags first boils the player, match and UAV
 * state down to a few booleans; hud_draw then tests them, with the switches, on its way from the
 * full-screen overlays through the living player's panels to those that need no player. No state
 * is kept here between frames: fades and pulses are worked out from stored times and `now`. The
 * minimap step must come before the compass step, which is told whether a minimap was drawn, and
 * the same value is returned to the caller.
 */
#include "game/ui/hud/draw.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "game/loadout/loadout.hpp"
#include "game/match/match.hpp"
#include "game/tune/store.hpp"
#include "game/ui/hud/tunables.hpp"
#include "game/weapons/offhand_icons.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/ui/hud/ammo.hpp"
#include "game/ui/hud/crosshair.hpp"
#include "game/ui/hud/modern.hpp"
#include "game/ui/hud/notices.hpp"
#include "game/ui/hud/panels.hpp"

namespace ui::hud {
namespace {

constexpr UiRect kWholeView{0, 0, 640, 480, 4, 4};

// The first UAV belonging to the player's side decides; entries after it are not looked at, the
// rule uav_sweep in events.cpp follows too.
bool uav_covers(const HudInputs& in, const ViewedPlayer& pl) {
  const bool ffa = in.switches.mode == match::kFreeForAll;
  for (const ActiveUav& u : in.uavs) {
    if (ffa) {
      if (u.owner == 0) continue;
      // The id alone is not enough: the generation must match as well, so a UAV does not pass to a
      // player who has the same id but another generation.
      if (u.owner != pl.id || u.team_or_generation != pl.generation) continue;
    } else {
      if (u.owner != 0) continue;
      if (u.team_or_generation != pl.team) continue;
    }
    // The end is exclusive: a UAV from 10 to 40 counts at 10 and no longer at 40.
    return u.start <= in.now && in.now < u.end;
  }
  return false;
}

void night_vision(HudPainter& p, const NightVisionState& e, float now) {
  const float d = now - e.toggle_time;
  // The goggles change 0.1 s after the toggle, when the black below is at its fullest, which hides
  // the switch. Until then the previous state is still shown.
  if ((e.on && d >= 0.1f) || (!e.on && d < 0.1f)) {
    hud_draw_image(p, "nightvision_overlay_goggles", kWholeView, {1, 1, 1, 1}, std::nullopt, 0, true);
    hud_draw_image(p, "nightvision_overlay_goggles", kWholeView, {1, 1, 1, 1}, std::nullopt, 0, true);
  }
  float alpha;
  // Black rises to 1 over 0.1 s, then clears in 0.3 s when switching on or 0.1 s when switching
  // off. Switched on at 10.0, it is full at 10.1 and gone by 10.4.
  if (d < 0.1f) alpha = d / 0.1f;
  else alpha = std::max(1 - (d - 0.1f) / (e.on ? 0.3f : 0.1f), 0.0f);
  if (alpha > 0) hud_draw_image(p, "white", kWholeView, {0, 0, 0, alpha}, std::nullopt, 0, true);
}

WeaponName weapon_name(const HudInputs& in) {
  return in.view ? WeaponName{in.view->weapon_label, in.view->label_time} : WeaponName{};
}

void classic_counter_with_offhand(HudPainter& p, const HudInputs& in, const ViewedPlayer& pl) {
  hud_ammo_counter_classic(p, pl.weapon, weapon_name(in), in.now);
  // offhand_icons takes the stats by reference, so a weapon without stats gets the counter alone.
  if (pl.grenades && pl.weapon.stats) {
    const weapons::OffhandCounts counts{pl.grenades->frags, pl.grenades->specials, pl.grenades->special_kind};
    for (const auto& item : weapons::offhand_icons(*pl.weapon.stats, counts, pl.inventory, pl.inventory_total)) {
      if (item.kind == weapons::OffhandItem::Kind::Image)
        hud_draw_image(p, item.content, UiRect{item.x, item.y, item.size, item.size, 3, 3},
                       {1, 1, 1, item.alpha}, std::nullopt, 0, true);
      else
        hud_draw_text(p, item.content, item.x, item.y, 3, 3, item.size, 6, {1, 1, 1, item.alpha}, 0, true);
    }
  }
}

}  // namespace

HudFlags hud_flags(const HudInputs& in) {
  HudFlags f;
  f.has_player = in.player.has_value();
  f.killcam = in.killcam;
  f.match_over = in.match && (in.match->outcome != match::kRunning || in.match->winner.has_value());
  // has_player is tested first because the later terms read the optional player. A held player or
  // a finished match also counts as not alive, which takes the living player's panels away.
  f.alive = f.has_player && !in.player->hold && !f.match_over && !in.player->death;
  f.uav_visible = f.alive && uav_covers(in, *in.player);
  return f;
}

float low_health_alpha(float health, bool hardcore, float now) {
  const float m = hardcore ? 30.0f : 100.0f;
  // Clamping would let a NaN through, so it is taken as zero health and gives the strongest
  // overlay.
  const float f = std::isnan(health) ? 0.0f : std::clamp(health / m, 0.0f, 1.0f);
  if (!(f < 1)) return 0;
  // Below a third of full health the pulse runs twice a second instead of once. At health 25
  // outside hardcore, f is 0.25 and the alpha swings between 0.525 and 0.75.
  const float period = f < 0.33f ? 0.5f : 1.0f;
  const float c = std::cos(2 * std::numbers::pi_v<float> * now / period);
  return (1 - f) * ((0.5f * c + 0.5f) * 0.3f + 0.7f);
}

std::string hud_fps_text(float drawfps, float frame_ms) {
  // NaN is replaced before the cast below, since converting it to an int is undefined.
  const float clamped = std::isnan(drawfps) ? 0.0f : std::clamp(drawfps, 0.0f, 255.0f);
  const int n = static_cast<int>(clamped);
  // The negated test also turns away a NaN frame time, and zero never reaches the division. With
  // 16.7 ms, a setting of 1 gives "60 FPS" and 2 or more gives "60 FPS  16.7 ms".
  if (n <= 0 || !(frame_ms > 0)) return {};
  const float fps = 1000.0f / frame_ms;
  if (n == 1) return fmt::format("{:.0f} FPS", fps);
  return fmt::format("{:.0f} FPS  {:.1f} ms", fps, frame_ms);
}

std::optional<MinimapView> hud_draw(HudPainter& p, const HudInputs& in) {
  const HudFlags f = hud_flags(in);
  const HudSwitches& sw = in.switches;
  std::optional<MinimapView> minimap;
  if (f.has_player) {
    const ViewedPlayer& pl = *in.player;
    // Night vision, then the player overlays.
    night_vision(p, in.night_vision, in.now);
    if (f.alive && pl.grenades) {
      // The tint holds its full 0.22 until two seconds before its end, then fades evenly: 0.11
      // with one second left.
      if (pl.tint_end)
        hud_draw_image(p, "white", kWholeView,
                       {0.55f, 0.55f, 0.6f, 0.22f * std::clamp((*pl.tint_end - in.now) * 0.5f, 0.0f, 1.0f)},
                       std::nullopt, 0, true);
      // The lower bound keeps the divisor above zero. The upper one makes long flashes stay fully
      // white at first: with 5 s left of a 5 s flash, fading starts only after 1.5 s.
      if (pl.flash)
        hud_draw_image(p, "white", kWholeView,
                       {1, 1, 1, std::clamp((pl.flash->end - in.now) / std::clamp(pl.flash->duration, 0.01f, 3.5f),
                                            0.0f, 1.0f)},
                       std::nullopt, 0, true);
    }
    if (f.alive) {
      const float a = low_health_alpha(pl.health, sw.hardcore, in.now);
      if (a > 0) hud_draw_image(p, "overlay_low_health", kWholeView, {1, 1, 1, a}, std::nullopt, 0, false);
    }
    if (!f.alive) {
      if (pl.death && !pl.hold && !f.match_over && !f.killcam && !sw.campaign)
        hud_death_notices(p, *pl.death, in.now, sw.mode, sw.networked);
    } else if (!f.killcam) {
      // (A replay shows another's view: a round's final killcam has none of
      // the living player's own panels over it.)
      if (sw.campaign) {
        if (!sw.hide_compass && !sw.hub) heading_tape_step(p, in);
        if (!sw.no_weapons) classic_counter_with_offhand(p, in, pl);
      } else if (sw.hub) {
        classic_counter_with_offhand(p, in, pl);
      } else {
        // In hardcore the minimap appears only while a UAV covers the player.
        if (in.minimap && (!sw.hardcore || f.uav_visible)) minimap = minimap_step(p, in);
        if (!sw.hardcore && tune::get(tunable::kCompassEnabled) >= 0.5f) compass_step(p, in, minimap.has_value());
        if (!sw.hardcore) {
          if (sw.modern) {
            ui::hud::modern::ModernAmmo ammo;
            ammo.bullets = pl.weapon.clip;
            ammo.reserve = pl.weapon.reserve;
            // The unsigned clip size is capped before the cast so that a huge value cannot turn
            // negative.
            ammo.magazine = pl.weapon.stats ? static_cast<std::int32_t>(std::min<std::uint32_t>(pl.weapon.stats->clip_size, INT32_MAX)) : 0;
            ammo.weapon_name = weapon_name(in).text;
            if (pl.grenades) {
              ammo.equipment.emplace_back("frag_grenade", pl.grenades->frags);
              if (pl.grenades->special_kind != 255) ammo.equipment.emplace_back("tactical_grenade", pl.grenades->specials);
            }
            // The loadout's inventory item (launcher, explosive) with all its rounds.
            if (pl.inventory) ammo.weapon_icon = std::pair{inventory_item_image(*pl.inventory), pl.inventory_total};
            hud_modern_ammo_panel(p, ammo);
          } else if (tune::get(tunable::kAmmoStyle) > 0.5f) {
            hud_ammo_counter(p, pl.weapon, weapon_name(in), in.now, pl.grenades, pl.inventory, pl.inventory_total,
                             pl.device, in.key_labels);
          } else {
            classic_counter_with_offhand(p, in, pl);
          }
        }
      }
      // Crosshair and hitmarkers.
      if (!in.suppress_crosshair && !sw.mission_over) {
        const bool laptop = in.slot == 0 && sw.laptop_up;
        if (in.camera && in.camera->perspective && !pl.hide_crosshair && !sw.hardcore && sw.crosshair && !laptop) {
          std::array<float, 3> tint{1, 1, 1};
          const std::optional<std::string>* friend_name = nullptr;
          // An enemy under the crosshair wins over a friend's name. The pointer is set only when
          // the name holds a value, so the double dereference below never reads an empty optional.
          if (in.view && in.view->on_enemy) tint = {1, 0, 0};
          else if (in.slot == 0 && in.friend_name) friend_name = &in.friend_name, tint = {0.2f, 1, 0.2f};
          hud_crosshair(p, pl.weapon, pl.stance, in.camera->fov_y, tint, sw.obstructed);
          if (friend_name) {
            // Offset and size scale from a 480-high layout: at height 1080 the name sits 63 below
            // the centre at size 20.25.
            const float h = p.map.height;
            hud_draw_text(p, **friend_name, p.map.width / 2, h / 2 + 28 * h / 480, 5, 5, 9 * h / 480, 0,
                          {0.6f, 1, 0.6f, 1}, 0.5f, true);
          }
        }
        // Outside the crosshair's own conditions, so hitmarkers still show in hardcore or while
        // the weapon hides the crosshair.
        if (sw.hitmarkers) hitmarkers_step(p, in);
      }
      if (sw.damage_direction) damage_directions_step(p, in);
      if (in.objectives && in.camera && !f.killcam) objective_waypoints_step(p, in);
      grenade_indicators_step(p, in);
      if (in.camera && !f.killcam && !sw.campaign && !(in.slot == 0 && sw.laptop_up)) hud_bot_labels(p, in);
      if (pl.loadout && pl.loadout->has_perk("specialty_detectexplosive") && in.camera) explosive_markers_step(p, in);
    }
    // Objective texts and prompts, alive or not.
    if (in.objectives && !f.killcam) objective_texts_step(p, in, use_button_label(pl.device, in.activate_key));
    if (in.view && in.view->swap_offer && !sw.hardcore && f.alive && !f.killcam)
      hud_swap_prompt(p, pl.device, in.activate_key, *in.view->swap_offer);
    hud_slot_prompts(p, in.slot_prompt, f.alive, f.killcam);
  }
  if (in.slot == 0) hud_link_notice(p, in.link_notice);
  if (!sw.campaign && !sw.hub && sw.killfeed) kill_feed_step(p, in);
  // Without a shared record the frame time is 0, which yields an empty text and no line.
  const std::string fps = hud_fps_text(sw.drawfps, in.shared ? in.shared->frame_ms : 0.0f);
  if (!fps.empty()) hud_draw_text(p, fps, -6, 16, 3, 1, 12, 0, {1, 1, 0.6f, 0.9f}, 1, true);
  score_panel_step(p, in);
  scoreboard_step(p, in);
  if (in.slot == 0) killcam_overlay_step(p, in);
  end_screen_step(p, in);
  if (in.slot == 0 && !sw.campaign) {
    hud_xp_popup(p, in);
    hud_xp_bar(p, in);
    hud_award_notices(p, in);
    streak_notices_step(p, in);
    hud_airstrike_map(p, in);
  } else if (!sw.campaign) {
    streak_notices_step(p, in);  // each split-screen player's own
  }
  killstreak_panel_step(p, in);
  return minimap;
}

}  // namespace ui::hud
