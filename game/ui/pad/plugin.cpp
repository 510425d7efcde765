/*
 * Lets a gamepad drive the menus: pad steps become focus moves, setting changes and text edits,
 * and a footer shows the matching button prompts. Each frame menu_pad_input gathers the pad frame,
 * window scale and loading state for menu_pad_step, which picks among the items
 * menu_pad_candidates finds reachable and returns a cursor position. PadNavState carries the last
 * top menu, the remembered focus per menu and the menus awaiting a first focus between frames. The
 * footer is spawned hidden at startup; later in the frame pad_prompt_parts fills its prompts for
 * the pad family and pad_footer_visibility shows or hides it by marker components.
 */
#include "game/settings/settings.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/pad/pad.hpp"
#include "drelk/generic/menu.hpp"
#include "game/state/phase.hpp"

#include "game/gamepad/glyphs.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_plugin.hpp"
#include "engine/input/key_code.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/cinematic/order_set.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/gamepad/in_use.hpp"
#include "game/gamepad/prompts/prompts.hpp"
#include "game/pads/device/devices.hpp"
#include "game/state/game_state.hpp"
#include "game/state/modal.hpp"
#include "game/ui/activation.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/frontend/picker.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/hud/airstrike_map.hpp"
#include "game/ui/input.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/preview_render.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_context.hpp"
#include "game/ui/ui.hpp"

namespace ui::pad {
namespace {

// Text entry steps through these 66 characters in this order and wraps at both ends, so reordering
// them changes what one vertical step gives.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -_.";

// Returns the lowest entry with that name, or null. The pointer goes into core.open, so it must
// not be kept past a change to that list.
const OpenMenu* find_open(const MenuCore& core, std::string_view name) {
  for (const auto& e : core.open)
    if (e.name == name) return &e;
  return nullptr;
}

// The label the pad compares with "@menu_no": a two-entry text expression's text, else the item's text.
std::string pad_label(const Item& item) {
  // Only a string in second place of exactly two entries counts; an expression of another length
  // or kind falls through to item.text.
  if (item.text_exp.size() == 2)
    if (const auto* s = std::get_if<drelk::zone::generic::ExprString>(&item.text_exp[1])) return s->value;
  return item.text;
}


}  // namespace

// Lists the items of the top menu that the pad may land on, with the index of each in that menu
// and its centre in placement units. The order is that of the menu's items, which decides ties in
// the searches below.
std::vector<Candidate> menu_pad_candidates(const MenuCore& core, const StatsStore& stats,
                                           const assets::ContentHandle& content, const BrowserView& browser,
                                           const draw::ScreenPlacement& placement) {
  std::vector<Candidate> out;
  if (core.open.empty()) return out;
  const OpenMenu& top = core.open.back();
  const auto& items = top.menu->items;
  const float window_area = placement.width * placement.height;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const Item& item = items[k];
    if (item.window.static_flags & 0x100000u) continue;
    // An item of type 0 without an action has nothing to trigger, so focus skips it.
    if (item.item_type == 0 && item.action.empty()) continue;
    if (!menu_item_visible(core, stats, content, browser, top, k)) continue;
    const Rect r = menu_item_rect(core, stats, content, item);
    const draw::PlacedRect p = draw::ui_place_rect(placement, r.x, r.y, r.w, r.h, r.horz_align, r.vert_align);
    // Drops slivers and large backdrops. In a 1280 by 720 placement the limit is 0.4 * 921600 =
    // 368640, so a 700 by 600 item (420000) is left out. The negated form also rejects a size that
    // is not a number.
    if (!(p.w >= 2 && p.h >= 2) || p.w * p.h > 0.4f * window_area) continue;
    const float cx = p.x + p.w / 2, cy = p.y + p.h / 2;
    // The item must be what the hit test finds at its own centre. Since the cursor is sent to that
    // point, an item covered there by another one would otherwise take focus while the cursor
    // pointed at its neighbour.
    auto hit = menu_item_hit_test(core, stats, content, browser, placement, cx, cy);
    if (!hit || hit->second != k) continue;
    out.push_back({k, cx, cy});
  }
  return out;
}

