/*
 * Draws the hub's part of the HUD in two stages: gathering from the world, then painting.
 * hud_hub_labels runs once a frame, stops outside the hub, and turns the main camera, slot 0's
 * input, the course share and the hub's state into plain values. hud_hub_labels_draw paints from
 * those values alone, so tests can feed it made-up ones. Places in the level are held in inches
 * with z up and converted to metres before projecting, while fades and cut-offs are measured in
 * inches. Without a camera the world labels are skipped, and without a view the prompts are.
 */
#include "game/ui/hud/hub_labels.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/hub.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/hq/stations.hpp"
#include "game/player/main_camera.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/hud/ammo.hpp"

namespace ui::hud {
namespace {

constexpr float kInch = 0.0254f;

// Colour channels are given as 0 to 255 and scaled down, but alpha is already 0 to 1 and passes
// through unchanged.
Colour rgb(float r, float g, float b, float a = 1) { return {r / 255, g / 255, b / 255, a}; }
const Colour kLight = rgb(236, 234, 226), kGrey = rgb(169, 170, 159), kGreen = rgb(115, 217, 89),
             kGold = rgb(242, 201, 76), kDark = rgb(14, 18, 19);
Colour with_alpha(Colour c, float a) {
  c[3] = a;
  return c;
}

struct StationLabel {
  const char* text;
  float x, y, z;
};
// Positions are in inches with z up and go through engine_of before use. Names may repeat: each
// row is faded and drawn by its own distance.
constexpr StationLabel kStationLabels[] = {
    {"Loadouts", -508, -1025, 110},  {"Combat Record", -310, -985, 85}, {"Character", -388, -830, 70},
    {"Quartermaster", 66, -976, 85}, {"Find a Game", 160, -1190, 110},  {"Weapon Rack", 3198, -790, 70},
    {"Weapon Rack", 560, -110, 70},
};

// Outside game's inches (z up) to engine metres.
glm::vec3 engine_of(float x, float y, float z) { return glm::vec3(x, z, -y) * kInch; }

// Takes metres and returns inches, so the results compare directly with the inch thresholds in the
// draw code.
float inches_between(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / kInch;
}

std::string unit_text(float scaled) { return fmt::format("{:.0f}", scaled); }

}  // namespace

HubShared hub_shared_now(const eng::World& world) {
  HubShared s;
  s.hub_active = hq::hub_active(world);
  s.in_armed_area = hq::hub_armed(world);
  s.reveal_phase = hq::reveal_shown(world).phase;
  s.drop_ready = hq::reveal_near(world);
  s.hold_progress = hq::reveal_shown(world).hold_progress;
  // A negative index means no station is in reach. It must be caught before the cast, which would
  // turn it into a huge unsigned number.
  if (const std::int32_t at = hq::hub_station_at(world); at >= 0) s.station = static_cast<std::uint32_t>(at);
  if (const auto* pad = world.try_resource<hq::base::TravelPadAt>(); pad && pad->current >= 0)
    s.destination = pad->destination;
  s.unopened_drops =
      ::supply::supply_record(world).with([](const ::supply::SupplyState& st) { return st.unopened_drops; });
  // The call-in is held on the use key.
  s.supply_key = settings::settings_of(world).activate_key;
  return s;
}

// The first match wins: putting an item away, opening a drop, using a station, then travelling.
// The order matters because several can hold at once, and only one prompt is shown.
std::optional<std::string> hud_use_prompt_text(const HubShared& hub, std::uint8_t device) {
  const std::string label = use_button_label(device, hub.supply_key);
  // Phases past 5 count as no reveal, so phase 9 still gives the station prompt.
  const std::uint32_t m = hub.reveal_phase > 5 ? 0 : hub.reveal_phase;
  if (m == 4) return "Press " + label + " to put it away";
  const bool in_areas = hub.hub_active && hub.in_armed_area;
  // Outside the armed areas a running reveal silences the prompt, except in phase 2. There a drop
  // in reach takes the prompt, and one out of reach lets the station and travel prompts through.
  // Inside the areas only phase 4, handled above, has any effect.
  if (!in_areas && m != 0) {
    if (m != 2) return std::nullopt;
    if (hub.drop_ready) return "Press " + label + " to open the Supply Drop";
  }
  const auto stations = hq::hub_stations_table();
  // An index past the table is treated like no station and falls through to travel.
  if (hub.station && *hub.station < stations.size()) return "Press " + label + " to " + stations[*hub.station].action;
  if (!hub.destination) return std::nullopt;
  const auto pads = hq::base::travel_pads();
  // The remainder wraps a too-large destination back into the table, which must therefore not be
  // empty.
  std::string text = "Press " + label + " to travel to the " + pads[*hub.destination % pads.size()].name;
  if (!in_areas) text += "  (scroll for another)";
  return text;
}

std::optional<std::pair<std::string, float>> hud_hq_shared_view(const HubShared& hub, std::uint8_t device) {
  if (hub.unopened_drops == 0) return std::nullopt;
  // A phase above 5 does not hide the line, in step with the use prompt, which reads such a phase
  // as 0.
  if ((hub.reveal_phase >= 1 && hub.reveal_phase <= 5) || (hub.hub_active && hub.in_armed_area)) return std::nullopt;
  const std::string key = device == 0   ? "RB"
                          : device == 1 ? "R1"
                                        : (hub.supply_key.empty() ? std::string("G") : hub.supply_key);
  const std::string count = hub.unopened_drops == 1 ? "1 to open" : fmt::format("{} to open", hub.unopened_drops);
  return std::pair{"Hold " + key + " to call in a Supply Drop (" + count + ")", hub.hold_progress};
}

HubCourseState hud_hq_course_state(const eng::World& world) {
  const auto* published = world.try_resource<hq::base::HubHudShare>();
  // The world is const, so the share is copied first and its strings and boards are then moved out
  // of the copy. The result is filled by position: timer, line and notice become title, subtitle
  // and status, so reordering the fields of HubCourseState would swap the texts.
  hq::base::HubHudShare share = published ? *published : hq::base::HubHudShare{};
  return {std::move(share.timer), std::move(share.line), std::move(share.notice), std::move(share.boards)};
}

void hud_station_label(HudPainter& p, std::string_view text, float x, float y, const Colour& colour) {
  const float s = p.map.scale * 64.0f / 9.0f * 1.3f;
  const float w = hud_draw_label(p, base::utf8_upper(text), x, y, 5, 5, s, 1, colour, 0.5f, true);
  // The bar's thickness follows the text size but never drops below 2 pixels. At scale 1 the size
  // is about 9.24, which would give 1.66, so 2 is used and the bar starts 6 pixels left of the
  // text. It takes the text's alpha so that both fade together.
  const float e = std::max(0.18f * s, 2.0f);
  hud_draw_image(p, "white", {x - w / 2 - 3 * e, y - 0.35f * s, e, 0.7f * s, 5, 5}, with_alpha(kGreen, colour[3]),
                 std::nullopt, 0, true);
}

// The reveal_phase argument only gates the station names; the prompts read the phase inside hub,
// so a caller should pass the same value in both.
void hud_hub_labels_draw(HudPainter& p, const std::optional<HubCamera>& camera, const HubCourseState& course,
                         const HubShared& hub, const std::optional<HubView>& view, std::uint32_t reveal_phase) {
  const float S = p.map.scale;
  // Dereferences camera unchecked, so it may only be called inside the camera branches below.
  // Points outside the window are dropped, as are those the camera cannot project.
  auto project = [&](glm::vec3 at) -> std::optional<glm::vec2> {
    const auto px = camera->project(at);
    if (!px || px->x < 0 || px->y < 0 || px->x > p.map.width || px->y > p.map.height) return std::nullopt;
    return px;
  };
  if (camera && reveal_phase != 3 && reveal_phase != 4)
    for (const StationLabel& s : kStationLabels) {
      const glm::vec3 at = engine_of(s.x, s.y, s.z);
      const float d = inches_between(at, camera->position);
      if (d > 1000) continue;
      const auto px = project(at);
      if (!px) continue;
      // Full strength up to 600 inches, then a linear fade to nothing at 1000, where the cut-off
      // above takes over. At 800 the factor is 0.5 and the alpha 0.475.
      const float a = std::clamp((d - 600) / -400 + 1, 0.0f, 1.0f) * 0.95f;
      hud_station_label(p, s.text, px->x, px->y, with_alpha(kLight, a));
    }
  if (camera)
    for (const hq::base::TravelPad& pad : hq::base::travel_pads()) {
      const glm::vec3 at = engine_of(pad.x, pad.y, pad.z + 90);
      const auto px = project(at);
      if (!px) continue;
      const float d = inches_between(at, camera->position);
      // Close to a pad the marker becomes a green travel label without a distance. The far form
      // starts from zero alpha at this same 250 inches.
      if (d < 250) {
        hud_station_label(p, std::string("Travel  ") + pad.name, px->x, px->y, with_alpha(kGreen, 0.95f));
        continue;
      }
      // Fades in with distance, opposite to the stations: 400 inches gives 150 / 300 * 0.8 = 0.4,
      // and from 550 on it stays at 0.8. No distance is too far for a marker.
      const float a = std::clamp((d - 250) / 300, 0.0f, 1.0f) * 0.8f;
      const float t = S * 52.0f / 9.0f * 1.3f;
      hud_draw_label(p, base::utf8_upper(pad.name), px->x, px->y, 5, 5, t, 1, with_alpha(kLight, a), 0.5f, true);
      hud_draw_label(p, unit_text(d * kInch) + " M", px->x, px->y + 1.4f * t, 5, 5, 0.85f * t, 0, with_alpha(kGrey, a),
                     0.5f, true);
    }
  if (camera)
    for (const hq::base::BestTimesBoard& b : course.boards) {
      const glm::vec3 at = engine_of(b.x, b.y, b.z);
      const float d = inches_between(at, camera->position);
      if (d > 700) continue;
      const auto px = project(at);
      if (!px) continue;
      const float u = std::clamp((d - 450) / -250 + 1, 0.0f, 1.0f);
      // Text shrinks with distance between two limits: full size up to 300 inches, half at 600,
      // and never below 0.45. The floor of 150 keeps the division away from zero.
      const float A = std::clamp(300 / std::max(d, 150.0f), 0.45f, 1.0f) * S * 80.0f / 9.0f * 1.2f;
      const float L = 1.45f * A;
      const float n = static_cast<float>(b.lines.size());
      // The title sits at px->y and line i sits i + 1 rows below. The backdrop starts 0.8 rows
      // above the title and ends 0.8 rows below the last line, so two lines need 3.6 rows.
      hud_draw_image(p, "white", {px->x - 8 * A, px->y - 0.8f * L, 16 * A, (n + 1.6f) * L, 5, 5},
                     with_alpha(kDark, 0.78f * u), std::nullopt, 0, true);
      hud_draw_image(p, "white", {px->x - 8 * A, px->y - 0.8f * L, 16 * A, std::max(0.12f * A, 1.0f), 5, 5},
                     with_alpha(kGold, u), std::nullopt, 0, true);
      hud_draw_label(p, b.title, px->x, px->y, 5, 5, 0.9f * A, 1, with_alpha(kGold, u), 0.5f, true);
      for (std::size_t i = 0; i < b.lines.size(); ++i)
        hud_draw_label(p, b.lines[i], px->x, px->y + static_cast<float>(i + 1) * L, 5, 5, A, 0,
                       with_alpha(kLight, 0.95f * u), 0.5f, true);
    }
  if (course.title) hud_draw_label(p, *course.title, 0, 34, 2, 1, 19.911111f, 2, kLight, 0.5f, true);
  if (course.subtitle)
    hud_draw_label(p, base::utf8_upper(*course.subtitle), 0, 56, 2, 1, 8.533334f, 1, kGrey, 0.5f, true);
  if (course.status) {
    const std::string& s = *course.status;
    // The colour is picked from the wording, case included, so rewording a status can change it:
    // "New best time!" is gold, "Range closed" is light.
    const bool gold = s.find("best") != std::string::npos || s.starts_with("Time") || s.starts_with("Obstacle");
    hud_draw_label(p, s, 0, 140, 2, 2, 12.444445f, 1, gold ? kGold : kLight, 0.5f, true);
  }
  // The supply-drop reveal's cards are painted by the reveal's own HUD system in the same frame.
  if (!view) return;
  if (const auto prompt = hud_use_prompt_text(hub, view->device))
    hud_draw_label(p, *prompt, 0, view->reveal_cards ? 221 : 96, 2, 2, 80.0f / 9.0f, 1, kLight, 0.5f, true);
  if (const auto shared = hud_hq_shared_view(hub, view->device)) {
    hud_draw_label(p, shared->first, 0, -38, 2, 3, 68.0f / 9.0f, 1, with_alpha(kLight, 0.9f), 0.5f, true);
    // The bar appears once the hold has begun. Its fill is not clamped here and relies on progress
    // staying within 0 to 1: 0.25 fills 30 of the 120 units.
    if (shared->second > 0) {
      hud_draw_image(p, "white", {-60, -28, 120, 3, 2, 3}, with_alpha(kDark, 0.78f), std::nullopt, 0, true);
      hud_draw_image(p, "white", {-60, -28, 120 * shared->second, 3, 2, 3}, kGreen, std::nullopt, 0, true);
    }
  }
}

void hud_hub_labels(HudPainter& p, const eng::World& world, float) {
  if (!hq::hub_active(world)) return;
  std::optional<HubCamera> camera;
  for (auto [e, cam, tf, proj] :
       world.query<const eng::Camera, const eng::GlobalTransform, const eng::PerspectiveProjection>(
           eng::With<player::MainCamera>{})) {
    if (!cam.is_active) continue;
    // At least one pixel each way, so a collapsed window never gives the projection a zero size.
    const glm::uvec2 size{static_cast<std::uint32_t>(std::max(p.map.width, 1.0f)),
                          static_cast<std::uint32_t>(std::max(p.map.height, 1.0f))};
    eng::Camera whole = cam;
    whole.viewport.reset();  // the painter's pixels are the whole window's
    // The lambda captures copies, because it is called after the query loop has ended.
    camera = HubCamera{tf.translation(), [whole, tf, proj, size](glm::vec3 at) {
                         return eng::world_to_viewport(whole, tf, proj, size, at);
                       }};
    break;
  }
  std::optional<HubView> view;
  // Only slot 0 supplies the prompts' device. If no such player exists, view stays empty and no
  // prompt is drawn.
  for (auto [e, slot, input] : world.query<const splitscreen::LocalSlot, const splitscreen::PlayerInput>())
    if (slot.slot == 0) view = HubView{input.device, !hq::reveal_shown(world).entries.empty()};
  const HubShared hub = hub_shared_now(world);
  hud_hub_labels_draw(p, camera, hud_hq_course_state(world), hub, view, hub.reveal_phase);
}

}  // namespace ui::hud
