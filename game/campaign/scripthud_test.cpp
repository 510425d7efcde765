/*
 * Tests the script HUD from its text helpers up to rendered pixels. The first tests feed
 * alignment, token and colour tables straight to the pure functions. The draw tests compile a
 * small level script, advance it with hud_step and inspect the components on the pool nodes, with
 * no window and a UiDefaultTarget giving the screen size. The last test runs a full app offscreen
 * and reads the target back. The resources the systems function would add are inserted by hand,
 * since script_hud_draw is called directly.
 */
#include "game/campaign/scripthud.hpp"

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/images.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/ui/node.hpp"
#include "game/content/content.hpp"
#include "game/campaign/script.hpp"
#include "game/settle/settle.hpp"
#include "game/state/ui_focus.hpp"

namespace campaign::scripthud {
namespace {

// Zones holding one material, "hud_icon_compass", over the built-in white image.
content::Content icon_content() {
  // One zone holds both assets, with the image pushed first: the material's texture link carries
  // 0, the image's place in the list.
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  drelk::ImageAsset white;
  white.name = "$white";
  (*zones)[0].assets.push_back({6, white});
  drelk::MaterialAsset m;
  m.name = "hud_icon_compass";
  drelk::MaterialTexture t;
  t.semantic = 2;
  t.image = drelk::AssetLink{0};
  m.textures = {t};
  (*zones)[0].assets.push_back({4, m});
  return content::new_model_spawn_ctx(zones, nullptr);
}

// The level of one script "main", started.
std::unique_ptr<script::LevelRunner> hud_level(const std::string& level, const std::string& source) {
  // The script's path is built from the level name, so the same name must go into in.level for its
  // main to be the one started.
  script::LevelStartInputs in;
  in.common.scripts.push_back({"maps/" + level + ".lsc", source});
  in.level = level;
  auto built = script::build_level_runner(in, 0);
  // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a value. A
  // failed build returns null, which the callers assert on before using the level.
  EXPECT_TRUE(built) << built.error().to_string();
  return built ? std::move(built->first) : nullptr;
}

// One frame: the level and the scripts at t, then the HUD.
void hud_step(eng::World& world, double t) {
  // Needs a live runner. The scripts run before the draw, so an element created at t is already on
  // its node when the step returns.
  auto& r = *world.resource_mut<script::ScriptRunnerState>().runner;
  lsc::level::level_think_frame(r.level, r.vm, t);
  lsc::vm::vm_run_frame(r.vm, r.level, t);
  // Nothing in these tests consumes the level's requests, so they are dropped rather than left to
  // pile up from step to step.
  r.level.requests.clear();
  script_hud_draw(world);
}

TEST(ScriptHudAlign, VirtualScreenOntoTheWindow) {
  // For each alignment word the table gives the pixel position and the scale. "right" adds the
  // full width, 320 x 2.25 + 1920 = 2640, while "fullscreen" stretches across by 3.
  struct Case {
    float v;
    const char* align;
    bool horizontal;
    float pixel, scale;
  };
  // A 1920 x 1080 window: the 640 x 480 screen scaled by 2.25 and centred (240 px each side).
  const Case cases[] = {
      {320, "subleft", true, 960, 2.25f},  {320, "fullscreen", true, 960, 3},   {320, "right", true, 2640, 2.25f},
      {320, "left", true, 720, 2.25f},     {10, "center", true, 982.5f, 2.25f}, {320, "noscale", true, 320, 1},
      {100, "subtop", false, 225, 2.25f},  {100, "fullscreen", false, 225, 2.25f},
      {-20, "bottom", false, 1035, 2.25f}, {0, "middle", false, 540, 2.25f},   {5, "noscale", false, 5, 1},
  };
  for (const Case& c : cases) {
    // Vertical rows pass the height as extent and the width after it, the same order draw_one
    // uses.
    const auto [p, s] = c.horizontal ? hud_align_coord(c.v, c.align, 1920, 1080, true)
                                     : hud_align_coord(c.v, c.align, 1080, 1920, false);
    EXPECT_FLOAT_EQ(p, c.pixel) << c.align << " " << c.v;
    EXPECT_FLOAT_EQ(s, c.scale) << c.align << " " << c.v;
  }
}

TEST(ScriptHudText, CommandTokensAndIntroSeconds) {
  struct Case {
    const char* text;
    std::uint64_t seconds;
    const char* shown;
  };
  // Covers letter case, arguments after a colon, unknown commands and broken brackets. For the
  // intro seconds, 12 + 3 gives 15, 50 is over the limit and leaves only the 3 elapsed seconds,
  // and "ab" counts as 0.
  const Case cases[] = {
      {"Press [{+ATTACK}] to fire", 0, "Press MOUSE1 to fire"},
      {"[{+speed_throw}] [{+actionslot 3}] [{+usereload:x}]", 0, "MOUSE2 7 F"},
      {"[{+lookup}]", 0, "+lookup"},
      {"T-[{fake_intro_seconds:12}]", 3, "T-15"},
      {"T-[{FAKE_INTRO_SECONDS:+7}]", 0, "T-07"},
      {"T-[{FAKE_INTRO_SECONDS:50}]", 3, "T-03"},
      {"T-[{FAKE_INTRO_SECONDS:ab}]", 9, "T-09"},
      {"open [{+frag} and [{+smoke}]", 0, "open +frag} and [{+smoke"},  // the pair runs to the first "}]"
      {"unclosed [{+frag and more", 0, "unclosed [{+frag and more"},
      {"[{+frag}] then [{+melee", 0, "G then [{+melee"},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_command_tokens(c.text, c.seconds), c.shown) << c.text;
}

TEST(ScriptHudText, ColourSpans) {
  struct Case {
    const char* text;
    std::vector<Span> spans;
  };
  // The leading uncoded span is expected even when empty, and a code at the very end still opens
  // an empty span.
  const Case cases[] = {
      {"plain", {{std::nullopt, "plain"}}},
      {"^1Alert^7 stay down", {{std::nullopt, ""}, {1, "Alert"}, {7, " stay down"}}},
      {"a^xb", {{std::nullopt, "a^xb"}}},
      {"ends^", {{std::nullopt, "ends^"}}},
      {"x^3", {{std::nullopt, "x"}, {3, ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_colour_spans(c.text), c.spans) << c.text;
  EXPECT_EQ(code_colour(1), glm::vec3(1, 0.36f, 0.36f));
  EXPECT_FALSE(code_colour(7));
  // Digits without an entry of their own come out white, unlike 7, which has no colour at all.
  EXPECT_EQ(code_colour(9), glm::vec3(1, 1, 1));
  EXPECT_EQ(cut_to_letters("^1abc", 3), "^1a");
  // Each accented letter takes two bytes, so two letters keep three bytes; a cut by bytes would
  // have lost the "t".
  EXPECT_EQ(cut_to_letters("\xc3\xa9t\xc3\xa9", 2), "\xc3\xa9t");
  EXPECT_EQ(cut_to_letters("ab", 9), "ab");
}

// A level that makes elements and then removes some of them: the pool keeps
// its nodes, hides those past the last element, and colours the spans.
TEST(ScriptHudDraw, PoolGrowsAndHidesByPosition) {
  script::LevelStartInputs in;
  in.common.scripts.push_back({"maps/sp_hud.lsc", R"(main()
{
	level.elems = [];
	for (i = 0; i < 10; i++)
	{
		e = newhudelem();
		e.x = 320;
		e.y = 100;
		e.alignx = "center";
		e settext("^1Alert^7 now");
		level.elems[i] = e;
	}
	level.elems[3].alpha = 0;
	wait 1;
	for (i = 4; i < 10; i++)
		level.elems[i] destroy();
}
)"});
  in.level = "sp_hud";
  auto built = script::build_level_runner(in, 0);
  ASSERT_TRUE(built) << built.error().to_string();
  eng::World world;
  // No ShaderImages here: these are text elements, and the cache is touched only for shader names.
  world.insert_resource(Pool{});
  world.init_resource<settle::SettleGate>();
  // 1080 / 480 gives the 2.25 scale that the font size below is checked against.
  world.insert_resource(eng::UiDefaultTarget{std::nullopt, {1920, 1080}, std::nullopt});
  auto& state = world.insert_resource(script::ScriptRunnerState{});
  state.runner = std::move(built->first);
  auto step = [&](double t) { hud_step(world, t); };
  // Runs main up to its first wait: ten elements exist, and the fourth already has alpha 0.
  step(0);
  ASSERT_TRUE(world.resource<script::ScriptRunnerState>().runner->vm.errors.empty())
      << world.resource<script::ScriptRunnerState>().runner->vm.errors.front();
  // A copy, so that the later steps can be compared with the entities of the first frame.
  const std::vector<eng::Entity> nodes = world.resource<Pool>().nodes;
  ASSERT_EQ(nodes.size(), 10u);
  auto shown = [&](eng::Entity e) { return *world.get<eng::Visibility>(e) != eng::Visibility::Hidden; };
  EXPECT_TRUE(shown(nodes[0]));
  EXPECT_FALSE(shown(nodes[3]));  // alpha 0: hidden, node kept
  // The text opens with "^1", so nothing is left for the node itself and both parts sit in its
  // children.
  EXPECT_EQ(world.get<eng::Text>(nodes[0])->text, "");
  std::vector<glm::vec4> colours;
  for (const eng::Entity c : *world.get<eng::Children>(nodes[0])) colours.push_back(world.get<eng::TextColor>(c)->color);
  // "Alert" has the colour of code 1; " now" follows code 7 and falls back to the element's white.
  EXPECT_EQ(colours, (std::vector<glm::vec4>{{1, 0.36f, 0.36f, 1}, {1, 1, 1, 1}}));
  EXPECT_FLOAT_EQ(world.get<eng::TextFont>(nodes[0])->size, 12 * 2.25f);
  // Base 100 plus position 2.
  EXPECT_EQ(world.get<eng::ZIndex>(nodes[2])->value, 102);

  // Past the script's wait of 1 s: elements 4 to 9 are destroyed and element 3 is still
  // transparent, so only nodes 0 to 2 show. The pool keeps its ten entities in the same order.
  step(1.05);
  EXPECT_EQ(world.resource<Pool>().nodes, nodes);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_TRUE(world.is_alive(nodes[i])) << i;
    EXPECT_EQ(shown(nodes[i]), i < 3) << i;
  }
  // The scripts' texts stand aside while a menu is open, and come back after.
  world.insert_resource(state::UiFocus{true, true, true});
  step(1.1);
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_FALSE(shown(nodes[i])) << i;
  world.insert_resource(state::UiFocus{true, true, false});
  // Only the third flag was changed back, and the same three elements return from the same nodes.
  step(1.15);
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(shown(nodes[i]), i < 3) << i;
  // And while the settle gate holds a fresh world back.
  world.resource_mut<settle::SettleGate>().closed = true;
  step(1.2);
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_FALSE(shown(nodes[i])) << i;
  world.resource_mut<settle::SettleGate>().closed = false;
  step(1.25);
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(shown(nodes[i]), i < 3) << i;
  // With the runner gone the snapshot list is empty and every node must be hidden. The draw is
  // called directly because hud_step would dereference the missing runner.
  world.resource_mut<script::ScriptRunnerState>().runner.reset();
  script_hud_draw(world);
  for (const eng::Entity e : nodes) EXPECT_FALSE(shown(e));
}

// Shader elements: a material's image tinted with the element's colour, a
// name without a material left as its transparent box (and asked for once),
// "black" drawn as the background; the image goes when the shader changes.
TEST(ScriptHudDraw, ShadersDrawTheirMaterialsImages) {
  auto level = hud_level("sp_icons", R"(main()
{
	a = newhudelem();
	a setshader("hud_icon_compass", 64, 32);
	a.color = (1, 0.5, 0.25);
	a.alpha = 0.5;
	b = newhudelem();
	b setshader("hud_icon_missing", 8, 8);
	c = newhudelem();
	c setshader("black", 640, 480);
	d = newhudelem();
	d setshader("hud_icon_missing", 8, 8);
	wait 1;
	a.alpha = 1;
	wait 1;
	a setshader("black", 64, 32);
}
)");
  ASSERT_TRUE(level);
  eng::World world;
  world.insert_resource(Pool{});
  world.init_resource<settle::SettleGate>();
  world.insert_resource(ShaderImages{});
  // A 640 x 480 target makes the scale 1, so the script's 64 is expected as 64 px.
  world.insert_resource(eng::UiDefaultTarget{std::nullopt, {640, 480}, std::nullopt});
  world.insert_resource(eng::RenderAssets{});
  world.insert_resource(eng::UiImages{});
  world.insert_resource(eng::Assets<eng::Image>{});
  world.insert_resource(icon_content());
  world.insert_resource(script::ScriptRunnerState{}).runner = std::move(level);
  auto step = [&](double t) { hud_step(world, t); };
  step(0);
  const std::vector<eng::Entity> nodes = world.resource<Pool>().nodes;
  ASSERT_EQ(nodes.size(), 4u);
  const auto* icon = world.get<eng::ImageNode>(nodes[0]);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->image);
  EXPECT_EQ(icon->color, (glm::vec4{1, 0.5f, 0.25f, 0.5f}));
  // A material shader leaves the background transparent; only "black" and "white" fill it.
  EXPECT_EQ(world.get<eng::BackgroundColor>(nodes[0])->color, glm::vec4(0));
  EXPECT_EQ(world.get<eng::Node>(nodes[0])->width, eng::Val::px(64));
  // The name has no material, so the node gets no image, only its sized box.
  EXPECT_FALSE(world.has<eng::ImageNode>(nodes[1]));
  EXPECT_FALSE(world.has<eng::ImageNode>(nodes[2]));
  EXPECT_EQ(world.get<eng::BackgroundColor>(nodes[2])->color, (glm::vec4{0, 0, 0, 1}));
  EXPECT_FALSE(world.has<eng::ImageNode>(nodes[3]));
  const auto& cache = world.resource<ShaderImages>().by_name;
  // "black" is not among them, as the plain names skip the lookup, and the two elements sharing
  // the missing name share one entry.
  EXPECT_EQ(cache.size(), 2u);  // the two names, the miss among them
  EXPECT_FALSE(cache.at("hud_icon_missing"));
  // Only the compass was added to the UI images; the miss added nothing.
  EXPECT_EQ(world.resource<eng::UiImages>().size(), 1u);

  step(1.05);  // the tint follows the element's alpha
  ASSERT_TRUE(world.get<eng::ImageNode>(nodes[0]));
  EXPECT_EQ(world.get<eng::ImageNode>(nodes[0])->color, (glm::vec4{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(world.get<eng::ImageNode>(nodes[0])->image, icon->image);
  // Past the second wait the first element turns "black": its image must go, and the background
  // takes alpha 1, set after the first wait.
  step(2.1);
  EXPECT_FALSE(world.has<eng::ImageNode>(nodes[0]));
  EXPECT_EQ(world.get<eng::BackgroundColor>(nodes[0])->color, (glm::vec4{0, 0, 0, 1}));
  // Dropping the image from the node does not remove it from the UI images.
  EXPECT_EQ(world.resource<eng::UiImages>().size(), 1u);
}

// A script HUD image drawn through an app offscreen: the element's box shows
// its material's image tinted with the element's colour, and nothing else.
constexpr std::uint32_t kSize = 64;

TEST(ScriptHudRender, AShaderElementDrawsItsTintedImage) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  eng::RenderPlugin render;
  // Turned on so that the validation error count checked at the end means something.
  render.validation = true;
  app.add_plugin(render);
  app.add_plugin<eng::UiPlugin>();
  eng::World& w = app.world();
  const eng::render::ImageId target = w.resource_mut<eng::RenderAssets>().add_render_target({kSize, kSize});
  // Opaque black as the clear colour, so pixels outside the element read as 0, 0, 0.
  w.insert_resource(eng::UiDefaultTarget{target, {kSize, kSize}, glm::vec4(0, 0, 0, 1)});
  w.insert_resource(Pool{});
  w.init_resource<settle::SettleGate>();
  w.insert_resource(ShaderImages{});
  w.insert_resource(icon_content());
  // The left half of the 640 x 480 screen, in red.
  auto level = hud_level("sp_icon", R"(main()
{
	a = newhudelem();
	a.x = 0;
	a.y = 0;
	a.horzalign = "fullscreen";
	a.vertalign = "fullscreen";
	a setshader("hud_icon_compass", 320, 480);
	a.color = (1, 0, 0);
}
)");
  ASSERT_TRUE(level);
  w.insert_resource(script::ScriptRunnerState{}).runner = std::move(level);
  // The HUD is drawn before each update, so the frame rendered by that update already has this
  // step's nodes.
  for (int i = 0; i < 3; ++i) {
    hud_step(w, 0.05 * i);
    app.update();
  }
  // Reported before the pixels are read, so that a failed frame shows its cause and not just wrong
  // colours.
  for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
  auto img = eng::read_render_target(w, target);
  ASSERT_TRUE(img) << img.error().to_string();
  auto px = [&](std::uint32_t x, std::uint32_t y) {
    // Rows run one after another with four bytes per pixel; the alpha byte is left out of the
    // comparison.
    const std::uint8_t* p = &img->data[(y * img->width + x) * 4];
    return glm::ivec3(p[0], p[1], p[2]);
  };
  // "fullscreen" maps 320 of 640 units to 32 of the 64 pixels, so x = 8 and 24 fall inside the red
  // box and x = 40 and 60 outside it. A white image tinted (1, 0, 0) comes out pure red.
  EXPECT_EQ(px(8, 32), glm::ivec3(255, 0, 0));
  EXPECT_EQ(px(24, 8), glm::ivec3(255, 0, 0));
  EXPECT_EQ(px(40, 32), glm::ivec3(0, 0, 0));
  EXPECT_EQ(px(60, 60), glm::ivec3(0, 0, 0));
  EXPECT_EQ(w.resource<const eng::RenderStats>().validation_errors, 0u);
}

}  // namespace
}  // namespace campaign::scripthud
