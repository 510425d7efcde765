/*
 * Spawns the look editor's side panel as a tree of UI entities, then keeps its changing parts
 * current without rebuilding it. The build leaves value texts, notes and the save-as line empty
 * and slider fills at zero width, each tagged with a component. The refresh finds them through
 * those tags and writes what the editor and the climate state hold now. Tab highlights and greyed
 * labels are decided only at build time, so a change of page needs a new panel.
 */
#include "game/look_editor/panel.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "game/atmos/climate.hpp"
#include "game/flycam/flycam.hpp"
#include "game/state/current_map.hpp"
#include "game/state/per_map.hpp"

namespace look_editor {

namespace {

// Channels are given as 0 to 255 and divided here, while alpha is already 0 to 1. For example, 115
// becomes about 0.451 before the conversion to linear.
glm::vec4 srgb(int r, int g, int b, float a = 1.0f) {
  return eng::srgb_to_linear(glm::vec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                                       static_cast<float>(b) / 255.0f, a));
}

const glm::vec4 kPanelBg = srgb(14, 18, 19, 0.78f);
const glm::vec4 kRowBg = srgb(14, 18, 19, 0.62f);
const glm::vec4 kSelectedRowBg = srgb(115, 217, 89, 0.16f);
const glm::vec4 kButtonBg = srgb(23, 28, 29, 0.88f);
const glm::vec4 kSelectedButtonBg = srgb(74, 143, 58);
const glm::vec4 kTrack = srgb(255, 255, 255, 0.1f);
const glm::vec4 kFill = srgb(115, 217, 89);
const glm::vec4 kBright = srgb(236, 234, 226);
const glm::vec4 kDim = srgb(169, 170, 159);
const glm::vec4 kDisabled = srgb(109, 112, 105);
const glm::vec4 kNoteColour = srgb(240, 180, 60);

constexpr const char* kHelp =
    "Drag a slider, click a value to reset it. Pad: D-pad, LB/RB tabs, X reset, Y save, hold LT for A/B, B close. "
    "Keys: arrows, PgUp/PgDn, Del, Ctrl+S, hold H for A/B. F8: fly camera (WASD, mouse, wheel speed, Shift fast; F8 "
    "again to return)";

// Extra components go into the same spawn as the text, which is how a tag such as ValueText{row}
// gets onto it for the refresh to find later.
template <class... Extra>
eng::Entity text(eng::Commands& cmds, eng::Entity parent, std::string value, float size, glm::vec4 colour,
                 Extra... extra) {
  return cmds.spawn(eng::Node{}, eng::Text{std::move(value)}, eng::TextFont{{}, size}, eng::TextColor{colour},
                    eng::ChildOf{parent}, extra...)
      .id();
}

// The angle in degrees between two directions.
float degrees_between(glm::vec3 a, glm::vec3 b) {
  // Both vectors need a nonzero length, since normalising a zero vector gives NaN.
  const float c = glm::dot(glm::normalize(a), glm::normalize(b));
  // Rounding can push the dot product of two nearly parallel unit vectors just past 1, where acos
  // returns NaN, so it is clamped first.
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
}

}  // namespace

// The caption is a child entity of the button. `selected` only picks the background at spawn; the
// refresh doesn't recolour buttons, so a new selected tab shows after a rebuild.
void spawn_look_button(eng::Commands& cmds, eng::Entity parent, std::string label, BtnKind kind, std::uint32_t index,
                       bool selected) {
  eng::Node n;
  n.margin = eng::UiRect::all(eng::Val::px(3));
  n.padding = eng::UiRect::px(10, 10, 5, 5);
  const eng::Entity b = cmds.spawn(n, Btn{kind, index}, BtnState{},
                                   eng::BackgroundColor{selected ? kSelectedButtonBg : kButtonBg}, eng::ChildOf{parent})
                            .id();
  text(cmds, b, std::move(label), 14, kBright);
}

