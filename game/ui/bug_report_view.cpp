/*
 * Keeps the overlay's nodes in step with the BugReportView record. bug_report_nodes is meant to be
 * called again and again: it compares the record with the marker components in the world, then
 * spawns what is missing, removes what is no longer wanted, or refreshes the typed text in place.
 * No entity ids are kept between calls, so the markers are the sole link to nodes built earlier.
 * Colours are written as sRGB and converted when a component is made.
 */
#include "game/ui/bug_report_view.hpp"

#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/ui/draw.hpp"
#include "engine/ui/node.hpp"
#include "game/state/game_state.hpp"

namespace ui {
namespace {

glm::vec4 srgb(float r, float g, float b, float a) { return eng::srgb_to_linear(glm::vec4(r, g, b, a)); }

// Both are sRGB values and must pass through srgb() once; text_node does that itself, so it takes
// them as they are.
const glm::vec4 kGreen{0.451f, 0.851f, 0.349f, 1.0f};
const glm::vec4 kPale{0.925f, 0.918f, 0.886f, 1.0f};

std::string box_text(const BugReportView::Dialog& dialog) { return dialog.description + "_"; }

// Expects an sRGB colour; one that is already linear would be converted twice.
eng::Entity text_node(eng::World& world, eng::Entity parent, std::string text, float size, glm::vec4 colour) {
  return world.spawn(eng::Node{}, eng::Text{std::move(text)}, eng::TextFont{{}, size},
                     eng::TextColor{srgb(colour.r, colour.g, colour.b, colour.a)}, eng::ChildOf{parent});
}

// The key's name sits in a bordered box of its own, with the label beside it in the same row.
void key_hint(eng::World& world, eng::Entity row, const char* key, const char* label) {
  eng::Node hint;
  hint.align_items = eng::AlignItems::Center;
  hint.column_gap = eng::Val::px(8);
  const eng::Entity h = world.spawn(hint, eng::ChildOf{row});
  eng::Node box;
  box.padding = eng::UiRect::px(7, 7, 3, 3);
  box.border = eng::UiRect::all(eng::Val::px(1));
  const eng::Entity b = world.spawn(box, eng::BorderColor{srgb(1, 1, 1, 0.42f)}, eng::ChildOf{h});
  text_node(world, b, key, 13, kPale);
  text_node(world, h, label, 16, {0.663f, 0.667f, 0.624f, 1.0f});
}

void spawn_dialog(eng::World& world, const BugReportView::Dialog& dialog) {
  eng::Node root;
  root.position_type = eng::PositionType::Absolute;
  root.width = eng::Val::percent(100);
  root.height = eng::Val::percent(100);
  root.justify_content = eng::JustifyContent::Center;
  root.align_items = eng::AlignItems::Center;
  // The marker goes on the root alone, so counting it tells whether a dialog exists. Everything
  // below hangs from this entity and goes when it is despawned.
  const eng::Entity r = world.spawn(root, eng::BackgroundColor{srgb(0.02f, 0.025f, 0.03f, 0.72f)},
                                    eng::GlobalZIndex{5000}, BugReportPrompt{}, eng::DespawnOnExit{GameState::InGame});
  // A node has one border colour: the green top edge is an outer node's
  // border, the panel's own border the other three sides.
  eng::Node edge;
  edge.width = eng::Val::px(780);
  edge.flex_direction = eng::FlexDirection::Column;
  edge.border = eng::UiRect::px(0, 0, 3, 0);
  const eng::Entity outer = world.spawn(edge, eng::BorderColor{srgb(kGreen.r, kGreen.g, kGreen.b, 1)}, eng::ChildOf{r});
  eng::Node panel;
  panel.flex_direction = eng::FlexDirection::Column;
  panel.row_gap = eng::Val::px(12);
  panel.padding = eng::UiRect::px(22, 22, 18, 18);
  // The top side is 0 because the outer node's green border already draws that edge.
  panel.border = eng::UiRect::px(1, 1, 0, 1);
  const eng::Entity p = world.spawn(panel, eng::BorderColor{srgb(1, 1, 1, 0.2f)},
                                    eng::BackgroundColor{srgb(0.043f, 0.055f, 0.059f, 0.97f)}, eng::ChildOf{outer});
  text_node(world, p, "BUG REPORT", 14, kGreen);
  text_node(world, p, "What's wrong in this picture?", 26, kPale);
  // A report without a screenshot gets no frame at all, rather than an empty one.
  if (dialog.screenshot) {
    eng::Node frame;
    frame.width = eng::Val::percent(100);
    frame.border = eng::UiRect::all(eng::Val::px(1));
    const eng::Entity f = world.spawn(frame, eng::BorderColor{srgb(1, 1, 1, 0.2f)}, eng::ChildOf{p});
    // The panel's content is 736 px wide; inside the frame's border, 734 at 16:9.
    eng::Node picture;
    picture.width = eng::Val::percent(100);
    picture.height = eng::Val::px(734.0f * 9.0f / 16.0f);
    eng::ImageNode image;
    image.image = *dialog.screenshot;
    world.spawn(picture, image, eng::ChildOf{f});
  }
  // The text box is at least 64 px high: a 44 px strut beside the text
  // inside 10 px of padding.
  eng::Node box;
  box.padding = eng::UiRect::all(eng::Val::px(10));
  box.border = eng::UiRect::px(3, 0, 0, 0);
  const eng::Entity b = world.spawn(box, eng::BackgroundColor{srgb(1, 1, 1, 0.05f)},
                                    eng::BorderColor{srgb(kGreen.r, kGreen.g, kGreen.b, 1)}, eng::ChildOf{p});
  eng::Node strut;
  strut.width = eng::Val::px(0);
  strut.height = eng::Val::px(44);
  world.spawn(strut, eng::ChildOf{b});
  eng::Node typed;
  typed.width = eng::Val::percent(100);
  // BugReportPromptText marks the one text that changes while the dialog is open; bug_report_nodes
  // finds it by this marker.
  world.spawn(typed, eng::Text{box_text(dialog)}, eng::TextFont{{}, 19},
              eng::TextColor{srgb(kPale.r, kPale.g, kPale.b, 1)}, BugReportPromptText{}, eng::ChildOf{b});
  eng::Node hints;
  hints.column_gap = eng::Val::px(18);
  const eng::Entity h = world.spawn(hints, eng::ChildOf{p});
  key_hint(world, h, "ENTER", "Save");
  key_hint(world, h, "ESC", "Discard");
  text_node(world, p, "The game is paused.", 14, {0.427f, 0.439f, 0.412f, 1.0f});
}

// The text is fixed at this point, as no later step writes to the node. It is a single entity
// without children.
void spawn_notice(eng::World& world, const std::string& text) {
  eng::Node node;
  node.position_type = eng::PositionType::Absolute;
  node.top = eng::Val::px(48);
  node.right = eng::Val::px(16);
  node.padding = eng::UiRect::px(12, 12, 7, 7);
  node.border = eng::UiRect::px(3, 0, 0, 0);
  world.spawn(node, eng::Text{text}, eng::TextFont{{}, 20}, eng::TextColor{srgb(kPale.r, kPale.g, kPale.b, 1)},
              eng::TextShadow{{4, 4}, {0, 0, 0, 0.75f}}, eng::BackgroundColor{srgb(0.043f, 0.055f, 0.059f, 0.9f)},
              eng::BorderColor{srgb(kGreen.r, kGreen.g, kGreen.b, 1)}, eng::GlobalZIndex{5000}, BugReportToast{},
              eng::DespawnOnExit{GameState::InGame});
}

template <typename Marker>
void despawn_all(eng::World& world) {
  // The entities are gathered first because despawning changes the world that the query is walking
  // through.
  std::vector<eng::Entity> found;
  for (auto [e] : world.query<>(eng::With<Marker>{})) found.push_back(e);
  for (eng::Entity e : found) world.despawn(e);
}

}  // namespace

void bug_report_nodes(eng::World& world) {
  const auto* view = world.try_resource<BugReportView>();
  if (!view) return;
  // Three cases: no dialog wanted, so remove one that exists; wanted but not there, so build it;
  // already there, so update just its text. A screenshot changed while the dialog is open is not
  // picked up.
  if (!view->dialog) {
    if (world.count<BugReportPrompt>() > 0) despawn_all<BugReportPrompt>(world);
  } else if (world.count<BugReportPrompt>() == 0) {
    spawn_dialog(world, *view->dialog);
  } else {
    const std::string text = box_text(*view->dialog);
    for (auto [e, shown] : world.query<eng::Mut<eng::Text>>(eng::With<BugReportPromptText>{}))
      if (shown.text != text) shown.text = text;
  }
  // There is no update case here. To show a new text, the record must be empty for one call, which
  // removes the old node, before the next notice is set.
  if (!view->notice) {
    if (world.count<BugReportToast>() > 0) despawn_all<BugReportToast>(world);
  } else if (world.count<BugReportToast>() == 0) {
    spawn_notice(world, *view->notice);
  }
}

}  // namespace ui