// Finds the next item in direction (dx, dy), which should be a unit step along one axis for the
// projection below to be exact. A zero direction finds nothing. When nothing lies ahead, a
// vertical step wraps round to the far end, while a horizontal one stays put.
std::optional<Candidate> menu_pad_focus_search(std::span<const Candidate> candidates, const Candidate& current,
                                               float dx, float dy) {
  auto pass = [&](bool forward) -> std::optional<Candidate> {
    std::optional<Candidate> best;
    float best_score = 0;
    for (const Candidate& c : candidates) {
      if (c.index == current.index) continue;
      const float ex = c.x - current.x, ey = c.y - current.y;
      const float along = ex * dx + ey * dy;
      // The distance off the line of travel, left after removing the part along it.
      const float across = std::hypot(ex - dx * along, ey - dy * along);
      const bool ahead = forward ? along > 2 : along < -2;
      // Admits items within about 63 degrees of the axis, where the sideways distance is less than
      // twice the distance along it.
      if (!ahead || !(2 * std::fabs(along) > across)) continue;
      // Sideways distance costs 2.5 times as much. Stepping with (0, 1), an item at offset (0, 40)
      // scores 40 and one at (30, 20) scores 20 + 75 = 95, so the aligned one wins although the
      // other is nearer. In the backward pass along is negative, so the farthest item scores
      // lowest: of offsets -100 and -300 straight behind, -300 wins, which makes the wrap.
      const float score = along + 2.5f * across;
      if (!best || score < best_score) {
        best = c;
        best_score = score;
      }
    }
    return best;
  };
  if (auto hit = pass(true)) return hit;
  if (dy != 0) return pass(false);
  return std::nullopt;
}

// Picks the default item: the smallest y, then the smallest x among equals. An empty list gives no
// value.
std::optional<Candidate> menu_pad_focus_step(std::span<const Candidate> candidates) {
  std::optional<Candidate> best;
  for (const Candidate& c : candidates)
    if (!best || c.y < best->y || (c.y == best->y && c.x < best->x)) best = c;
  return best;
}

// Edits the value of the item in edit mode by one step, working on its last character. h = -1
// deletes it, h = 1 repeats it to make a new one, and v cycles it through kAlphabet. Does nothing
// when the edited menu is no longer open or the item index is out of range.
void menu_pad_text_entry(MenuRecords state, int h, int v) {
  if (!state.core.edit_menu) return;
  const OpenMenu* e = find_open(state.core, *state.core.edit_menu);
  if (!e || state.core.edit_item >= e->menu->items.size()) return;
  const Item& item = e->menu->items[state.core.edit_item];
  // Counted in characters, not bytes; it stands unless the edit field gives a maximum of at least
  // 1.
  std::size_t limit = 32;
  if (const auto* ef = std::get_if<drelk::zone::generic::EditField>(&item.type_data))
    if (ef->max_chars >= 1) limit = static_cast<std::size_t>(ef->max_chars);
  // The value as a list of characters (code points kept whole).
  std::vector<std::string> chars;
  // Bytes of the form 10xxxxxx continue the UTF-8 character before them, so they are kept with it.
  // Deleting or repeating then never splits a character of several bytes.
  const std::string value = dvar_get(state.core, item.dvar);
  for (std::size_t i = 0; i < value.size();) {
    std::size_t n = 1;
    while (i + n < value.size() && (static_cast<unsigned char>(value[i + n]) & 0xC0) == 0x80) ++n;
    chars.push_back(value.substr(i, n));
    i += n;
  }
  // Horizontal input goes first. A right step on a full value falls to the last branch, where it
  // does nothing unless v is set too.
  if (h == -1) {
    if (!chars.empty()) chars.pop_back();
  } else if (h == 1 && chars.size() < limit) {
    chars.push_back(chars.empty() ? std::string("A") : chars.back());
  } else {
    if (v == 0) return;
    if (chars.empty()) {
      chars.push_back("A");
    } else {
      // A last character outside kAlphabet, including any of several bytes, is treated as position
      // 0 and is replaced by the step.
      const std::size_t pos = chars.back().size() == 1 ? kAlphabet.find(chars.back()[0]) : std::string_view::npos;
      const std::size_t at = pos == std::string_view::npos ? 0 : pos;
      // Going back is done by adding size - 1, which keeps the unsigned sum from going below zero.
      // From "A" a negative v gives index 1, "B"; a positive v gives (0 + 65) % 66 = 65, the full
      // stop.
      const std::size_t s = v < 0 ? 1 : kAlphabet.size() - 1;
      chars.back() = std::string(1, kAlphabet[(at + s) % kAlphabet.size()]);
    }
  }
  std::string out;
  for (const auto& c : chars) out += c;
  dvar_set(state.core, state.stats, item.dvar, out);
  menu_run_script(state, "\"play\" \"mouse_over\"", "");
}