// Adds a complete panel each time it is called, so the caller must remove the previous one first,
// as look_editor_toggle does.
void build_look_panel(eng::Commands& cmds, const std::string& map, const Editor& editor,
                      const atmos::climate::ShowcasePreset* preset) {
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.right = eng::Val::px(0);
  root.top = eng::Val::px(0);
  root.left = eng::Val::auto_();
  root.width = eng::Val::px(440);
  root.height = eng::Val::percent(100);
  root.flex_direction = eng::FlexDirection::Column;
  root.row_gap = eng::Val::px(4);
  root.padding = eng::UiRect::all(eng::Val::px(12));
  // Content taller than the window is cut off at the panel's edge.
  root.overflow = eng::Overflow::Clip;
  const eng::Entity panel = cmds.spawn(root, eng::BackgroundColor{kPanelBg}, eng::GlobalZIndex{900}, Panel{},
                                       flycam::KeepUi{}, eng::Visibility::Visible)
                                .id();
  text(cmds, panel, "MAP LOOK  -  " + map, 20, kBright);
  text(cmds, panel, preset ? "Showcase on" : "Normal look (showcase off)", 14, kDim);

  eng::Node tabs_node;
  tabs_node.flex_direction = eng::FlexDirection::Row;
  tabs_node.margin = eng::UiRect::px(0, 0, 6, 6);
  // Two lines of tabs: the row does not wrap by itself.
  const eng::Entity tabs = cmds.spawn(tabs_node, eng::ChildOf{panel}).id();
  const eng::Entity tabs2 = cmds.spawn(tabs_node, eng::ChildOf{panel}).id();
  // Pages 0 to 3 go on the first line and the rest on the second. The button's index is the page
  // number that a click stores in editor.page.
  for (std::uint32_t p = 0; p < kLookPageCount; ++p)
    spawn_look_button(cmds, p < 4 ? tabs : tabs2, kLookPages[p], BtnKind::Tab, p, p == editor.page);

  const bool water = look_water_editable(editor.water_found, preset);
  const std::vector<std::uint32_t> rows = page_rows(editor.page);
  // Two numberings meet here. RowBg holds the position on the page, because editor.selected counts
  // positions; the other tags hold the index into LOOK_ROWS. If a page's rows were 7 and 9, the
  // second would get RowBg{1} and ValueText{9}.
  for (std::uint32_t pos = 0; pos < rows.size(); ++pos) {
    const std::uint32_t row = rows[pos];
    eng::Node block;
    block.flex_direction = eng::FlexDirection::Column;
    block.padding = eng::UiRect::px(6, 6, 4, 4);
    const eng::Entity b = cmds.spawn(block, RowBg{pos}, eng::BackgroundColor{kRowBg}, eng::ChildOf{panel}).id();
    // Greying affects the label only. The row keeps its tags, and the input systems pass their own
    // water flag to look_row_set.
    const bool disabled = LOOK_ROWS[row].page == kWaterPage && !water;
    text(cmds, b, LOOK_ROWS[row].label, 15, disabled ? kDisabled : kBright);
    // The value text sits inside a button without a background, so a click on the number resets
    // the row.
    const eng::Entity reset = cmds.spawn(eng::Node{}, Btn{BtnKind::ResetRow, row}, BtnState{}, eng::ChildOf{b}).id();
    text(cmds, reset, "", 14, kDim, ValueText{row});
    eng::Node track;
    track.width = eng::Val::percent(100);
    track.height = eng::Val::px(10);
    track.margin = eng::UiRect::px(0, 0, 4, 0);
    // The track has a BtnState but no Btn: the pointer system updates it, the slider system reads
    // it, and the button system's query passes over it.
    const eng::Entity t = cmds.spawn(track, Track{row}, BtnState{}, eng::BackgroundColor{kTrack}, eng::ChildOf{b}).id();
    eng::Node fill;
    fill.height = eng::Val::percent(100);
    // As a child of the track, the fill takes its width as a share of the track, so the refresh
    // only has to set a percentage.
    fill.width = eng::Val::percent(0);
    cmds.spawn(fill, Fill{row}, eng::BackgroundColor{kFill}, eng::ChildOf{t});
  }
  text(cmds, panel, "", 13, kNoteColour, Note{});
  eng::Node buttons_node;
  buttons_node.flex_direction = eng::FlexDirection::Row;
  const eng::Entity buttons = cmds.spawn(buttons_node, eng::ChildOf{panel}).id();
  const eng::Entity buttons2 = cmds.spawn(buttons_node, eng::ChildOf{panel}).id();
  // `true` here gives Save the highlighted background; it doesn't stand for any selection state.
  spawn_look_button(cmds, buttons, "Save", BtnKind::Save, 0, true);
  spawn_look_button(cmds, buttons, "Hold: Harnak's look", BtnKind::Hold, 0, false);
  spawn_look_button(cmds, buttons, "Reset map", BtnKind::ResetMap, 0, false);
  spawn_look_button(cmds, buttons2, "Fly camera (F8)", BtnKind::FlyCam, 0, false);
  spawn_look_button(cmds, buttons2, "Close (F9)", BtnKind::Close, 0, false);
  const eng::Entity save_as = cmds.spawn(eng::Node{}, Btn{BtnKind::SaveAs, 0}, BtnState{}, eng::ChildOf{panel}).id();
  text(cmds, save_as, "", 13, kDim, SaveAs{});
  text(cmds, panel, kHelp, 12, kDim);
}

