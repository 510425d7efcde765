/*
 * Draws the editor's side panel from the Editor resource and turns clicks, typing and the wheel
 * over it into changes of that resource. Input handlers do not touch the panel's nodes: they
 * change fields and set panel_dirty, and the refresh then removes the old tree, works out the
 * visible page and spawns a new one. Buttons carry their action as a component, so a click is
 * resolved by comparing the cursor with the laid-out boxes. The page number may run past the end
 * in between, as the refresh brings it back into range.
 */
#include "game/map_editor/panel.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/message.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/content/content.hpp"
#include "game/flycam/flycam.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/layout/layout.hpp"
#include "game/map_editor/editor.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/map_editor/palette.hpp"
#include "game/map_editor/picking.hpp"
#include "game/map_editor/stream.hpp"
#include "game/map_editor/thumbs.hpp"
#include "game/state/current_map.hpp"

namespace map_editor {
namespace {

constexpr const char* kLog = "tarnwick::map_editor";

// The channels are given as 0 to 255 in sRGB and converted to linear, while alpha is already a
// fraction from 0 to 1. A red of 255 becomes 1.0 before the conversion.
glm::vec4 rgb8(int r, int g, int b, float a) {
  return eng::srgb_to_linear(glm::vec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                       static_cast<float>(b) / 255.0f, a));
}

const glm::vec4 kLabelColour = rgb8(236, 234, 226, 1.0f);
const glm::vec4 kDimColour = rgb8(169, 170, 159, 1.0f);

eng::Entity ui_text(eng::Commands& cmds, eng::Entity parent, std::string text, float size, glm::vec4 colour) {
  return cmds.spawn(eng::Node{}, eng::Text{std::move(text)}, eng::TextFont{{}, size}, eng::TextColor{colour},
                    eng::ChildOf{parent})
      .id();
}

eng::Entity ui_row(eng::Commands& cmds, eng::Entity parent) {
  eng::Node n;
  n.flex_direction = eng::FlexDirection::Row;
  return cmds.spawn(n, eng::ChildOf{parent}).id();
}

// The action sits on the outer node and the label is its child, so a click on the text still falls
// inside the box that map_editor_button_actions tests.
void map_editor_button(eng::Commands& cmds, eng::Entity parent, std::string label, BtnAction action, bool highlighted) {
  eng::Node n;
  n.margin = eng::UiRect::all(eng::Val::px(1.5f));
  n.padding = eng::UiRect::px(6, 6, 3, 3);
  const eng::Entity b = cmds.spawn(n, Btn{std::move(action)},
                                   eng::BackgroundColor{highlighted ? rgb8(74, 143, 58, 1.0f) : rgb8(23, 28, 29, 0.88f)},
                                   eng::ChildOf{parent})
                            .id();
  ui_text(cmds, b, std::move(label), 12, kLabelColour);
}

// Nothing ties this text to the code that handles the keys, so a key changed in map_editor_update
// or map_editor_search_input has to be changed here by hand.
constexpr const char* kHelp =
    "Pick an object, click the map to place it (X stops). Click an object to select, drag to move.\n"
    "Hold right mouse: fly (WASD, Space/Ctrl, wheel speed, Shift fast).\n"
    "Q/E turn (Shift fine)  PgUp/PgDn height  +/- size  G grid  T align\n"
    "Ctrl+D copy  Del remove  Ctrl+Z/Y undo/redo  Ctrl+S save  F7 close\n"
    "Shift+drag paint  Alt+drag erase  [ ] brush  H hide map object\n"
    "Light: C colour  +/- bright  [ ] range  V shadows\n"
    "Person: wheel/Up/Down idle  Left/Right character  K gun\n"
    "/ search  wheel over palette: pages\n"
    "Pad: A place/select  B drop  X remove  Y save  D-pad objects/turn";

// Works from PanelData alone and never looks at the world, so whatever the panel shows has to be
// collected by the refresh first.
void map_editor_panel(eng::Commands& cmds, eng::Entity parent, const PanelData& d) {
  ui_text(cmds, parent, "MAP EDITOR  -  " + d.map_name, 19, kLabelColour);
  eng::Entity row = ui_row(cmds, parent);
  // The loop counter is the label's index and also the category number stored on a click and
  // handed to palette_filter. Adding a category means changing the labels, this bound and the kind
  // numbers together. The second row starts at 5.
  for (std::uint8_t c = 0; c < 10; ++c) {
    if (c == 5) row = ui_row(cmds, parent);
    map_editor_button(cmds, row, kCategoryLabels[c], {BtnKind::Category, c, {}}, c == d.category);
  }
  map_editor_button(cmds, ui_row(cmds, parent), d.search_label, {BtnKind::Search, 0, {}}, d.searching);
  // names, sources and thumbs run side by side by index. A new row starts at tiles 0, 3, 6 and so
  // on.
  for (std::size_t i = 0; i < d.names.size() && i < d.sources.size(); ++i) {
    if (i % 3 == 0) row = ui_row(cmds, parent);
    eng::Node tile;
    tile.width = eng::Val::px(98);
    tile.border = eng::UiRect::all(eng::Val::px(2));
    tile.flex_direction = eng::FlexDirection::Column;
    const bool picked = d.picked && *d.picked == d.names[i];
    const eng::Entity t =
        cmds.spawn(tile, Btn{{BtnKind::Model, 0, d.names[i]}},
                   eng::BackgroundColor{picked ? rgb8(74, 143, 58, 1.0f) : rgb8(14, 18, 19, 0.62f)}, eng::ChildOf{row})
            .id();
    eng::Node image;
    image.width = eng::Val::px(92);
    image.height = eng::Val::px(76);
    const eng::Entity tile_image = cmds.spawn(image, Thumb{d.names[i]}, eng::ChildOf{t}).id();
    // A tile without a finished picture is left without an ImageNode. map_editor_thumbnail_models
    // looks for just such tiles and adds the picture later, with no rebuild of the panel.
    if (i < d.thumbs.size() && d.thumbs[i]) cmds.insert(tile_image, eng::ImageNode{*d.thumbs[i], {1, 1, 1, 1}, std::nullopt});
    ui_text(cmds, t, map_editor_label(d.names[i]), 10, kDimColour);
    if (d.sources[i]) ui_text(cmds, t, "from " + *d.sources[i], 9, rgb8(115, 217, 89, 1.0f));
  }
  row = ui_row(cmds, parent);
  map_editor_button(cmds, row, "Prev", {BtnKind::Prev, 0, {}}, false);
  // Pages count from 0 inside the editor and from 1 on screen.
  ui_text(cmds, row, fmt::format("  {} / {}  ({} objects)  ", d.page + 1, d.page_count, d.matches), 13, kDimColour);
  map_editor_button(cmds, row, "Next", {BtnKind::Next, 0, {}}, false);
  row = ui_row(cmds, parent);
  map_editor_button(cmds, row, "Save", {BtnKind::Save, 0, {}}, true);
  map_editor_button(cmds, row, "Undo", {BtnKind::Undo, 0, {}}, false);
  map_editor_button(cmds, row, "Redo", {BtnKind::Redo, 0, {}}, false);
  row = ui_row(cmds, parent);
  map_editor_button(cmds, row, d.grid_snap ? "Grid: on" : "Grid: off", {BtnKind::Grid, 0, {}}, d.grid_snap);
  map_editor_button(cmds, row, d.align_to_slopes ? "Align: on" : "Align: off", {BtnKind::Align, 0, {}},
                    d.align_to_slopes);
  map_editor_button(cmds, row, "Close (F7)", {BtnKind::Close, 0, {}}, false);
  eng::Node status;
  status.margin = eng::UiRect::px(0, 0, 4, 4);
  // The text starts empty after each rebuild. map_editor_selection finds this node by its Status
  // mark and fills it, and it expects exactly one such node.
  cmds.spawn(status, eng::Text{""}, eng::TextFont{{}, 13}, eng::TextColor{rgb8(240, 180, 60, 1.0f)}, Status{},
             eng::ChildOf{parent});
  ui_text(cmds, parent, kHelp, 11, kDimColour);
}

}  // namespace