// Runs one frame of menu navigation. The result is where the cursor should go, in the placement's
// units, or no value when it should stay. The order of the checks matters: text entry takes the
// step before navigation does, and a setting takes a horizontal step before the focus search does.
std::optional<std::pair<float, float>> menu_pad_step(MenuRecords state, PadNavState& nav,
                                                     const pads::device::PadFrame& pad_frame, bool pad_active,
                                                     bool loading, const draw::ScreenPlacement& placement, float dt) {
  // The layer's step and, in the menus, its right stick.
  struct {
    bool step;
    int dx, dy;
    float right_x, right_y;
  } const frame{pad_frame.nav.present != 0, pad_frame.nav.x, pad_frame.nav.y, pad_frame.scroll.x, pad_frame.scroll.y};
  // Done ahead of the early returns, so the cursor follows the device in use even with no menu
  // open, during loading or in text entry.
  if (state.core.cursor_hidden != pad_active) state.core.cursor_hidden = pad_active;
  if (state.core.open.empty()) {
    // Forgetting the last menu makes the same menu count as changed when it is opened again.
    nav.last_top.reset();
    return std::nullopt;
  }
  // A copy, so the name stays valid even if a command run below changes the list of open menus.
  const std::string top = state.core.open.back().name;
  // Must be worked out before last_top is overwritten. The change is seen for one frame only, and
  // the fresh mark that outlasts it is set further down, past the returns for text entry, an idle
  // pad and loading.
  const bool changed = !nav.last_top || *nav.last_top != top;
  nav.last_top = top;
  if (state.core.edit_menu) {
    if (pad_active && frame.step) menu_pad_text_entry(state, frame.dx, frame.dy);
    return std::nullopt;
  }
  if (!pad_active || loading) return std::nullopt;

  const std::vector<Candidate> candidates =
      menu_pad_candidates(state.core, state.stats, state.content.content, state.browser, placement);
  auto by_index = [&](std::uint64_t i) -> std::optional<Candidate> {
    for (const Candidate& c : candidates)
      if (c.index == i) return c;
    return std::nullopt;
  };
  std::optional<Candidate> current;
  // Focus counts only when it is in the top menu and its item is still a candidate; an item that
  // has become hidden or covered is treated as no focus.
  if (state.core.focus_menu && *state.core.focus_menu == top) current = by_index(state.core.focus_item);
  const bool focus_ok = current.has_value();
  if (focus_ok) nav.remembered_focus[top] = state.core.focus_item;
  std::optional<Candidate> remembered;
  // The remembered index is looked up among the present candidates, so an item that cannot be
  // reached now is not brought back.
  if (auto it = nav.remembered_focus.find(top); it != nav.remembered_focus.end()) remembered = by_index(it->second);

  const auto& items = state.core.open.back().menu->items;
  // On a setting, left and right change the value instead of moving focus. The return comes
  // whether or not the value changed, so a setting at its limit does not let focus slip sideways.
  // The click sounds only for a real change.
  if (focus_ok && frame.step && frame.dy == 0 && frame.dx != 0 &&
      setting_item(state.core, items[state.core.focus_item])) {
    if (menu_item_step(state, items[state.core.focus_item], frame.dx > 0 ? 1 : -1))
      menu_run_script(state, "\"play\" \"mouse_click\"", "");
    return std::nullopt;
  }
  if (changed) nav.fresh_menus.insert(top);
  // The new menu already has a focus of its own, so that is kept and just the cursor is sent to
  // it. If the focused item is not yet a candidate the menu stays fresh and is tried again next
  // frame.
  if (state.core.focus_menu && *state.core.focus_menu == top && nav.fresh_menus.contains(top)) {
    if (current) {
      nav.fresh_menus.erase(top);
      return std::pair{current->x, current->y};
    }
    return std::nullopt;
  }

  std::optional<Candidate> next;
  if (!focus_ok) {
    const bool was_fresh = nav.fresh_menus.contains(top);
    // The mark is kept while there are no candidates, so a menu whose items appear some frames
    // later still gets its first focus.
    if (!candidates.empty()) nav.fresh_menus.erase(top);
    // A fresh menu is given focus without a step, in this order: the remembered item, the "No"
    // item, the topmost item. A menu that is not fresh waits for a step and then starts at the
    // topmost item.
    if (was_fresh) {
      if (remembered) next = remembered;
      // A popup starts on its "No" (a restyled popup carries the label already localised).
      const std::string no = localize_text(*state.content.content, "@MENU_NO");
      if (!next)
        for (const Candidate& c : candidates)
          if (const std::string label = pad_label(items[c.index]);
              base::iequals(label, "@menu_no") || (!no.empty() && no != "@MENU_NO" && label == no)) {
            next = c;
            break;
          }
      if (!next) next = menu_pad_focus_step(candidates);
    } else if (frame.step) {
      next = menu_pad_focus_step(candidates);
    }
  } else if (frame.step) {
    next = menu_pad_focus_search(candidates, *current, static_cast<float>(frame.dx), static_cast<float>(frame.dy));
  }
  std::optional<std::pair<float, float>> move;
  if (next) {
    const Item& item = items[next->index];
    spdlog::debug("pad: focus {} item {} {} {}", top, next->index, item.window.name, item.text);
    move = std::pair{next->x, next->y};
    menu_focus_item(state, std::pair{top, next->index});
  }
  // The right stick turns the figure chosen for pad rotation.
  if ((frame.right_x != 0 || frame.right_y != 0) && !state.front_end.figures.entries.empty() &&
      state.front_end.figures.pad_rotated)
    for (FigureEntry& f : state.front_end.figures.entries)
      if (f.shown && f.id == *state.front_end.figures.pad_rotated) {
        // A stick held at 1 turns the figure by 3.2 per second: at dt = 0.02 the step is 320 *
        // 0.02 * 0.01 = 0.064. Scaling by dt keeps the speed the same at any frame rate. Yaw runs
        // on without a bound, while pitch is held within 0.6 either way.
        f.yaw += frame.right_x * 320 * dt * 0.01f;
        f.pitch = std::clamp(f.pitch - frame.right_y * 320 * dt * 0.01f, -0.6f, 0.6f);
        break;
      }
  return move;
}

