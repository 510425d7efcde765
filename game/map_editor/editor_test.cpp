/*
 * Exercises the map editor's editing functions on a bare Editor and a plain vector of
 * LayoutObject, with no world behind them. The Editor carries what outlives one call: the undo and
 * redo stacks, the selection, the status line and the remembered placing choices; the vector is
 * the layout being edited. Refused edits must leave no snapshot, so several tests count e.undo
 * besides looking at the list. Times are passed in as plain seconds, which lets expiry be checked
 * without waiting.
 */
#include "game/map_editor/editor.hpp"

#include <gtest/gtest.h>

namespace map_editor {
namespace {

LayoutObject obj(std::string name, glm::vec3 at = glm::vec3(0)) {
  LayoutObject o;
  o.name = std::move(name);
  o.position = at;
  return o;
}

TEST(EditorHistory, UndoRedoAndTheLimit) {
  Editor e = editor_state_default();
  std::vector<LayoutObject> list;
  // 201 changes: each appends one object after a snapshot.
  for (int i = 0; i < 201; ++i) {
    // The snapshot has to come before the push: snapshot i holds i objects, so the stack receives
    // sizes 0 to 200. The limit drops size 0 and leaves 1 to 200, which is why 200 undo steps end
    // at one object.
    map_editor_snapshot(e, list);
    list.push_back(obj("m" + std::to_string(i)));
  }
  EXPECT_EQ(e.undo.size(), kUndoLimit);
  // Set only to show that a history step clears it, since an index into the old list could mean
  // another object afterwards.
  e.selection = 3;
  for (int i = 0; i < 200; ++i) map_editor_history_step(e, list, true, 0);
  // The oldest state (empty) is gone: 200 steps reach the state after the first change.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "m0");
  EXPECT_FALSE(e.selection);
  map_editor_history_step(e, list, true, 10);
  EXPECT_EQ(e.status, "Nothing to undo");
  EXPECT_EQ(list.size(), 1u);
  map_editor_history_step(e, list, false, 10);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(e.layout_changed && e.edited && e.unsaved);
  // A new change after an undo empties the redo stack.
  map_editor_history_step(e, list, true, 10);
  EXPECT_FALSE(e.redo.empty());
  map_editor_snapshot(e, list);
  EXPECT_TRUE(e.redo.empty());
  map_editor_history_step(e, list, false, 10);
  EXPECT_EQ(e.status, "Nothing to redo");
}

TEST(EditorHistory, StatusShowsFourSeconds) {
  Editor e;
  map_editor_set_status(e, "hello", 10.0f);
  // The span is half open: set at 10.0, the message is there at 13.9 and gone at exactly 14.0.
  EXPECT_EQ(status_message(e, 13.9f), "hello");
  EXPECT_FALSE(status_message(e, 14.0f));
}

TEST(EditorEdits, RemovalFixesSelection) {
  Editor e;
  std::vector<LayoutObject> list = {obj("a"), obj("b"), obj("@hide:x"), obj("c"), obj("d"), obj("e")};
  e.selection = 5;
  // Removing index 2 moves the later objects down, so selection 5 becomes 4 and still means "e".
  // Removing index 4 then takes the selected object itself, which clears the selection.
  remove_object(e, list, 2);
  EXPECT_EQ(e.selection, 4u);
  EXPECT_EQ(list.size(), 5u);
  remove_object(e, list, 4);
  EXPECT_FALSE(e.selection);
  e.selection = 1;
  EXPECT_TRUE(delete_selected(e, list, 0));
  EXPECT_EQ(e.status, "Removed b");
  EXPECT_EQ(list.size(), 3u);
  EXPECT_FALSE(e.selection);
  // One entry after three removals: remove_object takes no snapshot itself, delete_selected does.
  EXPECT_EQ(e.undo.size(), 1u);
  EXPECT_FALSE(delete_selected(e, list, 0));  // nothing selected: no snapshot
  e.selection = 9;
  EXPECT_FALSE(delete_selected(e, list, 0));  // out of range
  EXPECT_EQ(e.undo.size(), 1u);
}

TEST(EditorEdits, StepsClampAndCopy) {
  Editor e;
  std::vector<LayoutObject> list = {obj("com_a", {1, 0, 1}), obj("@light")};
  e.selection = 0;
  // More steps than the range needs, so the clamp decides the result and not the step size.
  for (int i = 0; i < 40; ++i) step_selected(e, list, 0, 0, 1, false);
  EXPECT_FLOAT_EQ(list[0].scale, 10.0f);
  for (int i = 0; i < 80; ++i) step_selected(e, list, 0, 0, -1, false);
  EXPECT_FLOAT_EQ(list[0].scale, 0.1f);
  step_selected(e, list, 0, 1, 0, false);
  step_selected(e, list, 0, 1, 0, true);
  EXPECT_NEAR(list[0].position.y, 0.127f, 1e-6f);
  // Six steps make the right angle, so one step is 15 degrees; a positive turn carries +x to -z.
  step_selected(e, list, 6, 0, 0, false);  // 90 degrees about y
  const glm::vec3 x = list[0].rotation * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.z, -1.0f, 1e-5f);
  const std::size_t snapshots = e.undo.size();
  e.selection = 1;
  EXPECT_FALSE(step_selected(e, list, 0, 0, 1, false));  // a lamp is not scaled
  EXPECT_EQ(e.undo.size(), snapshots);
  e.selection = 0;
  EXPECT_TRUE(copy_selected(e, list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(e.selection, 2u);
  // The copy is appended, becomes the selection and stands half a metre off in x and z at the same
  // height, so it does not cover its source.
  EXPECT_EQ(list[2].position, list[0].position + glm::vec3(0.5f, 0, 0.5f));
}

TEST(EditorLamps, ColourPresetsAndLimits) {
  struct Case {
    std::vector<float> extra;
    glm::vec3 next;
  };
  // Rows two and three end at the same colour: a colour that is no preset goes where the cycle
  // goes after the blue one. A lamp without extras goes to white instead.
  const Case cases[] = {
      {{1.0f, 0.2f, 0.15f}, {0.3f, 1.0f, 0.4f}},
      {{0.3f, 0.45f, 1.0f}, {1.0f, 0.85f, 0.65f}},
      {{0.5f, 0.5f, 0.5f}, {1.0f, 0.85f, 0.65f}},
      {{}, {1.0f, 1.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    Editor e;
    std::vector<LayoutObject> list = {obj("@light")};
    list[0].extras = c.extra;
    e.selection = 0;
    ASSERT_TRUE(lamp_edit(e, list, 0, 0, true, false, 0));
    // Extras of zero or three values are filled out to six: colour in slots 0 to 2, brightness 1
    // in slot 3, range 8 in slot 4.
    ASSERT_EQ(list[0].extras.size(), 6u);
    EXPECT_EQ(glm::vec3(list[0].extras[0], list[0].extras[1], list[0].extras[2]), c.next);
    EXPECT_EQ(list[0].extras[3], 1.0f);
    EXPECT_EQ(list[0].extras[4], 8.0f);
    EXPECT_EQ(e.status, "Light: brightness 1.00, range 8.0 m, shadows off");
  }
  Editor e;
  std::vector<LayoutObject> list = {obj("@light"), obj("com_a")};
  e.selection = 0;
  for (int i = 0; i < 40; ++i) lamp_edit(e, list, 1, 1, false, false, 0);
  EXPECT_FLOAT_EQ(list[0].extras[3], 50.0f);
  EXPECT_FLOAT_EQ(list[0].extras[4], 60.0f);
  for (int i = 0; i < 80; ++i) lamp_edit(e, list, -1, -1, false, false, 0);
  EXPECT_FLOAT_EQ(list[0].extras[3], 0.05f);
  EXPECT_FLOAT_EQ(list[0].extras[4], 0.5f);
  lamp_edit(e, list, 0, 0, false, true, 0);
  EXPECT_EQ(e.status, "Light: brightness 0.05, range 0.5 m, shadows on");
  e.selection = 1;
  EXPECT_FALSE(lamp_edit(e, list, 1, 0, false, false, 0));  // not a lamp
}

TEST(EditorHide, TwoPressesRestoreTheList) {
  Editor e;
  StockModel stock;
  stock.name = "com_wall";
  stock.origin = {100, 200, 10};
  std::vector<LayoutObject> list = {obj("a"), obj("b"), obj("c")};
  const auto before = list;
  toggle_hide(e, list, stock, 0);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[3].name, "@hide:com_wall");
  EXPECT_EQ(e.status, "com_wall hidden (gone from the next load: save, then reload the map)");
  EXPECT_EQ(find_hide_entry(stock, list), 3u);
  // 0.05 m off still matches, 0.06 m does not.
  LayoutObject near = list[3];
  near.position.x += 0.05f;
  EXPECT_EQ(find_hide_entry(stock, std::vector<LayoutObject>{near}), 0u);
  near.position.x += 0.01f;
  EXPECT_FALSE(find_hide_entry(stock, std::vector<LayoutObject>{near}));
  // The second press removes the record the first one added instead of adding another. Both
  // presses take a snapshot, hence two undo entries.
  toggle_hide(e, list, stock, 0);
  EXPECT_EQ(e.status, "com_wall shown again (from the next load)");
  ASSERT_EQ(list.size(), before.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, before[i].name);
  EXPECT_EQ(e.undo.size(), 2u);
}

TEST(EditorBrush, EraseSparesHideRecords) {
  Editor e;
  e.brush_radius = 2.0f;
  std::vector<LayoutObject> list = {obj("a", {0, 0, 0}), obj("@hide:w", {0.5f, 0, 0}), obj("b", {2.0f, 0, 0}),
                                    obj("c", {1.0f, 1.0f, 0})};
  // Selects "b", which survives and moves to index 1. The selection is still dropped, where
  // remove_object would have renumbered it. "c" goes, being about 1.41 m from the centre.
  e.selection = 2;
  EXPECT_TRUE(erase_within(e, list, glm::vec3(0)));
  ASSERT_EQ(list.size(), 2u);  // "b" is exactly on the radius and stays
  EXPECT_EQ(list[0].name, "@hide:w");
  EXPECT_EQ(list[1].name, "b");
  EXPECT_FALSE(e.selection);
  EXPECT_FALSE(erase_within(e, list, glm::vec3(10, 0, 0)));
  EXPECT_EQ(e.undo.size(), 1u);
}

TEST(EditorPlacing, ActorNamesTakeTheRememberedGunAndPose) {
  Editor e;
  EXPECT_EQ(placed_model_name(e, "@actor:sas"), "@actor:sas/auto/at_ease");
  e.actor_weapon = "m4:";
  e.actor_pose = "crouch";
  // The gun and pose written in the name give way to the remembered ones; a name that is no actor
  // passes unchanged.
  EXPECT_EQ(placed_model_name(e, "@actor:sas/ak47:/x"), "@actor:sas/m4:/crouch");
  EXPECT_EQ(placed_model_name(e, "com_a"), "com_a");
  std::vector<LayoutObject> list;
  e.respawn_from = std::nullopt;
  EXPECT_EQ(append_object(e, list, obj("x")), 0u);
  EXPECT_EQ(append_object(e, list, obj("y")), 1u);
  // The second append does not raise the mark: it stays at the lowest index that needs spawning
  // again.
  EXPECT_EQ(e.respawn_from, 0u);
}

TEST(EditorStatus, LinesInOrder) {
  Editor e;
  e.ghost_scale = 1.0f;
  e.brush_radius = 2.0f;
  std::vector<LayoutObject> list = {obj("com_barrel")};
  list[0].scale = 1.5f;
  EXPECT_EQ(status_text(e, list, 0, std::nullopt, false), "1 objects placed");
  e.selection = 0;
  e.unsaved = true;
  // Set at time 0, so it shows in the text at time 1 and has expired in the one at time 5. With a
  // level named as loading, the waiting flag adds no line.
  map_editor_set_status(e, "Grid snap on", 0);
  EXPECT_EQ(status_text(e, list, 1, "mp_other", true),
            "Grid snap on\nSelected barrel (size 1.50)\nLoading mp_other...\n1 objects placed - not saved");
  // A picked model takes the place of the selection line, though selection 0 is still set. The yaw
  // is in radians: 0.2617994 is 15 degrees.
  e.picked = "com_crate";
  e.ghost_yaw = 0.2617994f;
  EXPECT_EQ(status_text(e, list, 5, std::nullopt, true),
            "Placing crate (turn 15, size 1.00, brush 2.0 m)\nWaiting for free memory to load another level\n"
            "1 objects placed - not saved");
}

// A figure is named by character, pose and gun: the one being placed with
// the remembered gun and pose, the selected one as its record says.
TEST(EditorStatus, FiguresAreDescribed) {
  Editor e;
  e.actor_pose = "at_ease";
  e.actor_weapon = "auto";
  std::vector<LayoutObject> list = {obj("@actor:somebody/-/guard")};
  // The picked name holds only the character. A figure's line shows the turn but neither size nor
  // brush.
  e.picked = "@actor:somebody";
  EXPECT_EQ(status_text(e, list, 0, std::nullopt, false),
            "Placing somebody, standing at ease (M4) (turn 0)\n1 objects placed");
  e.picked.reset();
  e.selection = 0;
  EXPECT_EQ(status_text(e, list, 0, std::nullopt, false),
            "Selected somebody, on guard, looking about (no gun)\n1 objects placed");
}

}  // namespace
}  // namespace map_editor
