#include "game/campaign/scripthud.hpp"

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/ui/node.hpp"
#include "game/campaign/script.hpp"

namespace campaign::scripthud {
namespace {

TEST(ScriptHudAlign, VirtualScreenOntoTheWindow) {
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
  EXPECT_EQ(code_colour(9), glm::vec3(1, 1, 1));
  EXPECT_EQ(cut_to_letters("^1abc", 3), "^1a");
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
  world.insert_resource(Pool{});
  world.insert_resource(eng::UiDefaultTarget{std::nullopt, {1920, 1080}, std::nullopt});
  auto& state = world.insert_resource(script::ScriptRunnerState{});
  state.runner = std::move(built->first);
  auto step = [&](double t) {
    auto& r = *world.resource_mut<script::ScriptRunnerState>().runner;
    lsc::level::level_think_frame(r.level, r.vm, t);
    lsc::vm::vm_run_frame(r.vm, r.level, t);
    r.level.requests.clear();
    script_hud_draw(world);
  };
  step(0);
  ASSERT_TRUE(world.resource<script::ScriptRunnerState>().runner->vm.errors.empty())
      << world.resource<script::ScriptRunnerState>().runner->vm.errors.front();
  const std::vector<eng::Entity> nodes = world.resource<Pool>().nodes;
  ASSERT_EQ(nodes.size(), 10u);
  auto shown = [&](eng::Entity e) { return *world.get<eng::Visibility>(e) != eng::Visibility::Hidden; };
  EXPECT_TRUE(shown(nodes[0]));
  EXPECT_FALSE(shown(nodes[3]));  // alpha 0: hidden, node kept
  EXPECT_EQ(world.get<eng::Text>(nodes[0])->text, "");
  std::vector<glm::vec4> colours;
  for (const eng::Entity c : *world.get<eng::Children>(nodes[0])) colours.push_back(world.get<eng::TextColor>(c)->color);
  EXPECT_EQ(colours, (std::vector<glm::vec4>{{1, 0.36f, 0.36f, 1}, {1, 1, 1, 1}}));
  EXPECT_FLOAT_EQ(world.get<eng::TextFont>(nodes[0])->size, 12 * 2.25f);
  EXPECT_EQ(world.get<eng::ZIndex>(nodes[2])->value, 102);

  step(1.05);
  EXPECT_EQ(world.resource<Pool>().nodes, nodes);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_TRUE(world.is_alive(nodes[i])) << i;
    EXPECT_EQ(shown(nodes[i]), i < 3) << i;
  }
  world.resource_mut<script::ScriptRunnerState>().runner.reset();
  script_hud_draw(world);
  for (const eng::Entity e : nodes) EXPECT_FALSE(shown(e));
}

}  // namespace
}  // namespace campaign::scripthud