// Tells whether the older style of menu is what the player sees, which is what the footer needs.
// It answers true by elimination: outside a match and loading, with some menu open, none of the
// screens tested below may be in front.
bool classic_menus_cover(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         bool loading) {
  if (core.open.empty() || core.in_match || loading) return false;
  // Finds the lowest open menu of that name and checks those above it. A menu above with no
  // visibility expression counts as shown and covers it. The named menu's own expression is not
  // looked at.
  auto topmost_visible = [&](std::string_view name) {
    for (std::size_t i = 0; i < core.open.size(); ++i) {
      if (core.open[i].menu->window.name != name) continue;
      expr::ExprValue v;
      for (std::size_t j = i + 1; j < core.open.size(); ++j) {
        const Menu& m = *core.open[j].menu;
        if (m.visible_exp.empty()) return false;
        StateContext ctx(core, stats, content);
        if (expr::expr_truthy(expr::evaluate(m.visible_exp, ctx))) return false;
      }
      return true;
    }
    return false;
  };
  // The exact names and prefixes are tested against the last opened entry alone, whether or not
  // its expression shows it. A prefix ending in "|" matches a family of names, such as
  // "next_popup|" followed by anything.
  const std::string& top = core.open.back().menu->window.name;
  static constexpr std::string_view kExact[] = {"next_lobby",   "next_camo_color", "next_camo_edit", "next_character",
                                                "next_join",    "next_modes",      "next_drops",     "next_profiles",
                                                "next_streaks", "next_record",     "next_emblem",    "next_variants",
                                                "next_summary", "next_acts"};
  static constexpr std::string_view kPrefixes[] = {"next_maps", "next_popup|", "next_settings|", "next_match|",
                                                   "next_missions"};
  // The highest open menu of a kind is on top when every menu above it is hidden by its expression.
  auto highest_on_top = [&](auto matches) {
    // Counts down from size to 0 with the test before the decrement, so the unsigned index does
    // not run below zero.
    for (std::size_t i = core.open.size(); i-- > 0;) {
      if (!matches(core.open[i].menu->window.name)) continue;
      for (std::size_t j = i + 1; j < core.open.size(); ++j) {
        const Menu& m = *core.open[j].menu;
        if (m.visible_exp.empty()) return false;
        StateContext ctx(core, stats, content);
        if (expr::expr_truthy(expr::evaluate(m.visible_exp, ctx))) return false;
      }
      return true;
    }
    return false;
  };
  if (topmost_visible("main_modern")) return false;
  if (highest_on_top([](const std::string& n) { return n == "next_cac_edit" || n == "next_cac_select"; })) return false;
  if (frontend::next_picker_menu_on_top(core, stats, content)) return false;
  for (auto n : kExact)
    if (top == n) return false;
  for (auto p : kPrefixes)
    if (top.starts_with(p)) return false;
  if (topmost_visible("sp_modern")) return false;
  return true;
}

