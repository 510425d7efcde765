/*
 * Turns the state of the match objectives into what one team sees: minimap icons, waypoints in the
 * world, and the text, progress bar and prompts in the view. Small pure functions first choose a
 * word for each flag, site or headquarters from its owner and the viewer's team, and both icon
 * lists are built from those words so that they agree. The drawing functions then project and
 * paint the lists. hud_objective_text works by priority: a round result hides the rest, and a
 * running progress bar hides the prompt.
 */
#include "game/ui/hud/objectives.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/text_replace.hpp"
#include "game/modes/objectives.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/ui/hud/panel_text.hpp"

namespace ui::hud {

namespace {

std::string lower_letter(std::uint32_t label) {
  return std::string(1, base::ascii_lower(static_cast<char>(label & 0x7F)));
}

// Besides the state, this checks that planted_site is a valid index, so callers may index `sites`
// with it once this returns true.
bool planted(const match::Objectives& o) {
  return o.bomb_state == 1 && o.planted_site >= 0 && static_cast<std::size_t>(o.planted_site) < o.sites.size();
}

// Whether `team` is the attacker of this site. A site with an owner is attacked by every other
// team; one without an owner only by attacking_team, and by nobody when that is unset.
bool site_attacked(const match::BombSite& s, std::uint8_t attacking, std::uint8_t team) {
  if (s.owner == match::kNone) return attacking != match::kNone && attacking == team;
  return s.owner != team;
}

// Inside the box grown by 0.2032 m across and 1.016 m up and down.
bool in_grown_box(glm::vec3 p, glm::vec3 lo, glm::vec3 hi) {
  const glm::vec3 grow{0.2032f, 1.016f, 0.2032f};
  const glm::vec3 a = lo - grow, b = hi + grow;
  return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
}


constexpr Colour kWhite{1, 1, 1, 1};

}  // namespace

std::string_view objective_flag_word(std::uint8_t owner, std::uint8_t team) {
  // This has to come before the parity test, which would otherwise match the no-owner value with
  // one of the sides.
  if (owner == match::kNone) return "captureneutral";
  // Only the lowest bit is compared, so teams 0 and 2 count as the same side.
  return (owner & 1) == (team & 1) ? "defend" : "capture";
}

std::string_view objective_colour_word(std::string_view word) {
  if (word == "captureneutral") return "white";
  if (word == "defend") return "green";
  return "red";
}

std::optional<std::string_view> objective_site_word(const match::Objectives& o, std::size_t i, std::uint8_t team) {
  if (i >= o.sites.size() || o.sites[i].destroyed) return std::nullopt;
  const bool attacked = site_attacked(o.sites[i], o.attacking_team, team);
  // Before the plant each standing site has a word. Afterwards only the planted one does and the
  // roles turn round: its attackers defend the bomb, the others defuse it.
  if (!planted(o)) return attacked ? "target" : "defend";
  if (static_cast<std::size_t>(o.planted_site) != i) return std::nullopt;
  return attacked ? "defend" : "defuse";
}

std::string objective_site_suffix(const match::BombSite& site) {
  // Only sites without an owner carry a letter: label 'A' gives "_a", while an owned site adds
  // nothing to the icon name.
  return site.owner == match::kNone ? "_" + lower_letter(site.label) : std::string();
}

bool objective_bomb_shown(const match::Objectives& o, std::uint8_t team) {
  // The bomb is marked only while it lies loose without a carrier, and only for the attacking
  // team, or for everyone when there is none.
  return o.bomb_state == 0 && !o.carrier && (o.attacking_team == match::kNone || o.attacking_team == team);
}

std::vector<ObjectiveIcon> objective_minimap_icons(const match::Objectives& o, std::uint8_t team) {
  std::vector<ObjectiveIcon> out;
  for (const match::Flag& f : o.flags)
    out.push_back({fmt::format("compass_waypoint_{}_{}", objective_colour_word(objective_flag_word(f.owner, team)),
                               lower_letter(f.label)),
                   f.position});
  for (std::size_t i = 0; i < o.sites.size(); ++i)
    if (auto word = objective_site_word(o, i, team))
      out.push_back({fmt::format("compass_waypoint_{}{}", *word == "defend" ? "green" : "red",
                                 objective_site_suffix(o.sites[i])),
                     o.sites[i].position});
  if (objective_bomb_shown(o, team)) out.push_back({"compass_waypoint_yellow", o.bomb_position});
  if (o.hq_state != 2)
    out.push_back({fmt::format("compass_waypoint_{}", objective_colour_word(objective_flag_word(o.hq_owner, team))),
                   o.hq_origin});
  return out;
}

// Chooses the same objectives as objective_minimap_icons, but names icons by word instead of
// colour and lifts each one above its position by a height of its own. A change to what is shown
// usually belongs in the shared word functions, so that map and view stay in step.
std::vector<ObjectiveIcon> objective_waypoints(const match::Objectives& o, std::uint8_t team) {
  std::vector<ObjectiveIcon> out;
  for (const match::Flag& f : o.flags)
    out.push_back({fmt::format("waypoint_{}_{}", objective_flag_word(f.owner, team), lower_letter(f.label)),
                   f.position + glm::vec3(0, 2.54f, 0)});
  for (std::size_t i = 0; i < o.sites.size(); ++i)
    if (auto word = objective_site_word(o, i, team))
      out.push_back({fmt::format("waypoint_{}{}", *word, objective_site_suffix(o.sites[i])),
                     o.sites[i].position + glm::vec3(0, 1.8288f, 0)});
  if (objective_bomb_shown(o, team)) out.push_back({"waypoint_bomb", o.bomb_position + glm::vec3(0, 0.8128f, 0)});
  if (o.hq_state != 2)
    out.push_back({fmt::format("waypoint_{}", objective_flag_word(o.hq_owner, team)),
                   o.hq_origin + glm::vec3(0, 1.2192f, 0)});
  return out;
}

glm::vec2 objective_map_clamp(glm::vec2 uv) {
  const float m = std::max(std::abs(uv.x), std::abs(uv.y));
  // Dividing both coordinates by the larger one keeps the direction from the centre: (2, 1)
  // becomes (1, 0.5). As m is above 1 here, it cannot divide by zero.
  return m > 1 ? uv / m : uv;
}

void hud_objective_icon_name(HudPainter& painter, const match::Objectives& o, std::uint8_t team,
                             const MinimapProjection& project, const MinimapIconDrawer& draw) {
  for (const ObjectiveIcon& icon : objective_minimap_icons(o, team))
    draw(painter, icon.name, objective_map_clamp(project(icon.position)), 15, 0, 1);
}

void hud_waypoint_icon(HudPainter& painter, const match::Objectives& o, std::uint8_t team, float width,
                       float height, glm::vec3 eye, glm::vec3 forward, const ViewProjection& project) {
  const float w_px = std::max(width, 1.0f), h_px = std::max(height, 1.0f);
  const float len = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  // A zero or NaN view direction cannot be normalised, so nothing is drawn.
  if (!(len > 0)) return;
  const glm::vec3 dir = forward / len;
  for (const ObjectiveIcon& icon : objective_waypoints(o, team)) {
    const glm::vec3 d = icon.position - eye;
    // Points behind the eye are dropped before projecting, since a perspective projection can
    // mirror them onto the screen.
    if (!(d.x * dir.x + d.y * dir.y + d.z * dir.z > 0)) continue;
    const auto px = project(icon.position);
    if (!px) continue;
    // The 640 by 480 units stretch with the view, so the width is corrected to keep the icon
    // square. At 1920 by 1080 it is 16 * 4/3 * 0.5625 = 12 units, which makes 36 pixels, as do the
    // 16 units of height.
    const float w = 16 * (640.0f / 480.0f) * (h_px / w_px);
    hud_draw_image(painter, icon.name, {px->x / w_px * 640 - w / 2, px->y / h_px * 480 - 8, w, 16, 4, 4},
                   {1, 1, 1, 0.85f}, std::nullopt, 0, false);
  }
}

std::optional<ObjectiveProgress> objective_progress(const match::Objectives& o, eng::Entity pawn, std::uint8_t team,
                                                    glm::vec3 p) {
  // The first match wins, in the order headquarters, flags, bomb. Standing in the area is not
  // enough: the progress must belong to the viewer's team, so a player inside sees no bar for the
  // other side's capture.
  if (o.hq_state != 2 && in_grown_box(p, o.hq_box_min, o.hq_box_max) && o.hq_progress_team == team) {
    if (o.hq_owner == match::kNone) return ObjectiveProgress{"MP_CAPTURING_HQ", "Capturing HQ...", o.hq_progress};
    return ObjectiveProgress{"MP_DESTROYING_HQ", "Destroying HQ...", o.hq_progress};
  }
  for (const match::Flag& f : o.flags) {
    const float dy = p.y - f.position.y;
    const float dx = p.x - f.position.x, dz = p.z - f.position.z;
    // The capture zone is an upright cylinder that starts 0.4064 m below the flag's position, so a
    // pawn standing slightly lower still counts.
    if (dy >= -0.4064f && dy <= f.height && std::sqrt(dx * dx + dz * dz) <= f.radius && f.capturing == team)
      return ObjectiveProgress{"MP_CAPTURING_FLAG", "Capturing...", f.progress};
  }
  if (o.bomb_state == 2) return std::nullopt;
  for (const match::UseProgress& u : o.use_progress) {
    if (u.pawn != pawn) continue;
    if (u.defusing) return ObjectiveProgress{"MP_DEFUSING_EXPLOSIVE", "Defusing Explosive...", u.progress};
    return ObjectiveProgress{"MP_PLANTING_EXPLOSIVE", "Planting Explosive...", u.progress};
  }
  return std::nullopt;
}

ObjectivePrompt objective_prompt(const match::Objectives& o, eng::Entity pawn, std::uint8_t team, glm::vec3 p) {
  if (o.bomb_state == 2) return ObjectivePrompt::None;
  // A carrier may plant at any standing site its own team does not own, including sites without an
  // owner. This is tested before defusing, so planting wins where both would apply.
  if (o.carrier == pawn)
    for (const match::BombSite& s : o.sites)
      if (!s.destroyed && s.owner != team && in_grown_box(p, s.trigger_min, s.trigger_max)) return ObjectivePrompt::Plant;
  if (planted(o)) {
    const match::BombSite& s = o.sites[static_cast<std::size_t>(o.planted_site)];
    // At a site without an owner everyone but the attacking team may defuse, or everyone when no
    // team attacks; at an owned site only its owner may.
    const bool may = s.owner == match::kNone ? (o.attacking_team == match::kNone || o.attacking_team != team)
                                             : s.owner == team;
    // Reach is measured from the bomb itself, not from the site's trigger box.
    const glm::vec3 d = p - o.bomb_position;
    if (may && std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= 1.6256f) return ObjectivePrompt::Defuse;
  }
  return ObjectivePrompt::None;
}

std::string objective_countdown_text(std::string_view words, float left) {
  const double r = std::max(static_cast<double>(left), 0.0);
  const double c = std::ceil(r);
  // The cap keeps the value below the 64-bit limit, so the cast is defined; infinity and NaN show
  // as 0:00. With 75.2 s left, n is 76 and the text ends in 1:16.
  const std::int64_t n = std::isfinite(c) ? static_cast<std::int64_t>(std::min(c, 9.2e18)) : 0;
  return fmt::format("{} {}:{:02}", words, n / 60, n % 60);
}

void hud_objective_text(HudPainter& painter, const match::Objectives& o, eng::Entity pawn, std::uint8_t team,
                        glm::vec3 position, bool alive, std::string_view use_label, bool hardcore, float now) {
  if (o.result_team != match::kNone) {
    const bool win = (o.result_team & 1) == (team & 1);
    hud_draw_text(painter,
                  win ? panel_localized(painter.content, "MP_ROUND_WIN", "Round Win!")
                      : panel_localized(painter.content, "MP_ROUND_LOSS", "Round Loss"),
                  0, -60, 2, 2, 36, 0, kWhite, 0.5f, true);
    hud_draw_text(painter, panel_localized(painter.content, o.result_key, o.result_text), 0, -30, 2, 2, 21.6f, 0,
                  kWhite, 0.5f, true);
    return;
  }
  if (o.overtime)
    hud_draw_text(painter, panel_localized(painter.content, "MP_SUDDEN_DEATH", "Sudden Death"), 0, 46, 2, 1, 21.6f, 0,
                  kWhite, 0.5f, true);
  if (o.hq_state != 2 && (o.hq_state & 1))
    hud_draw_text(painter,
                  objective_countdown_text(panel_localized(painter.content, "MP_HQ_EXPIRES_IN", "HQ offline in"),
                                           o.hq_offline_at - now),
                  0, 46, 2, 1, 16.8f, 0, kWhite, 0.5f, true);
  // The lines above concern the whole round and also reach dead players; what follows depends on
  // the pawn's own position and actions.
  if (!alive) return;
  if (auto progress = objective_progress(o, pawn, team, position)) {
    hud_draw_text(painter, panel_localized(painter.content, progress->key, progress->fallback), 0, 60, 2, 2, 19.2f, 0,
                  kWhite, 0.5f, true);
    // The dark backing is one unit larger on each side than the full bar and is drawn first, so it
    // remains as a border. Progress 0.25 fills 30 of 120 units.
    hud_draw_image(painter, "white", {-61, 63, 122, 10, 2, 2}, {0, 0, 0, 0.6f}, std::nullopt, 0, true);
    hud_draw_image(painter, "white", {-60, 64, std::clamp(progress->progress, 0.0f, 1.0f) * 120, 8, 2, 2}, kWhite,
                   std::nullopt, 0, true);
    return;
  }
  if (o.bomb_state == 2) return;
  if (o.carrier == pawn)
    hud_draw_image(painter, "hud_suitcase_bomb", {-58, -100, 40, 40, 3, 3}, kWhite, std::nullopt, 0, true);
  const ObjectivePrompt prompt = objective_prompt(o, pawn, team, position);
  // Hardcore drops only the prompt; the carrier's bomb icon and the progress bar are still drawn.
  if (prompt == ObjectivePrompt::None || hardcore) return;
  std::string text = prompt == ObjectivePrompt::Plant
                         ? panel_localized(painter.content, "PLATFORM_HOLD_TO_PLANT_EXPLOSIVES",
                                           "Hold [{+activate}] to plant the explosives")
                         : panel_localized(painter.content, "PLATFORM_HOLD_TO_DEFUSE_EXPLOSIVES",
                                           "Hold [{+activate}] to defuse the explosives");
  // Both placeholder forms are filled with the use label, as localized strings may contain either
  // one.
  base::replace_all(text, "[{+activate}]", use_label);
  const std::string labels[] = {std::string(use_label)};
  text = base::replace_numbered_args(text, labels);
  hud_draw_text(painter, text, 0, 70, 2, 2, 19.2f, 0, kWhite, 0.5f, true);
}

}  // namespace ui::hud
