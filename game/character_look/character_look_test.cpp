/*
 * Tests the character look in two ways: its decision functions are called directly with tables of
 * inputs and wanted results, and its plugin runs in small apps that add no render plugin. In those
 * apps a material goes into the store, its record into content::MaterialInfos under the same id,
 * and a mesh entity gets Worn. One update in GameState::InGame then lets the plugin swap the
 * material, and the outcome is read back from the entity's components and from the look's raw
 * uniform bytes.
 */
#include "game/character_look/character_look.hpp"

#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/zone_routines.hpp"
#include "game/state/game_state.hpp"
#include "testing/scoped_env.hpp"

namespace character_look {
namespace {

using K = eng::AlphaModeKind;

// Wanted values read look, skin, gear, eye. The rows pin the order of the tests in look_verdict:
// mtl_goggle_lens holds both "goggle" and "lens" and must get no look, while mtl_eye_highlight
// gets one although Blend or unlit turns other materials away. mtl_eyeball is refused through its
// technique alone.
TEST(CharacterLook, VerdictPerSourceMaterial) {
  struct Case {
    std::string_view name, technique;
    K alpha;
    bool unlit;
    Verdict want;
  } cases[] = {
      {"mtl_helmet_green", "l_sm_r0c0n0s0", K::Opaque, false, {true, 1, 1, false}},
      {"mtl_sleeve_rolled", "l_sm_r0c0n0s0", K::Opaque, false, {true, 0, 0, false}},
      {"mtl_sleeve_rolled", "l_sm_skin_r0c0", K::Opaque, false, {true, 1, 0, false}},
      {"mtl_eye_highlight", "l_add", K::Blend, false, {true, 0, 0, true}},
      {"mtl_eye_highlight", "l_sm", K::Opaque, true, {true, 0, 0, true}},
      {"mtl_goggle_lens", "l_sm", K::Opaque, false, {}},
      {"mtl_face_visor", "l_sm", K::Mask, false, {}},
      {"mtl_eyeball", "l_sm_cornea", K::Opaque, false, {}},
      {"mtl_vest_radio", "l_sm", K::AlphaToCoverage, false, {true, 1, 1, false}},
      {"mtl_decal", "l_sm", K::Blend, false, {}},
      {"mtl_glow", "l_sm", K::Opaque, true, {}},
      {"mtl_face", "l_sm_skin", K::Mask, false, {true, 1, 0, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(look_verdict(c.name, c.technique, c.alpha, c.unlit), c.want) << c.name;
  EXPECT_EQ(verdict_text({true, 1, 0, false}), "Some((1.0, 0.0))");
  EXPECT_EQ(verdict_text({}), "None");
}

// The empty mode, ab and an unknown word such as masks share code 0 with the look on. The mode off
// has code 0 too, so the code alone can't tell whether the look runs.
TEST(CharacterLook, Switches) {
  struct Mode {
    std::string_view mode;
    float code;
    bool enabled;
  } modes[] = {{"", 0, true}, {"mask", 1, true}, {"wipe", 3, true}, {"bands", 4, true}, {"added", 5, true},
               {"sun", 6, true}, {"ab", 0, true}, {"off", 0, false}, {"masks", 0, true}};
  for (const Mode& m : modes) {
    EXPECT_EQ(view_code_of(m.mode), m.code) << m.mode;
    EXPECT_EQ(charlook_enabled_for(m.mode), m.enabled) << m.mode;
  }
  EXPECT_EQ(wipe_position(std::nullopt), 0.5f);
  EXPECT_EQ(wipe_position("0.25"), 0.25f);
  EXPECT_EQ(wipe_position("left"), 0.5f);
  // A/B: the standard material until 6.5 s after the late start, then 1.5 s each.
  struct At {
    // At 7.9 the step is floor(2.9 / 1.5) = 1, which is odd, so the look shows; 8.0 gives step 2
    // and the standard material. With late at 2, 8.0 is still in step 0.
    double now, late;
    bool look;
  } times[] = {{0, 0, false}, {6.4, 0, false}, {6.5, 0, true}, {7.9, 0, true}, {8.0, 0, false},
               {9.5, 0, true}, {8.0, 2, false}, {8.5, 2, true}};
  for (const At& t : times) EXPECT_EQ(ab_look_shown(t.now, t.late), t.look) << t.now << " late " << t.late;
  // The tolerance is 1% of the largest new component: 3020 allows 30.2, so a step of 20 is
  // ignored, while 3040 allows 30.4 and a step of 40 counts.
  EXPECT_FALSE(shine_moved({1, 5, 3000, 0}, {1, 5, 3020, 0}));
  EXPECT_TRUE(shine_moved({1, 5, 3000, 0}, {1, 5, 3040, 0}));
  EXPECT_TRUE(shine_moved({0, 0, 0, 0}, {1, 5, 3000, 0}));
}

// The probe's exposure: the showcase sky exposure counts only with a preset;
// the night and the weather dim it; the open air rides along for the shader.
TEST(CharacterLook, ProbeShine) {
  // The third component is the product under test: in the last row 0.5 * 0.5 * 3000 * 0.8 = 600.
  // The exposure of 1.5 in the second row drops out because showcase is false.
  struct Case {
    const char* what;
    ShineInputs in;
    glm::vec4 want;
  } cases[] = {
      {"plain day", {5, false, 1, 1, 1, 0}, {1, 5, 3000, 0}},
      {"sky exposure without a preset is ignored", {5, false, 1.5f, 1, 1, 0}, {1, 5, 3000, 0}},
      {"showcase sky exposure", {5, true, 1.5f, 1, 1, 0}, {1, 5, 4500, 0}},
      {"night", {3, false, 1, 0.5f, 1, 0}, {1, 3, 1500, 0}},
      {"soaked weather", {5, true, 1, 1, 0.6f, 0}, {1, 5, 1800, 0}},
      {"all at once, open air kept", {7, true, 0.5f, 0.5f, 0.8f, 2.5f}, {1, 7, 600, 2.5f}},
  };
  for (const Case& c : cases) {
    const glm::vec4 got = probe_shine(c.in);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-3f) << c.what << " [" << i << "]";
  }
}

// The plugin in a match: marked meshes sharing one material share one look;
// a lens keeps its standard material; a material without a record too.
class LookPluginTest : public ::testing::Test {
 protected:
  eng::App app;
  eng::World& w() { return app.world(); }
  // With record false the material is stored but has no entry in MaterialInfos, and name goes
  // unused.
  eng::Handle<eng::StandardMaterial> material(std::string name, bool record) {
    auto h = w().resource_mut<eng::Assets<eng::StandardMaterial>>().add(eng::StandardMaterial{});
    if (record) {
      content::MaterialInfo info;
      info.name = std::move(name);
      info.technique = "l_sm";
      w().resource_mut<content::MaterialInfos>().table.insert_or_assign(h.id(), info);
    }
    return h;
  }
  // Both stores are made by hand; without the one for ExtendedMaterial, charlook_apply would make
  // no look. The update carries out the move to InGame, so charlook_reset has replaced Looks
  // before a test spawns its meshes.
  void SetUp() override {
    w().init_resource<eng::Assets<eng::StandardMaterial>>();
    w().init_resource<eng::Assets<eng::ExtendedMaterial>>();
    app.init_state<GameState>(GameState::Frontend);
    app.add_plugin<CharacterLookPlugin>();
    w().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    app.update();
  }
};

TEST_F(LookPluginTest, OneLookPerSourceMaterial) {
  const auto cloth = material("mtl_jacket", true), lens = material("mtl_goggle_lens", true), bare = material("x", false);
  std::vector<eng::Entity> jackets;
  // Worn is put on directly, without charlook_mark_entities, so this test covers the swap alone.
  for (int i = 0; i < 200; ++i) jackets.push_back(w().spawn(eng::MeshMaterial3d{cloth}, Worn{}));
  const eng::Entity glass = w().spawn(eng::MeshMaterial3d{lens}, Worn{});
  const eng::Entity plain = w().spawn(eng::MeshMaterial3d{bare}, Worn{});
  app.update();
  // This pointer into the world is used to the end of the test, so nothing below may add or remove
  // components.
  const auto* first = w().get<eng::ExtendedMaterial3d>(jackets[0]);
  ASSERT_NE(first, nullptr);
  for (eng::Entity e : jackets) {
    EXPECT_FALSE(w().has<Worn>(e));
    EXPECT_FALSE(w().has<eng::MeshMaterial3d>(e));
    ASSERT_NE(w().get<eng::ExtendedMaterial3d>(e), nullptr);
    EXPECT_EQ(w().get<eng::ExtendedMaterial3d>(e)->material.id(), first->material.id());
  }
  EXPECT_EQ(w().resource<eng::Assets<eng::ExtendedMaterial>>().size(), 1u);
  // The lens has a record but is refused by its verdict; the bare material has no record to judge.
  // Worn is gone from both, so later updates pass them over.
  for (eng::Entity e : {glass, plain}) {
    EXPECT_FALSE(w().has<Worn>(e));
    EXPECT_TRUE(w().has<eng::MeshMaterial3d>(e));
    EXPECT_FALSE(w().has<eng::ExtendedMaterial3d>(e));
  }
  const auto* look = w().resource<eng::Assets<eng::ExtendedMaterial>>().get(first->material);
  ASSERT_EQ(look->uniform_data.size(), sizeof(LookBlock));
  LookBlock b;
  std::memcpy(&b, look->uniform_data.data(), sizeof b);
  EXPECT_EQ(b.class_, glm::vec4(1, 0, 0, 0));
  // Scatter red, green and blue, then the scatter amount, as apply_tuning packs them from the
  // tunables.
  EXPECT_EQ(b.skin, glm::vec4(1.0f, 0.32f, 0.18f, 1.0f));
  // The record in this test leaves env_params alone, so these are the defaults of
  // content::MaterialInfo.
  EXPECT_EQ(b.env, glm::vec4(0.5f, 1.0f, 2.0f, 0.625f));
  // This app has no main camera, so charlook_follow_probe returns early and the shine stays zero.
  EXPECT_EQ(b.shine, glm::vec4(0));
}

// Each app's looks come from its own material records: two apps whose first
// materials share an id, one recorded as a jacket and the other as a lens,
// give the jacket a look and leave the lens its standard material.
TEST(RecordsPerApp, EachAppsLooksComeFromItsOwnMaterialRecords) {
  eng::App jacket_app, lens_app;
  std::vector<std::pair<eng::App*, eng::Entity>> worn;
  for (auto [app, name] : {std::pair{&jacket_app, "mtl_jacket"}, std::pair{&lens_app, "mtl_goggle_lens"}}) {
    eng::World& w = app->world();
    w.init_resource<eng::Assets<eng::StandardMaterial>>();
    w.init_resource<eng::Assets<eng::ExtendedMaterial>>();
    app->init_state<GameState>(GameState::Frontend);
    app->add_plugin<CharacterLookPlugin>();
    w.resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    app->update();
    auto h = w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(eng::StandardMaterial{});
    content::MaterialInfo info;
    info.name = name;
    info.technique = "l_sm";
    w.resource_mut<content::MaterialInfos>().table.insert_or_assign(h.id(), info);
    worn.emplace_back(app, w.spawn(eng::MeshMaterial3d{h}, Worn{}));
  }
  // Updating waits until both records are in place: a table shared between the apps would by now
  // hold the lens under the common id, and the jacket would get no look.
  for (auto [app, e] : worn) app->update();
  EXPECT_NE(jacket_app.world().get<eng::ExtendedMaterial3d>(worn[0].second), nullptr);
  EXPECT_EQ(lens_app.world().get<eng::ExtendedMaterial3d>(worn[1].second), nullptr);
  EXPECT_TRUE(lens_app.world().has<eng::MeshMaterial3d>(worn[1].second));
}

// Each app has the view mode its switch had when it was built: apps built
// one after the other in one process under different modes each mark (or,
// with the look off, leave) a soldier's mesh and give its look their own
// view code.
TEST(ViewModePerApp, EachAppKeepsTheModeItWasBuiltWith) {
  // The field marked says whether Worn is expected, and code is what must reach class_.w. "SUN"
  // checks that the switch is put in lower case before it is compared.
  struct Case {
    const char* mode;
    bool marked;
    float code;
  } cases[] = {{"mask", true, 1}, {"off", false, 0}, {"SUN", true, 6}, {nullptr, true, 0}};
  std::vector<std::unique_ptr<eng::App>> apps;
  for (const Case& c : cases) {
    // Lives for one pass of the loop, so the app has to take its mode while it is being built; the
    // second loop runs after these settings have gone out of scope.
    const ::testing::ScopedEnv mode("TARNWICK_CHARLOOK", c.mode);
    auto& app = *apps.emplace_back(std::make_unique<eng::App>());
    app.world().init_resource<eng::Assets<eng::StandardMaterial>>();
    app.world().init_resource<eng::Assets<eng::ExtendedMaterial>>();
    app.init_state<GameState>(GameState::Frontend);
    app.add_plugin<CharacterLookPlugin>();
    app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    app.update();
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const char* name = c.mode ? c.mode : "(unset)";
    eng::App& app = *apps[i];
    eng::World& w = app.world();
    auto h = w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(eng::StandardMaterial{});
    content::MaterialInfo info;
    info.name = "mtl_jacket";
    info.technique = "l_sm";
    w.resource_mut<content::MaterialInfos>().table.insert_or_assign(h.id(), info);
    const eng::Entity mesh = w.spawn(eng::MeshMaterial3d{h});
    {
      eng::Commands cmds = w.commands();
      charlook_mark_entities(w, cmds, std::span(&mesh, 1));
    }
    w.apply_commands();
    EXPECT_EQ(w.has<Worn>(mesh), c.marked) << name;
    app.update();
    const auto* worn = w.get<eng::ExtendedMaterial3d>(mesh);
    ASSERT_EQ(worn != nullptr, c.marked) << name;
    if (!worn) continue;
    LookBlock b;
    std::memcpy(&b, w.resource<eng::Assets<eng::ExtendedMaterial>>().get(worn->material)->uniform_data.data(), sizeof b);
    EXPECT_EQ(b.class_.w, c.code) << name;
  }
}

}  // namespace
}  // namespace character_look