// Names with @ are lights, effects, spawns and figures, not models. zone_models holds lower-case
// names, so the palette's spelling is lowered before the lookup.
std::size_t other_level_models(const Editor& editor) {
  return static_cast<std::size_t>(std::count_if(editor.palette.begin(), editor.palette.end(), [&](const std::string& n) {
    return !n.starts_with("@") && !editor.zone_models.contains(base::to_ascii_lower(n));
  }));
}

// Runs each frame but rebuilds only when panel_dirty is set. A late catalogue sets that flag here
// as well, so the longer palette shows in the same run.
void map_editor_panel_refresh(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open) return;
  // The models of other levels join the palette once the catalogue's walk is done.
  if (!editor.palette_with_catalogue && model_catalogue_ready())
    if (const auto* content = world.try_resource<content::Content>()) {
      // The palette is built afresh rather than extended. The flag is set only after that, so
      // without a Content resource the step is tried again on a later frame, and once done it is
      // not repeated.
      editor.palette = map_editor_palette(*content, model_catalogue());
      editor.palette_with_catalogue = true;
      editor.panel_dirty = true;
      eng::log::info_to(kLog, "map editor: {} models to place, {} of other levels", editor.palette.size(),
                        other_level_models(editor));
    }
  if (!editor.panel_dirty) return;
  editor.panel_dirty = false;
  // The old panels are gathered first, so the query has ended before the first despawn is asked
  // for.
  std::vector<eng::Entity> old;
  for (auto [e, p] : world.query<const Panel>()) old.push_back(e);
  auto cmds = world.commands();
  for (eng::Entity e : old) cmds.despawn(e);
  const auto matches = palette_filter(editor.palette, editor.category, editor.search);
  // Rounds up: one match more than a full page gives two pages. With no matches there is still one
  // page, so the counter reads 1 / 1 and not 1 / 0.
  const std::size_t pages = std::max<std::size_t>(1, (matches.size() + kPageSize - 1) / kPageSize);
  // Next and the wheel raise the page without a limit, and a new palette may be shorter, so the
  // page is held to the last one here.
  const std::size_t page = matches.empty() ? 0 : std::min(editor.page, pages - 1);
  PanelData d;
  d.map_name =
      hq::hub_active(world) ? std::string("HEADQUARTERS") : state::current_map_name();
  d.category = editor.category;
  d.searching = editor.searching;
  if (editor.searching) d.search_label = "Search: " + editor.search + "_";
  else if (!editor.search.empty()) d.search_label = "Search: " + editor.search + "  (/ to change)";
  else d.search_label = "Search (/)";
  for (std::size_t i = page * kPageSize; i < matches.size() && i < (page + 1) * kPageSize; ++i) {
    d.names.push_back(matches[i]);
    std::optional<std::string> source;
    // A source is looked up only for a model that no loaded zone holds. An empty one is still
    // pushed, to keep sources in step with names.
    if (!matches[i].starts_with("@") && !editor.zone_models.contains(base::to_ascii_lower(matches[i])))
      source = model_catalogue_zone_of(model_catalogue(), matches[i]);
    d.sources.push_back(std::move(source));
  }
  auto& thumbs = world.resource_mut<thumbs::Thumbs>();
  // The cancel has to come before this page's requests, or it would take them away along with
  // those of the page just left.
  thumbs::thumbs_cancel_pending(thumbs);
  for (const std::string& name : d.names) {
    thumbs::thumbs_request(thumbs, name);
    // A picture that is already there goes straight into the tile. A missing one is stored as
    // empty so that the index still matches the name.
    const auto it = thumbs.images.find(name);
    d.thumbs.push_back(it != thumbs.images.end() ? std::optional(it->second) : std::nullopt);
  }
  d.picked = editor.picked;
  d.page = page;
  d.page_count = pages;
  d.matches = matches.size();
  d.grid_snap = editor.grid_snap;
  d.align_to_slopes = editor.align_to_slopes;
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.left = eng::Val::px(0);
  root.top = eng::Val::px(0);
  root.width = eng::Val::px(kPanelWidth);
  root.height = eng::Val::percent(100);
  root.padding = eng::UiRect::all(eng::Val::px(10));
  root.flex_direction = eng::FlexDirection::Column;
  root.row_gap = eng::Val::px(4);
  root.overflow = eng::Overflow::Clip;
  const eng::Entity panel = cmds.spawn(root, eng::BackgroundColor{rgb8(14, 18, 19, 0.78f)}, eng::GlobalZIndex{900},
                                       Panel{}, flycam::KeepUi{}, eng::Visibility::Visible)
                                .id();
  map_editor_panel(cmds, panel, d);
  // Writes the corrected page back. With pages 0 to 2, Next on page 2 stores 3, the refresh shows
  // 2 and stores 2, and the following Prev goes to 1 at once.
  editor.page = page;
}