namespace {

const eng::Window* primary_window(const eng::World& world) {
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) return &w;
  return nullptr;
}

// The pad works the menus through the gamepad layer: its device in use, the
// active pad's frame (steps and the right stick) and the keys it presses,
// which the menu input reads (Enter and Escape). Under a modal dialog the
// layer makes no steps and presses no keys; the menus below it place no
// first focus and move no cursor either.
void menu_pad_input(eng::World& world) {
  if (!ui_records_present(world)) return;
  const bool pad_active = gamepad::pad_in_use(world);
  // The pad's steps run the menus' commands, which may write any of their records.
  MenuRecords menus = menu_records_mut(world);
  if (const bool ps = gamepad::glyph_family(world) == gamepad::PadFamily::PlayStation; menus.core.pad_playstation != ps)
    menus.core.pad_playstation = ps;
  // Under a dialog only the cursor and the glyph family are kept up to date. PadNavState is left
  // alone, so the menu below does not count as changed when the dialog closes.
  if (state::modal_held(world)) {
    if (menus.core.cursor_hidden != pad_active) menus.core.cursor_hidden = pad_active;
    return;
  }
  const auto* layer_frame = world.try_resource<pads::device::PadFrame>();
  // Without a pad frame the step still runs on an empty one, since hiding the cursor and first
  // focus do not depend on a step.
  const pads::device::PadFrame frame = layer_frame ? *layer_frame : pads::device::PadFrame{};
  const auto* app_state = world.try_resource<eng::State<GameState>>();
  const bool loading = app_state && app_state->get() == GameState::Loading;
  draw::ScreenPlacement placement;
  float k = 1;
  if (const eng::Window* w = primary_window(world)) {
    // The menus are laid out in logical units, while the cursor request is multiplied back by k. A
    // 2560 by 1440 window at scale 2 gives a 1280 by 720 placement, and a move to (100, 50) is
    // requested at (200, 100). A scale of zero or less is taken as 1 to avoid dividing by it.
    k = w->scale_factor > 0 ? w->scale_factor : 1.0f;
    placement = draw::screen_placement(static_cast<float>(w->size.x) / k, static_cast<float>(w->size.y) / k);
  }
  const float dt = world.resource<eng::Time>().delta_secs();
  auto move = menu_pad_step(menus, world.local<PadNavState>(), frame, pad_active, loading, placement, dt);
  if (move && primary_window(world)) eng::request_cursor_position(world, {move->first * k, move->second * k});
}

