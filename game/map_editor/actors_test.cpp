// Figure keys: stepping poses, characters and guns, the carried gun and the
// description, on a picked name and on a placed figure.
#include "game/map_editor/actors.hpp"

#include <gtest/gtest.h>

namespace map_editor::actors {
namespace {

const std::vector<supply::CharacterRow> kRows = {
    {"sas_woodland", "SAS Woodland", 0, false},
    {"opfor_desert", "OpFor Desert", 0, false},
    {"peskar_guard", "Grenmark Guard", 0, true},
    {"marine_a", "Marine A", 0, false},
};

TEST(ActorFigures, Stepping) {
  struct Case {
    const char* what;
    ActorSpec start;
    int pose, character, gun;
    ActorSpec want;
  };
  const Case cases[] = {
      {"pose back from the first wraps", {"sas_woodland", "m4:", "at_ease"}, -1, 0, 0, {"sas_woodland", "m4:", "dealer"}},
      {"pose forward", {"sas_woodland", "m4:", "at_ease"}, 1, 0, 0, {"sas_woodland", "m4:", "radio"}},
      {"unknown pose counts as the first", {"sas_woodland", "m4:", "dancing"}, 1, 0, 0, {"sas_woodland", "m4:", "radio"}},
      {"last gun wraps to auto", {"sas_woodland", "winchester1200:", "at_ease"}, 0, 0, 1, {"sas_woodland", "auto", "at_ease"}},
      {"unknown gun steps to no gun", {"sas_woodland", "deagle:", "at_ease"}, 0, 0, 1, {"sas_woodland", "-", "at_ease"}},
      {"gun back", {"sas_woodland", "auto", "at_ease"}, 0, 0, -1, {"sas_woodland", "winchester1200:", "at_ease"}},
      {"characters skip Grenmark rows", {"opfor_desert", "auto", "at_ease"}, 0, 1, 0, {"marine_a", "auto", "at_ease"}},
      {"characters wrap back", {"sas_woodland", "auto", "at_ease"}, 0, -1, 0, {"marine_a", "auto", "at_ease"}},
      {"unknown character counts as the first", {"nobody", "auto", "at_ease"}, 0, 1, 0, {"opfor_desert", "auto", "at_ease"}},
  };
  for (const Case& c : cases) {
    ActorSpec s = c.start;
    if (c.pose) actor_step_animation(s, c.pose);
    if (c.character) actor_step_character(s, c.character, kRows);
    if (c.gun) actor_step_weapon(s, c.gun);
    EXPECT_EQ(s, c.want) << c.what;
  }
}

TEST(ActorFigures, CarriedGunAndDescription) {
  struct Case {
    ActorSpec spec;
    std::optional<std::string> gun;
    std::string text;
  };
  const Case cases[] = {
      {{"sas_woodland", "m4:", "unarmed"}, std::nullopt, "SAS Woodland, standing, no gun (no gun)"},
      {{"opfor_desert", "auto", "at_ease"}, "ak47:", "OpFor Desert, standing at ease (AK-47)"},
      {{"kordan_general", "auto", "at_ease"}, "ak47:", "Kordan General, standing at ease (AK-47)"},
      {{"somebody", "auto", "guard"}, "m4:", "somebody, on guard, looking about (M4)"},
      {{"marine_a", "-", "alert"}, std::nullopt, "Marine A, alert, rifle ready (no gun)"},
      {{"marine_a", "m4:silencer", "cqb"}, "m4:silencer", "Marine A, close quarters, ready (M4 silenced)"},
      {{"marine_a", "deagle:", "cqb"}, "deagle:", "Marine A, close quarters, ready (deagle:)"},
  };
  // A named enemy leader carries the opposing side's rifle too.
  std::vector<supply::CharacterRow> rows = kRows;
  rows.push_back({"Kordan_General", "Kordan General", 0, false});
  for (const Case& c : cases) {
    EXPECT_EQ(actor_weapon_spec(c.spec, rows), c.gun) << c.text;
    EXPECT_EQ(actor_label(c.spec, rows), c.text);
  }
}

TEST(ActorFigures, KeysOnAPickedNameAndOnAPlacedFigure) {
  Editor ed;
  std::vector<LayoutObject> objects;
  EXPECT_FALSE(figure_step(ed, objects, 0, 0, 0, kRows, 1.0f));
  // A picked name: the next placement's gun and pose are remembered; a
  // character step renames the pick.
  ed.picked = "@actor:sas_woodland";
  ASSERT_TRUE(figure_step(ed, objects, 1, 1, 1, kRows, 1.0f));
  EXPECT_EQ(ed.actor_pose, "radio");
  EXPECT_EQ(ed.actor_weapon, "-");
  EXPECT_EQ(ed.picked, "@actor:opfor_desert");
  EXPECT_TRUE(ed.panel_dirty);
  EXPECT_EQ(status_message(ed, 1.0f), "Next: OpFor Desert, talking, on the radio (no gun)");
  // A placed figure, nothing picked: its name is rewritten with an undo step
  // and only that figure is respawned.
  ed.picked.reset();
  LayoutObject fig;
  fig.name = "@actor:marine_a/m4:/at_ease";
  objects = {fig, fig};
  ed.selection = 1;
  ASSERT_TRUE(figure_step(ed, objects, -3, 0, 0, kRows, 2.0f));  // only the sign counts
  EXPECT_EQ(objects[1].name, "@actor:marine_a/m4:/dealer");
  EXPECT_EQ(objects[0].name, "@actor:marine_a/m4:/at_ease");
  EXPECT_EQ(ed.respawn_indices, std::vector<std::size_t>{1});
  ASSERT_EQ(ed.undo.size(), 1u);
  EXPECT_EQ(ed.undo[0][1].name, "@actor:marine_a/m4:/at_ease");
  EXPECT_EQ(status_message(ed, 2.0f), "Marine A, arms dealer (no gun)");
  // A selected object that is no figure is left alone.
  objects[1].name = "sample_crate";
  EXPECT_FALSE(figure_step(ed, objects, 1, 0, 0, kRows, 3.0f));
}

}  // namespace
}  // namespace map_editor::actors