// Clicks on the panel's buttons (hit-tested against their laid-out boxes).
void map_editor_button_actions(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open) return;
  const auto* mouse = world.try_resource<eng::ButtonInput<eng::MouseButton>>();
  if (!mouse || !mouse->just_pressed(eng::MouseButton::left())) return;
  std::optional<glm::vec2> cursor;
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    cursor = w.cursor_position();
    break;
  }
  if (!cursor) return;
  // The actions are copied out first and carried out after the query. A box includes its left and
  // top edges but not its right and bottom ones, so two buttons that share an edge do not both
  // react.
  std::vector<BtnAction> pressed;
  for (auto [e, b, n] : world.query<const Btn, const eng::ComputedNode>())
    if (n.laid_out && cursor->x >= n.position.x && cursor->y >= n.position.y && cursor->x < n.position.x + n.size.x &&
        cursor->y < n.position.y + n.size.y)
      pressed.push_back(b.action);
  const float now = map_editor_now(world);
  auto& lay = world.resource_mut<layout::Layout>();
  for (const BtnAction& a : pressed) {
    switch (a.kind) {
      case BtnKind::Category:
        editor.category = static_cast<std::uint8_t>(a.index);
        editor.page = 0;
        editor.panel_dirty = true;
        break;
      // A second click on the picked tile drops the pick. The selection is cleared either way,
      // because map_editor_update treats a picked name and a selected object as alternatives.
      case BtnKind::Model:
        if (editor.picked == a.name) editor.picked.reset();
        else editor.picked = a.name;
        editor.selection.reset();
        editor.panel_dirty = true;
        break;
      case BtnKind::Prev:
        if (editor.page > 0) --editor.page;
        editor.panel_dirty = true;
        break;
      // There is no upper limit here, since the number of matches is not known at this point. The
      // refresh clamps the page.
      case BtnKind::Next:
        ++editor.page;
        editor.panel_dirty = true;
        break;
      case BtnKind::Save:
        map_editor_save(editor, lay, campaign::campaign_active(world), now);
        break;
      case BtnKind::Undo:
        map_editor_history_step(editor, lay.objects, true, now);
        break;
      case BtnKind::Redo:
        map_editor_history_step(editor, lay.objects, false, now);
        break;
      case BtnKind::Grid:
        editor.grid_snap = !editor.grid_snap;
        editor.panel_dirty = true;
        break;
      case BtnKind::Align:
        editor.align_to_slopes = !editor.align_to_slopes;
        editor.panel_dirty = true;
        break;
      // Closing removes the panel, so any further actions from this click are dropped by the
      // return.
      case BtnKind::Close:
        map_editor_toggle(world, false, now);
        return;
      // Leaving the search this way keeps its text, so the filter stays in force.
      case BtnKind::Search:
        editor.searching = !editor.searching;
        editor.panel_dirty = true;
        break;
    }
  }
}