// Compares before each write, so components that already show the right value are left untouched.
void look_panel_refresh(eng::World& world) {
  auto& editor = world.resource_mut<Editor>();
  if (!editor.open) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  // One snapshot serves both the texts and the fills, so a row's number and its bar agree.
  const LookLive live = live_values(world);
  for (auto [e, vt, t] : world.query<const ValueText, eng::Mut<eng::Text>>()) {
    if (vt.row >= LOOK_ROWS.size()) continue;
    std::string want = row_value_label(LOOK_ROWS[vt.row], look_row_value(vt.row, live));
    if (t.text != want) t.text = std::move(want);
  }
  for (auto [e, f, node] : world.query<const Fill, eng::Mut<eng::Node>>()) {
    if (f.row >= LOOK_ROWS.size()) continue;
    const eng::Val want = eng::Val::percent(fill_percent(LOOK_ROWS[f.row], live, look_row_value(f.row, live).value));
    if (!(node.width == want)) node.width = want;
  }
  for (auto [e, r, bg] : world.query<const RowBg, eng::Mut<eng::BackgroundColor>>()) {
    // Compared by position on the page, not by LOOK_ROWS index.
    const glm::vec4 want = r.position == editor.selected ? kSelectedRowBg : kRowBg;
    if (bg.color != want) bg.color = want;
  }

  NoteInputs in;
  in.page = editor.page;
  in.rebaked = atmos::climate::lit_by_tod_bakes(world);
  const auto* tod = world.try_resource<atmos::climate::TimeOfDay>();
  const auto* weather = world.try_resource<atmos::climate::Weather>();
  in.clock_runs = tod && tod->showcase;
  const auto override_dir = atmos::climate::map_sun_override();
  // Warns only when there is a map sun and an override, no time-of-day bakes light the map, and
  // the two directions are more than 15 degrees apart: 20 degrees gives the note, 10 doesn't.
  in.sun_far_from_baked =
      tod && tod->map_sun && override_dir && !in.rebaked && degrees_between(tod->map_sun->direction, *override_dir) > 15.0f;
  in.water_editable = look_water_editable(editor.water_found, atmos::climate::climate_showcase_preset(world));
  in.weather_runs = weather && weather->active;
  in.hold = look_hold().load();
  std::string notes = panel_notes(in);
  // A timed message, such as a save result, goes below the standing notes until note_until, then
  // is dropped. The line break is added only when there are notes above it.
  if (editor.note) {
    if (now < editor.note_until) notes += (notes.empty() ? "" : "\n") + *editor.note;
    else editor.note.reset();
  }
  for (auto [e, t] : world.query<eng::Mut<eng::Text>>(eng::With<Note>{}))
    if (t.text != notes) t.text = notes;
  const std::string save_as =
      std::string("Save as: ") + (editor.save_showcase ? "showcase" : "normal") + " look (click to switch)";
  for (auto [e, t] : world.query<eng::Mut<eng::Text>>(eng::With<SaveAs>{}))
    if (t.text != save_as) t.text = save_as;
}

}  // namespace look_editor
