/*
 * Pins down what the palette does with names: the kind number, the short label, the search match,
 * the parsing of actor names and the order of the built list. The cases are tables of input and
 * expected result, so a new rule is covered by adding a row. Kind numbers checked in the first
 * test come back in the filter test, where 5 picks out the bush names, so renumbering kinds breaks
 * both.
 */
#include "game/map_editor/palette.hpp"

#include <gtest/gtest.h>

#include "game/supply/supply.hpp"

namespace map_editor {
namespace {

// Names that begin with @ are sorted by their prefix, ordinary ones by the words in them, and a
// name that fits nothing, the empty one included, gets 1.
TEST(PaletteKinds, SpecialNamesThenWordListsInOrder) {
  // Several rows depend on which test comes first: foliage_tree_truck gives 5 although
  // vehicle_truck_sand gives 2. "@fx" without its colon is no effect and drops to 1, while
  // "@Light" and "BUSH_big" show that case does not matter.
  const std::pair<const char*, int> cases[] = {
      {"@light", 6},           {"@Light", 6},          {"@fx:fire/a", 8},         {"@fx", 1},
      {"@spawn:dm", 9},        {"@actor:sas", 7},      {"@hide:com_bush", 5},     {"foliage_tree_truck", 5},
      {"vehicle_truck_sand", 2}, {"mil_sandbag", 3},   {"com_tent_desk", 3},      {"com_office_chair", 4},
      {"com_lantern", 6},   {"com_barrel", 1},      {"BUSH_big", 5},           {"", 1},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(map_editor_object_kind(name), kind) << name;
}

TEST(PaletteLabels, ShortNames) {
  // The lone row gives "@actor:SAS_Woodland/m4:/at_ease" its display name, with the weapon and
  // pose left out. "nobody" has no row and is shown as written.
  const std::vector<supply::CharacterRow> rows = {{"sas_woodland", "SAS Woodland", 0, false}};
  const std::pair<const char*, const char*> cases[] = {
      {"@light", "light"},
      {"@fx:fire/barrel_fire_low", "barrel fire low"},
      {"@fx:steam", "steam"},
      {"@spawn:tdm", "spawn: any team"},
      {"@spawn:allies", "spawn: allies"},
      {"@actor:SAS_Woodland/m4:/at_ease", "SAS Woodland"},
      {"@actor:nobody", "nobody"},
      {"com_barrel_blue", "barrel blue"},
      {"ch_crate", "crate"},
      {"mil_sandbag_wall", "sandbag wall"},
      {"prop_com_x", "com x"},  // one prefix only
      {"vehicle_truck", "truck"},
      {"Com_barrel", "Com barrel"},
  };
  for (const auto& [name, label] : cases) EXPECT_EQ(map_editor_label(name, rows), label) << name;
}

TEST(PaletteSearch, WordsMatchNameOrLabelInAnyCase) {
  struct Case {
    const char* name;
    const char* search;
    bool match;
  };
  // A search made of spaces has no words and so matches. With several words each must be found:
  // "barrel red" fails on com_barrel_blue. "any team" is found in the label of @spawn:tdm, not in
  // its name.
  const Case cases[] = {
      {"com_barrel_blue", "", true},         {"com_barrel_blue", "   ", true},
      {"com_barrel_blue", "BARREL", true},   {"com_barrel_blue", "barrel blue", true},
      {"com_barrel_blue", "barrel red", false}, {"@spawn:tdm", "any team", true},
      {"@spawn:tdm", "com", false},          {"@fx:fire/barrel_fire", "barrel", true},
  };
  for (const auto& c : cases) EXPECT_EQ(map_editor_search_match(c.name, c.search), c.match) << c.name << " / " << c.search;
  // Category 0 lets every kind through, and the filter keeps the palette's own order, so
  // foliage_bush stays ahead of com_bush_pot.
  const std::vector<std::string> palette = {"com_barrel", "foliage_bush", "@light", "@spawn:dm", "com_bush_pot"};
  EXPECT_EQ(palette_filter(palette, 0, ""), palette);
  EXPECT_EQ(palette_filter(palette, 5, ""), (std::vector<std::string>{"foliage_bush", "com_bush_pot"}));
  EXPECT_EQ(palette_filter(palette, 5, "pot"), (std::vector<std::string>{"com_bush_pot"}));
  EXPECT_EQ(palette_filter(palette, 0, "spawn"), (std::vector<std::string>{"@spawn:dm"}));
}

TEST(PaletteActors, SpecsParseWithDefaults) {
  struct Case {
    const char* name;
    std::optional<ActorSpec> spec;
  };
  // An empty character name is refused, but an empty weapon part falls back to "auto", as in
  // "@actor:sas//crouch". Parts after the third are dropped.
  const Case cases[] = {
      {"@actor:", std::nullopt},
      {"@actor:/m4:/x", std::nullopt},
      {"@actorsas", std::nullopt},
      {"sas", std::nullopt},
      {"@actor:sas", ActorSpec{"sas", "auto", "at_ease"}},
      {"@actor:sas//crouch", ActorSpec{"sas", "auto", "crouch"}},
      {"@actor:sas/m4:/crouch/extra", ActorSpec{"sas", "m4:", "crouch"}},
      {"@actor:sas/ak47:", ActorSpec{"sas", "ak47:", "at_ease"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_actor_name(c.name), c.spec) << c.name;
  EXPECT_EQ(actor_spec_name({"sas", "m4:", "crouch"}), "@actor:sas/m4:/crouch");
}

TEST(PaletteBuild, OrderAndDuplicates) {
  // The models and the other names are merged, sorted and freed of duplicates, as the effects are
  // on their own. The character row whose last field is true gets no entry, and the four spawn
  // names keep a fixed order at the end.
  const std::vector<std::string> models = {"com_b", "com_a", "com_b"};
  const std::vector<supply::CharacterRow> rows = {{"sas", "SAS", 0, false}, {"gm", "Grenmark", 0, true}};
  const std::vector<std::string> fx = {"@fx:smoke", "@fx:fire", "@fx:smoke"};
  const std::vector<std::string> other = {"vehicle_z", "com_c", "com_c"};
  EXPECT_EQ(palette_build(models, other, rows, fx),
            (std::vector<std::string>{"com_a", "com_b", "com_c", "vehicle_z", "@actor:sas", "@light", "@fx:fire",
                                      "@fx:smoke", "@spawn:tdm", "@spawn:allies", "@spawn:axis", "@spawn:dm"}));
}

}  // namespace
}  // namespace map_editor