// "/" starts a search; typed characters, Space, Backspace, Enter and Escape edit it; the wheel over the panel pages.
void map_editor_search_input(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  // Both reads stand before the open check, so they happen on each run whether the editor is open
  // or closed.
  const auto keys_read = world.read<eng::KeyboardInput>();
  const auto text_read = world.read<eng::TextInput>();
  if (!editor.open) return;
  const auto* scroll = world.try_resource<eng::AccumulatedMouseScroll>();
  for (auto [e, w] : world.query<const eng::Window>(eng::With<eng::PrimaryWindow>{})) {
    const auto c = w.cursor_position();
    // The cursor and the window size are in physical pixels here, while the panel's width is
    // logical. At a scale of 2 a cursor at 500 counts as 250 and is over the panel, and one at 700
    // counts as 350 and is over the map.
    const float sf = w.scale_factor > 0 ? w.scale_factor : 1.0f;
    if (c && c->x >= 0 && c->y >= 0 && c->x < w.size.x && c->y < w.size.y && c->x / sf < kPanelWidth && scroll &&
        scroll->delta.y != 0) {
      // Scrolling down goes forward. The page is unsigned, so going back has to stop at 0.
      if (scroll->delta.y < 0) ++editor.page;
      else if (editor.page > 0) --editor.page;
      editor.panel_dirty = true;
    }
    break;
  }
  // Opening the search returns at once, so text that came with the slash in the same frame does
  // not end up in the search.
  if (!editor.searching) {
    const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
    if (keys && keys->just_pressed(eng::KeyCode::Slash)) {
      editor.searching = true;
      editor.panel_dirty = true;
    }
    return;
  }
  // Kept to compare with the result: a letter typed and deleted in one frame leaves the page where
  // it was.
  const std::string before = editor.search;
  bool stopped = false;
  // A space is skipped here because the Space key adds it below, and it would otherwise be entered
  // twice. The length is counted in bytes and checked before adding, so a piece of text that
  // arrives at 39 bytes is still added whole.
  for (const auto& t : text_read)
    if (t.text != " " && editor.search.size() <= 39) editor.search += base::to_ascii_lower(t.text);
  // The frame's text is already in place when its keys are applied, so a Backspace in the same
  // frame removes the letter just typed.
  for (const eng::KeyboardInput& k : keys_read) {
    if (k.state != eng::ButtonState::Pressed) continue;
    switch (k.key) {
      // Enter ends the typing and keeps the filter, whereas Escape below also empties it.
      case eng::KeyCode::Enter:
        editor.searching = false;
        stopped = true;
        break;
      case eng::KeyCode::Space:
        editor.search += ' ';
        break;
      case eng::KeyCode::Backspace:
        // Removes one whole UTF-8 character. For the bytes C3 A9, A9 is a continuation byte (its
        // top bits are 10), so the loop goes on, removes C3 and stops there.
        while (!editor.search.empty()) {
          const unsigned char c = static_cast<unsigned char>(editor.search.back());
          editor.search.pop_back();
          if ((c & 0xC0) != 0x80) break;
        }
        break;
      case eng::KeyCode::Escape:
        editor.searching = false;
        editor.search.clear();
        stopped = true;
        break;
      default:
        break;
    }
  }
  // Another search means another list, so paging starts over.
  if (editor.search != before) {
    editor.page = 0;
    editor.panel_dirty = true;
  }
  // Enter can end the search with the text unchanged, yet the label must lose its cursor mark and
  // the button its highlight.
  if (stopped) editor.panel_dirty = true;
}

}  // namespace map_editor