// The footer: a root node along the bottom edge with the four prompts.
void menu_pad_prompts(eng::World& world) {
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.left = eng::Val::px(0);
  root.right = eng::Val::px(0);
  root.bottom = eng::Val::px(18);
  root.justify_content = eng::JustifyContent::End;
  root.align_items = eng::AlignItems::Center;
  root.column_gap = eng::Val::px(28);
  root.padding = eng::UiRect::px(0, 32, 0, 0);
  // Starts hidden, so nothing shows before pad_footer_visibility has decided.
  const eng::Entity footer = world.spawn(std::move(root), MenuFooter{}, eng::GlobalZIndex{1100}, eng::Visibility::Hidden);
  using gamepad::prompts::PadButton;
  using gamepad::prompts::PadPrompt;
  using gamepad::prompts::PromptPart;
  // Makes a prompt with its list of parts but no glyphs or text; pad_prompt_parts adds those as
  // children.
  auto prompt = [&](std::vector<PromptPart> parts) {
    eng::Node n;
    n.align_items = eng::AlignItems::Center;
    n.column_gap = eng::Val::px(6);
    return world.spawn(std::move(n), PadPrompt{std::move(parts), 30}, eng::Visibility::Inherited, eng::ChildOf{footer});
  };
  // "Change" and "Rotate" get markers because they are switched one by one. "Select" and "Back"
  // have none and follow the footer.
  const eng::Entity change = prompt({{PadButton::DPadLeft, ""}, {PadButton::DPadRight, ""}, {std::nullopt, "Change"}});
  world.insert(change, ChangePrompt{});
  const eng::Entity rotate = prompt({{PadButton::RightStick, ""}, {std::nullopt, "Rotate"}});
  world.insert(rotate, RotatePrompt{});
  prompt({{PadButton::South, ""}, {std::nullopt, "Select"}});
  prompt({{PadButton::East, ""}, {std::nullopt, "Back"}});
}

}  // namespace

