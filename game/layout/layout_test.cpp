/*
 * Checks name kinds, lamp values, parsing with kept lines, saving, the lighting reader and spawn
 * points. The parsing, lamp, lighting and spawn tests work on values in memory, while the
 * LayoutSave fixture writes real files under a temporary folder of its own. Several expected
 * strings are compared whole, so a change of wording in the messages or in the header mark has to
 * be made here as well.
 */
#include "game/layout/layout.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/fs.hpp"
#include <unistd.h>

namespace layout {
namespace {

TEST(LayoutKinds, NamesClassifyByteExactly) {
  struct Case {
    const char* name;
    ObjectKind kind;
    const char* text;
  };
  // The near misses matter most: one letter too many, capitals, or a prefix without its colon all
  // fall back to a model that keeps its full name. The actor row shows that its prefix stays in
  // the text and that later colons and slashes are left alone.
  const Case cases[] = {
      {"@light", ObjectKind::Light, ""},        {"@lightx", ObjectKind::Model, "@lightx"},
      {"@LIGHT", ObjectKind::Model, "@LIGHT"},  {"@fx:", ObjectKind::Fx, ""},
      {"@fx:fire/a", ObjectKind::Fx, "fire/a"}, {"@spawn:allies", ObjectKind::Spawn, "allies"},
      {"@hide:", ObjectKind::Hide, ""},         {"@hide:com_x", ObjectKind::Hide, "com_x"},
      {"@actor", ObjectKind::Model, "@actor"},  {"@actor:sas/m4:/", ObjectKind::Actor, "@actor:sas/m4:/"},
      {"com_barrel", ObjectKind::Model, "com_barrel"}, {"", ObjectKind::Model, ""},
  };
  for (const auto& c : cases) {
    const EntryKind k = layout_entry_kind(c.name);
    EXPECT_EQ(k.kind, c.kind) << c.name;
    EXPECT_EQ(k.text, c.text) << c.name;
  }
}

TEST(LayoutLamps, DefaultsAndClamps) {
  // No extras at all, so the values come from kLampDefaults, with brightness 1 scaled to 400000.
  const LampLight plain = lamp_light({});
  EXPECT_EQ(plain.color, glm::vec3(1.0f, 0.85f, 0.65f));
  EXPECT_FLOAT_EQ(plain.intensity, 400000.0f);
  EXPECT_FLOAT_EQ(plain.range, 8.0f);
  EXPECT_FALSE(plain.shadows);
  // Brightness -2 is raised to 0, range 100 is cut to 60, 0.6 lies above the 0.5 shadow threshold,
  // and the seventh value is ignored.
  const std::vector<float> far = {0, 0, 1, -2, 100, 0.6f, 9};
  const LampLight f = lamp_light(far);
  EXPECT_EQ(f.color, glm::vec3(0, 0, 1));
  EXPECT_FLOAT_EQ(f.intensity, 0.0f);
  EXPECT_FLOAT_EQ(f.range, 60.0f);
  EXPECT_TRUE(f.shadows);
  // Only five values are given, so shadows take their default, and the range of 0.1 is raised to
  // 0.5.
  const std::vector<float> near = {1, 1, 1, 1, 0.1f};
  EXPECT_FLOAT_EQ(lamp_light(near).range, 0.5f);
}

TEST(LayoutText, BadLinesAreReportedAndKept) {
  // One line of each sort: the writer's header, a plain comment, a good record, a blank, one with
  // seven numbers and a "\r" ending, one with an infinity, and a good record followed by a
  // comment.
  const std::string text =
      "# mp_x's placed objects, from the map editor (F7): model, x y z (Wrenfall units), turn (quaternion), scale.\n"
      "# a note of the author\n"
      "barrel 1 2 3 0 0 0 1 1\n"
      "\n"
      "short 1 2 3 0 0 0 1\r\n"
      "odd 1 2 inf 0 0 0 1 1\n"
      "crate 1 2 3 0 0 0 1 1 # trailing\n";
  const ParsedLayout p = layout_parse_text_keeping(text);
  ASSERT_EQ(p.objects.size(), 2u);
  EXPECT_EQ(p.objects[0].name, "barrel");
  EXPECT_EQ(p.objects[1].name, "crate");
  // The header and the blank line are missing here, and the short line has lost its "\r". The
  // comment is kept, though it is no problem and so is not reported below.
  EXPECT_EQ(p.kept, (std::vector<std::string>{"# a note of the author", "short 1 2 3 0 0 0 1", "odd 1 2 inf 0 0 0 1 1"}));
  // The numbers 5 and 6 count the header, the comment and the blank line before them.
  EXPECT_EQ(p.problems, (std::vector<std::string>{"line 5: 7 numbers where 8 are needed: short 1 2 3 0 0 0 1",
                                                  "line 6: a number is not finite: odd 1 2 inf 0 0 0 1 1"}));
}

class LayoutSave : public ::testing::Test {
 protected:
  // The process id and test name keep test processes that run side by side out of each other's
  // files. The folder is only named here; a save or the test itself creates it.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("tw_layout_save_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Runs after a failed assertion too, so no folder is left behind. Removing a folder that was
  // never made is not an error.
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(LayoutSave, RoundTripsRecordsAndKeptLines) {
  LayoutObject lamp;
  lamp.name = "@light";
  lamp.position = {1.0f, 2.0f, -3.0f};
  lamp.extras = {1.0f, 0.3f, 0.1f, 3.0f, 6.0f, 0.0f};
  LayoutObject barrel;
  barrel.name = "com_barrel";
  barrel.scale = 2.5f;
  // Normalized because the reader divides by the length, so another length would not come back the
  // same.
  barrel.rotation = glm::normalize(glm::quat(0.9f, 0.0f, 0.4f, 0.0f));
  const std::vector<LayoutObject> objects = {lamp, barrel};
  const std::vector<std::string> kept = {"short 1 2 3"};
  // Neither the folder nor its parent exists yet, so this also covers the creation of nested
  // folders.
  const std::string msg = layout_save_in(dir / "deeper", "mp_x", objects, kept);
  const auto path = dir / "deeper" / "mp_x.txt";
  EXPECT_EQ(msg, "Saved 2 objects to " + path.string());
  auto text = base::read_text_file(path);
  ASSERT_TRUE(text);
  const ParsedLayout back = layout_parse_text_keeping(*text);
  ASSERT_EQ(back.objects.size(), 2u);
  EXPECT_EQ(back.kept, kept);  // the header is written anew, not kept
  EXPECT_EQ(back.objects[0].name, "@light");
  // Near and not equal, because the text holds two decimals of an inch: z -3 is written as 118.11
  // and read back as about -2.999994.
  EXPECT_NEAR(back.objects[0].position.z, -3.0f, 1e-3f);
  EXPECT_EQ(back.objects[0].extras.size(), 6u);
  EXPECT_NEAR(back.objects[1].scale, 2.5f, 1e-3f);
  EXPECT_NEAR(back.objects[1].rotation.y, barrel.rotation.y, 1e-4f);
  // Saving the read-back list again gives the same text.
  EXPECT_TRUE(layout_save_in(dir / "deeper", "mp_x", back.objects, back.kept).starts_with("Saved 2 objects"));
  // Rounding must settle after the first save, and the header must not pile up, or the two texts
  // would differ.
  EXPECT_EQ(*base::read_text_file(path), *text);
}

TEST_F(LayoutSave, RefusesKeysThatLeaveTheFolderAndUnwritableFolders) {
  const std::vector<LayoutObject> none;
  // Keys that climb out of the folder, name a subfolder or give no file name.
  for (const char* key : {"../escape", "a/b", "..", ""}) {
    EXPECT_TRUE(layout_save_in(dir, key, none).starts_with("Couldn't save: ")) << key;
  }
  // Where "../escape" would have landed, had the key been joined to the folder unchecked.
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape.txt"));
  // Made by hand, since the refused saves above stop before they create the folder.
  std::filesystem::create_directories(dir);
  // A regular file where a folder is needed makes the creation fail whatever rights the test runs
  // with, which permission bits would not do for root.
  std::ofstream(dir / "file") << "x";
  EXPECT_TRUE(layout_save_in(dir / "file" / "sub", "mp_x", none).starts_with("Couldn't save: "));
}

TEST(LayoutLights, ReaderListsLightingLinesAndHashesTheirWords) {
  // Three lines that count for lighting and two that do not. The crate's quaternion is a quarter
  // turn about the engine's z axis.
  const std::string text =
      "com_crate 10 20 30 0 0 0.7071068 0.7071068 2\n"
      "@hide:com_wall 5 6 7 0 0 0 1 1\n"
      "@light 0 0 100 0 0 0 1 1 0 0 1 2 10\n"
      "@fx:fire/a 0 0 0 0 0 0 1 1\n"
      "@spawn:dm 0 0 0 0 0 0 1 1\n";
  const BakeLayout b = layout_lights_from_text(text);
  ASSERT_EQ(b.models.size(), 1u);
  ASSERT_EQ(b.hidden.size(), 1u);
  ASSERT_EQ(b.lights.size(), 1u);
  EXPECT_EQ(b.models[0].position, glm::vec3(10, 20, 30));
  // A quarter turn about the engine's z axis is one about the file's -y axis:
  // the file's x axis goes to the file's z axis.
  const glm::vec3 x_image = b.models[0].rotation[0];
  EXPECT_NEAR(x_image.x, 0.0f, 1e-5f);
  EXPECT_NEAR(std::abs(x_image.z), 1.0f, 1e-5f);
  EXPECT_EQ(b.hidden[0].name, "com_wall");
  // Blue only at twice the intensity; range 10 m in inches.
  EXPECT_NEAR(b.lights[0].color.z, 2.0f * 400000.0f / 12.566371f, 1.0f);
  // Exactly zero, as a colour value of 0 stays 0 through the linear step and the scaling.
  EXPECT_EQ(b.lights[0].color.x, 0.0f);
  EXPECT_NEAR(b.lights[0].range, 10.0f / 0.0254f, 1e-2f);
  EXPECT_NE(b.hash, 0u);

  // Comments and spacing leave the hash alone; "1" as "1.0" changes it;
  // effects and spawn points never count.
  const std::string spaced =
      "# note\ncom_crate  10 20\t30 0 0 0.7071068 0.7071068 2 # x\n@hide:com_wall 5 6 7 0 0 0 1 1\n"
      "@light 0 0 100 0 0 0 1 1 0 0 1 2 10\n";
  // The extra comment, double space and tab are gone once the words are joined, and the missing
  // effect and spawn lines never entered the hash.
  EXPECT_EQ(layout_lights_from_text(spaced).hash, b.hash);
  const std::string changed =
      "com_crate 10 20 30 0 0 0.7071068 0.7071068 2.0\n@hide:com_wall 5 6 7 0 0 0 1 1\n"
      "@light 0 0 100 0 0 0 1 1 0 0 1 2 10\n";
  EXPECT_NE(layout_lights_from_text(changed).hash, b.hash);
  const BakeLayout markers = layout_lights_from_text("@fx:a 0 0 0 0 0 0 1 1\n@spawn:tdm 0 0 0 0 0 0 1 1\n");
  EXPECT_TRUE(markers.models.empty() && markers.lights.empty() && markers.hidden.empty());
  // Without a lighting line the hash keeps its initial 0 and not the seed of the hash function.
  EXPECT_EQ(markers.hash, 0u);
}

TEST(LayoutSpawns, WordsGiveCodesAndRepeatedRunsNeverDuplicate) {
  using content::SpawnKind;
  auto spawn = [](const char* word, float yaw) {
    LayoutObject o;
    o.name = std::string("@spawn:") + word;
    o.position = {1, 0, 2};
    // A pure turn about the vertical axis, so the yaw read back from the matrix must equal the
    // angle put in.
    o.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    return o;
  };
  struct Case {
    const char* word;
    std::vector<SpawnKind> kinds;
  };
  // The order within each list is checked too. "tdm" has no branch of its own and takes the
  // fallback, as does "DM" in capitals.
  const Case cases[] = {{"dm", {SpawnKind::Dm}},
                        {"axis", {SpawnKind::AxisStart, SpawnKind::Tdm}},
                        {"allies", {SpawnKind::AlliesStart, SpawnKind::Tdm}},
                        {"tdm", {SpawnKind::Tdm, SpawnKind::Dm}},
                        {"DM", {SpawnKind::Tdm, SpawnKind::Dm}}};
  for (const auto& c : cases) {
    const std::vector<LayoutObject> objects = {spawn(c.word, 0.5f)};
    const auto entries = layout_spawn_entries(objects);
    ASSERT_EQ(entries.size(), c.kinds.size()) << c.word;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].kind, c.kinds[i]) << c.word;
      EXPECT_NEAR(entries[i].yaw, 0.5f, 1e-5f);
      EXPECT_EQ(entries[i].position, glm::vec3(1, 0, 2));
    }
  }
  // Three points stand in for those the map brings itself.
  std::vector<content::SpawnPoint> list(3);
  std::optional<std::size_t> base;
  std::vector<LayoutObject> objects = {spawn("allies", 0), spawn("dm", 0)};
  // "allies" gives two entries and "dm" one, so 3 are appended to the 3 there.
  EXPECT_EQ(apply_layout_spawns(list, base, objects), 3u);
  EXPECT_EQ(list.size(), 6u);
  objects.pop_back();
  // The second run first drops the three appended points, then adds the two of "allies": 3 + 2 =
  // 5, where plain appending would give 8.
  EXPECT_EQ(apply_layout_spawns(list, base, objects), 2u);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(base, 3u);
}

}  // namespace
}  // namespace layout
