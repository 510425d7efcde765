/*
 * Puts the hub's texts on the HUD in two steps: hud_hub_spawn creates one hidden node for each
 * kind of text, and hud_hub_update later fills them and shows or hides them. The update reads
 * state shared by the hub, travel and reveal code, turns it into optional strings through helpers
 * that take plain values, and matches each string to its node by HubText kind. An empty optional
 * hides the node.
 */
#include "game/hud/hub_prompts.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "game/hq/base/travel.hpp"
#include "game/hq/hub.hpp"
#include "game/hq/stations.hpp"
#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"

namespace hud {
namespace {

enum class HubText : std::uint8_t { Prompt, Timer, Line, Notice, Board, Rewards };
struct HubTextNode {
  HubText kind;
};

eng::Node band(eng::Val top, bool right) {
  eng::Node n;
  n.position_type = eng::PositionType::Absolute;
  n.top = top;
  // A right-hand band is pinned by its edge and gets no width; the others span the whole screen so
  // that justify_content has room to centre the text.
  if (right) {
    n.right = eng::Val::px(24);
  } else {
    n.left = eng::Val::px(0);
    n.width = eng::Val::percent(100);
    n.justify_content = eng::JustifyContent::Center;
  }
  return n;
}

// A reward as the cards name it: a character's display name, or a gun
// variant's name and weapon.
std::string reward_name(const hq::reveal::RevealEntry& e) {
  // A key missing from its catalogue falls through to the raw key, so the card still gets a line.
  if (e.character) {
    for (const auto& row : supply::character_catalogue())
      if (row.key == e.key) return row.display_name;
    return e.key;
  }
  if (const auto* v = loadout::weapon_catalog_find(e.key)) return v->display_name + " (" + v->weapon + ")";
  return e.key;
}

}  // namespace

std::optional<std::string> hub_use_prompt_text(std::int32_t station, std::int64_t pad, std::uint32_t destination) {
  const auto stations = hq::hub_stations_table();
  if (station >= 0 && static_cast<std::size_t>(station) < stations.size())
    return std::string("Press ") + kHubUseKey + " to " + stations[static_cast<std::size_t>(station)].action;
  const auto pads = hq::base::travel_pads();
  // The range check also proves that pads isn't empty, so the modulo can't divide by zero; it
  // wraps a destination past the last pad back to the start.
  if (pad >= 0 && static_cast<std::size_t>(pad) < pads.size())
    return std::string("Press ") + kHubUseKey + " to travel to the " + pads[destination % pads.size()].name;
  return std::nullopt;
}

std::optional<std::string> hub_reveal_prompt(std::uint32_t phase, bool near, float hold) {
  if (phase == 2 && near) return std::string("Press ") + kHubUseKey + " to open the Supply Drop";
  if (phase == 4) return std::string("Press ") + kHubUseKey + " to close the Supply Drop";
  // A hold of 0 gives no text, which leaves room for a station or pad prompt. The cast truncates
  // and min caps the value: 0.5 reads 50%, 0.996 reads 99% and anything above 1 reads 100%.
  if (phase == 0 && hold > 0)
    return "Calling in a Supply Drop " + std::to_string(static_cast<int>(std::min(hold, 1.0f) * 100)) + "%";
  return std::nullopt;
}

std::string hub_reward_lines(std::span<const hq::reveal::RevealEntry> entries,
                             const std::function<std::string(const hq::reveal::RevealEntry&)>& name) {
  std::string out;
  for (const auto& e : entries) {
    if (!e.shown) continue;
    // The break goes before an entry and only after earlier output, so skipped entries leave no
    // blank lines.
    if (!out.empty()) out += "\n";
    out += name(e);
    if (e.is_new) out += "  NEW";
  }
  return out;
}

std::optional<std::string> hub_board_text(std::span<const hq::base::BestTimesBoard> boards, glm::vec3 player_game) {
  const hq::base::BestTimesBoard* best = nullptr;
  // Starts as the reach limit and then shrinks to the best distance so far. Because the test is
  // <=, a board exactly 400 away counts and the later of two equally near boards wins.
  float nearest = 400.0f;
  for (const auto& b : boards) {
    const float d = std::hypot(b.x - player_game.x, b.y - player_game.y);
    if (d <= nearest) nearest = d, best = &b;
  }
  if (!best) return std::nullopt;
  std::string text = best->title;
  for (const auto& line : best->lines) text += "\n" + line;
  return text;
}

void hud_hub_spawn(eng::World& world) {
  if (!world.has_resource<hq::Headquarters>()) return;
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.width = eng::Val::percent(100);
  root.height = eng::Val::percent(100);
  const eng::Entity r = world.spawn(std::move(root), eng::GlobalZIndex{1090}, eng::Name{"hub hud"},
                                    eng::DespawnOnExit{GameState::InGame});
  auto text = [&](HubText kind, float size, eng::Val top, bool right) {
    // The text starts empty and hidden, and HubTextNode is how the update finds it again. A new
    // kind needs both a text call below and a case in the update's switch.
    world.spawn(band(top, right), eng::Text{}, eng::TextFont{{}, size}, eng::TextColor{{1, 1, 1, 1}},
                eng::TextLayout{right ? eng::text::TextAlign::Left : eng::text::TextAlign::Center, false},
                eng::TextShadow{{3, 3}, {0, 0, 0, 0.75f}}, eng::Visibility::Hidden, HubTextNode{kind}, eng::ChildOf{r});
  };
  text(HubText::Timer, 28, eng::Val::percent(6), false);
  text(HubText::Line, 18, eng::Val::percent(12), false);
  text(HubText::Notice, 24, eng::Val::percent(30), false);
  text(HubText::Prompt, 20, eng::Val::percent(62), false);
  text(HubText::Board, 16, eng::Val::percent(20), true);
  text(HubText::Rewards, 22, eng::Val::percent(40), false);
}

void hud_hub_update(eng::World& world) {
  if (!hq::hub_active().load()) return;
  const hq::base::HubHudShare share = hq::base::hub_hud_share();
  std::optional<glm::vec3> player;
  // Only the first local player found decides which board is shown; with none, the board text
  // stays hidden. The position is converted because the boards are placed in game coordinates.
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<player::LocalPlayer>{})) {
    player = hq::base::engine_to_game(tf.translation);
    break;
  }
  auto reveal = hub_reveal_prompt(hq::reveal::reveal_phase().load(), hq::reveal::reveal_near().load(),
                                  hq::reveal::reveal_hold_progress().load());
  const auto entries = hq::reveal::reveal_entries();
  std::optional<std::string> rewards;
  // While entries exist but none is shown yet, this is an empty string rather than none, so the
  // node is visible without text.
  if (!entries.empty()) rewards = hub_reward_lines(entries, reward_name);
  // The crate's prompt goes first: in phase 4 the close prompt replaces that of a station the
  // player is standing at.
  const auto prompt = reveal ? reveal : hub_use_prompt_text(hq::hub_station_at().load(), hq::base::travel_current_pad().load(),
                                          hq::base::travel_destination().load());
  const auto board = player ? hub_board_text(share.boards, *player) : std::nullopt;
  // Values are gathered here and written after the loop, so no component is set while the query is
  // being walked. Each element owns its copy, which lets the text be moved out below.
  std::vector<std::pair<eng::Entity, std::optional<std::string>>> writes;
  for (auto [e, node] : world.query<const HubTextNode>()) {
    switch (node.kind) {
      case HubText::Prompt: writes.emplace_back(e, prompt); break;
      case HubText::Timer: writes.emplace_back(e, share.timer); break;
      case HubText::Line: writes.emplace_back(e, share.line); break;
      case HubText::Notice: writes.emplace_back(e, share.notice); break;
      case HubText::Board: writes.emplace_back(e, board); break;
      case HubText::Rewards: writes.emplace_back(e, rewards); break;
    }
  }
  for (auto& [e, value] : writes) {
    world.set_if_changed(e, value ? eng::Visibility::Inherited : eng::Visibility::Hidden);
    if (value) world.set_if_changed(e, eng::Text{std::move(*value)});
  }
}

}  // namespace hud