// Rebuilds the children of the prompts that need it. A new pad family or an image that failed last
// time rebuilds them all; otherwise just new and altered prompts are done. What was last shown
// lives in the system's local state.
void pad_prompt_parts(eng::World& world) {
  struct Shown {
    std::optional<gamepad::PadFamily> family;
    bool complete = false;
  };
  auto& shown = world.local<Shown>();
  const gamepad::PadFamily family = gamepad::glyph_family(world);
  // Holds copies, because the loop below spawns and despawns entities, which must not happen while
  // a query is being walked.
  std::vector<std::pair<eng::Entity, gamepad::prompts::PadPrompt>> prompts;
  if (shown.family == family && shown.complete) {
    // Prompts spawned since (a match's hints) and prompts given new parts
    // still want theirs; the others stay as they are.
    for (auto [e, p, built] :
         world.query<const gamepad::prompts::PadPrompt, const gamepad::prompts::BuiltFor*>())
      if (!built || built->family != family) prompts.emplace_back(e, p);
    // A prompt given new parts still carries BuiltFor for the right family, so only its change
    // reveals it. The check for one already listed keeps a newly spawned prompt from being built
    // twice.
    for (auto [e, p] : world.query<const gamepad::prompts::PadPrompt>(eng::Changed<gamepad::prompts::PadPrompt>{}))
      if (std::none_of(prompts.begin(), prompts.end(), [&](const auto& q) { return q.first == e; }))
        prompts.emplace_back(e, p);
  } else {
    for (auto [e, p] : world.query<const gamepad::prompts::PadPrompt>()) prompts.emplace_back(e, p);
  }
  if (prompts.empty()) return;
  const auto* record = world.try_resource<assets::ContentRecord>();
  auto* caches = world.try_resource_mut<UiImageCaches>();
  assets::ImageAdder add = image_adder(world);
  // Without a renderer no glyph can be shown, and the parts are not made again for it.
  const bool can_show = world.has_resource<eng::RenderAssets>() && world.has_resource<eng::UiImages>();
  const auto* button_glyphs = world.try_resource<gamepad::glyphs::ButtonGlyphs>();
  // Stays true unless a renderer is present and an image could not be loaded. When false, the next
  // run takes the full path and tries again.
  bool complete = true;
  for (const auto& [e, prompt] : prompts) {
    // The child list is copied first, since despawning a child may alter the list being walked.
    std::vector<eng::Entity> old;
    if (const auto* children = world.get<eng::Children>(e)) old = children->list;
    for (eng::Entity c : old) world.despawn(c);
    // Set even if an image is missing below; the retry hangs on shown.complete, not on this
    // component.
    world.insert(e, gamepad::prompts::BuiltFor{family});
    for (const auto& part : prompt.parts) {
      eng::Node n;
      if (!part.button) {
        // The UI's standard shadow, and a whole-pixel text size.
        world.spawn(std::move(n), eng::Text{part.text}, eng::TextFont{{}, std::round(prompt.size * 0.6f), 600},
                    eng::TextShadow{}, eng::Visibility::Inherited, eng::ChildOf{e});
        continue;
      }
      // Names the picture for this button and family. It is moved into an entity only once that
      // entity exists, so the fallback below can still use it when no built glyph is spawned.
      gamepad::prompts::PromptGlyph glyph{gamepad::prompts::glyph_image_name(*part.button, family)};
      // The pad's own button glyph, where they were built for a renderer.
      if (button_glyphs && button_glyphs->uploaded && can_show)
        if (auto g = gamepad::glyphs::spawn_button_glyph(world, *button_glyphs, e, family,
                                                          gamepad::glyphs::glyph_button(*part.button), prompt.size)) {
          world.insert(*g, std::move(glyph));
          continue;
        }
      n.width = eng::Val::px(prompt.size);
      n.height = eng::Val::px(prompt.size);
      // Without a renderer the picture could not be added: it is not drawn and decoded for nothing.
      std::optional<assets::UiImage> image;
      if (can_show && record && caches && record->content)
        image = assets::ui_assets_load(*record->content, caches->cache, glyph.image, add);
      // Spawned with its full size even without an image, so the layout of the prompt does not
      // shift when the picture arrives.
      const eng::Entity g = world.spawn(std::move(n), std::move(glyph), eng::Visibility::Inherited, eng::ChildOf{e});
      if (image) {
        eng::ImageNode node;
        node.image = image->image;
        world.insert(g, node);
      }
      else if (can_show) complete = false;
    }
  }
  shown.family = family;
  shown.complete = complete;
}

namespace {

void set_visibility(eng::World& world, eng::Entity e, bool shown) {
  const eng::Visibility want = shown ? eng::Visibility::Inherited : eng::Visibility::Hidden;
  // Inserts only on a difference, so an unchanged prompt is not written every frame.
  if (const auto* v = world.get<eng::Visibility>(e); !v || *v != want) world.insert(e, want);
}

void pad_footer_visibility(eng::World& world) {
  const auto* app_state = world.try_resource<eng::State<GameState>>();
  const bool loading = app_state && app_state->get() == GameState::Loading;
  const FooterGroups g = ui_records_present(world)
                             ? pad_footer_groups(&world.resource<MenuCore>(), world.resource<StatsStore>(),
                                                 world.resource<assets::ContentRecord>().content,
                                                 world.resource<FrontEndView>(), loading, gamepad::pad_in_use(world))
                             : FooterGroups{};
  // The changes are gathered first and applied afterwards, because inserting a component during a
  // query could disturb it.
  std::vector<std::pair<eng::Entity, bool>> changes;
  for (auto [e] : world.query<>(eng::With<MenuFooter>{})) changes.emplace_back(e, g.footer);
  for (auto [e] : world.query<>(eng::With<RotatePrompt>{})) changes.emplace_back(e, g.rotate);
  for (auto [e] : world.query<>(eng::With<ChangePrompt>{})) changes.emplace_back(e, g.change);
  for (auto [e, shown] : changes) set_visibility(world, e, shown);
}

bool ui_exists(const eng::World& world) { return ui_records_present(world); }

}  // namespace

// Decides which parts of the footer to show; a null core gives the default groups. Loading, a
// running match and an idle pad affect just the footer flag, so rotate and change may be set while
// the footer itself is hidden.
FooterGroups pad_footer_groups(const MenuCore* core, const StatsStore& stats, const assets::ContentHandle& content,
                               const FrontEndView& front_end, bool loading, bool pad_active) {
  FooterGroups g;
  if (!core) return g;
  g.footer = !core->in_match && !loading && classic_menus_cover(*core, stats, content, loading) && pad_active;
  for (const FigureEntry& f : front_end.figures.entries)
    if (f.shown) g.rotate = true;
  g.change =
      !core->open.empty() && core->open.back().menu && core->open.back().menu->window.name == "tarnwick_camo_editor";
  return g;
}

// Registers the systems so that one frame runs input, then prompt parts, then footer visibility.
// Input also comes before MenuInput, so that the menus' own input sees the focus the pad has just
// set.
void PadPlugin::build(eng::App& app) {
  // The pad's menu steps follow the match summary's keys and the flat map's
  // click.
  app.add_systems(eng::Update, menu_pad_input)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pad)
      .after(frontend::FrontendOrder::MatchSummarySystem)
      .after(hud::HudOrder::AirstrikeMapClick)
      .before(MenuSet::MenuInput)
      .reads<eng::Gamepad, eng::State<state::GameState>, eng::Time, eng::Window, state::ModalDialog,
             pads::device::ActiveDevice, pads::device::PadFrame, gamepad::PadSettings>()
      .writes<eng::CursorRequest, ui::MenuCore, ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView,
              ui::FrontEndView, ui::ClassEditor, ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .reads<settings::Settings>()
      .reads<ui::MatchFigures>()
      .sends<settings::Set>();
  // After a forced video's start, which makes its screen's nodes.
  app.add_systems(eng::Startup, menu_pad_prompts)
      .after(cinematic::CinematicOrder::StartForcedCinematic)
      .writes<ui::pad::ChangePrompt, ui::pad::RotatePrompt>()
          .inserts<eng::ChildOf, eng::Children, eng::ComputedNode, eng::GlobalZIndex, eng::InheritedVisibility, eng::Node, eng::Transform, eng::UiTransform, eng::Visibility, eng::ZIndex, gamepad::prompts::PadPrompt, ui::pad::MenuFooter>();
  // The prompts and the footer show the device the frame's pad input chose.
  // The prompts' glyph images follow the frame's weapon previews: both
  // write the render assets, and they ran in that order.
  app.add_systems(eng::Update, pad_prompt_parts)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pad)
      .after(menu_pad_input)
      .after(ui::weapon_preview_update)
      .run_if(ui_exists)
      .reads<gamepad::glyphs::ButtonGlyphs, gamepad::prompts::PadPrompt, ui::assets::ContentRecord,
             pads::device::ActiveDevice, eng::Gamepad, gamepad::PadSettings>()
      .writes<eng::Node, eng::RenderAssets, eng::UiImages, gamepad::prompts::BuiltFor, ui::UiImageCaches>()
      .in_set(ui::pad::PadOrder::PadPromptParts)
      .inserts<eng::ChildOf, eng::Children, eng::ComputedNode, eng::InheritedVisibility, eng::Text, eng::TextColor,
               eng::TextFont, eng::TextLayout, eng::TextShadow, eng::Transform, eng::UiTransform, eng::Visibility,
               eng::ZIndex, gamepad::prompts::PromptGlyph, eng::ImageNode>();
  // Has no run condition, unlike the prompt parts: without the UI records it must still run to
  // apply the default groups.
  app.add_systems(eng::Update, pad_footer_visibility)
      .in_set(state::Step::Menus)
      .in_set(MenuSet::Pad)
      .after(pad_prompt_parts)
      .reads<eng::State<state::GameState>, ui::MenuCore, ui::StatsStore, ui::FrontEndView, ui::assets::ContentRecord,
             pads::device::ActiveDevice>()
      .writes<eng::Visibility>();
}

}  // namespace ui::pad
