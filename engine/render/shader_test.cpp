/*
 * Tests the way from registered source to SPIR-V: sources are added to a registry, composed into
 * one text and, in several tests, compiled. The engine's own shaders are run through in full,
 * while small hand-written sources pin down the rules for includes, definitions, variant paths and
 * errors. Each registry test fills a registry of its own, so the order of the tests does not
 * matter.
 */
#include "engine/render/shader.hpp"

#include <gtest/gtest.h>

#include "engine/render/post/post_blocks.hpp"
#include "engine/render/post/post_shaders.hpp"

namespace eng::render {
namespace {

TEST(ShaderRegistry, EveryBuiltinStageComposesAndCompiles) {
  ShaderRegistry registry;
  register_builtin_shaders(registry);
  register_overlay_shaders(registry);
  register_post_shaders(registry);
  int stages = 0;
  for (const std::string& path : registry.paths()) {
    const std::string* source = registry.find(path);
    ASSERT_NE(source, nullptr);
    // Every embedded shader opens with a comment saying what it reproduces.
    const auto first = source->find_first_not_of("\n ");
    EXPECT_EQ(source->compare(first, 2, "//"), 0) << path;
    EXPECT_NE(source->find("reproduces"), std::string::npos) << path;
    auto stage = shader_stage_of(path);
    // Modules have no stage and are not compiled alone; their opening comment has been checked by
    // now.
    if (!stage) continue;
    ++stages;
    auto composed = registry.compose(path);
    // An assertion rather than an expectation, since the next line reads the composed text.
    ASSERT_TRUE(composed) << path << ": " << composed.error().to_string();
    auto spirv = compile_glsl(*composed, *stage, path);
    ASSERT_TRUE(spirv) << spirv.error().to_string();
    EXPECT_EQ((*spirv)[0], 0x07230203u) << path;  // SPIR-V magic
  }
  // Keeps the test from passing on a registry that lists few stages or none, where the loop would
  // check next to nothing.
  EXPECT_GE(stages, 6);
}

TEST(ShaderRegistry, ComposerPastesEachModuleOnceAndPlacesDefines) {
  ShaderRegistry r;
  ASSERT_TRUE(r.add("embedded://a.glsl", "// a\nfloat a() { return 1.0; }\n"));
  ASSERT_TRUE(r.add("embedded://b.glsl", "// b\n#include \"embedded://a.glsl\"\nfloat b() { return a(); }\n"));
  // Module a is reached twice, directly and through b, and the second include is indented, so both
  // cases are covered by one source.
  ASSERT_TRUE(r.add("embedded://main.frag",
                    "// main\n#version 460\n#include \"embedded://a.glsl\"\n  #include \"embedded://b.glsl\"\n"
                    "layout(location = 0) out vec4 o;\nvoid main() { o = vec4(b() * VALUE); }\n"));
  const std::string defines[] = {"VALUE 0.5"};
  auto text = r.compose("embedded://main.frag", defines);
  ASSERT_TRUE(text) << text.error().to_string();
  // Equal first and last positions mean a single copy. They would also be equal if the function
  // were absent, but then b's call to it would fail to compile below.
  EXPECT_EQ(text->find("float a()"), text->rfind("float a()"));
  // A missing definition would give npos and pass this line; the next one would then fail, so the
  // two belong together.
  EXPECT_LT(text->find("#version 460"), text->find("#define VALUE 0.5"));
  EXPECT_LT(text->find("#define VALUE 0.5"), text->find("float a()"));
  // The shader multiplies by VALUE, so it compiles only if the definition took effect.
  EXPECT_TRUE(compile_glsl(*text, ShaderStage::Fragment, "main.frag"));
}

// A variant path is its base's source with its definitions after the
// #version line, made again when the base is replaced; a path whose last part
// has no '@' (or an empty definition) is no variant.
TEST(ShaderRegistry, VariantPathsAddDefinitionsToTheirBase) {
  struct Split {
    const char* path;
    const char* base;  // null: no variant
    std::vector<std::string> defines;
  };
  // The refused paths are one without '@', one with '@' in a folder name, one with nothing after
  // '@' and one with an empty definition between two commas.
  const Split splits[] = {
      {"embedded://dir/s@A,B 2.frag", "embedded://dir/s.frag", {"A", "B 2"}},
      {"embedded://dir/s@A.glsl", "embedded://dir/s.glsl", {"A"}},
      {"embedded://dir/s.frag", nullptr, {}},
      {"embedded://d@ir/s.frag", nullptr, {}},
      {"embedded://dir/s@.frag", nullptr, {}},
      {"embedded://dir/s@A,,B.frag", nullptr, {}},
  };
  for (const Split& c : splits) {
    const auto v = split_variant_path(c.path);
    if (!c.base) {
      EXPECT_FALSE(v) << c.path;
      continue;
    }
    ASSERT_TRUE(v) << c.path;
    EXPECT_EQ(v->first, c.base);
    EXPECT_EQ(v->second, c.defines);
  }
  ShaderRegistry r;
  ASSERT_TRUE(r.add("embedded://s.frag", "// s\n#version 460\nvoid main() {}\n"));
  // The variant itself is not registered, just its base. The expected text also fixes the order:
  // the caller's Z comes before the path's X and Y.
  auto composed = r.compose("embedded://s@X,Y 3.frag", std::vector<std::string>{"Z"});
  ASSERT_TRUE(composed) << composed.error().to_string();
  EXPECT_EQ(*composed, "// s\n#version 460\n#define Z\n#define X\n#define Y 3\nvoid main() {}\n");
  // Adding under a path already in use succeeds and replaces the source.
  ASSERT_TRUE(r.add("embedded://s.frag", "#version 460\nvoid main() { }\n"));
  composed = r.compose("embedded://s@X.frag");
  ASSERT_TRUE(composed);
  EXPECT_EQ(*composed, "#version 460\n#define X\nvoid main() { }\n") << "made again from the new base";
  EXPECT_EQ(r.find("embedded://t@X.frag"), nullptr) << "a variant of nothing";
  // The extension stays at the end of a variant path, after the definitions, so the stage can
  // still be told from it.
  EXPECT_EQ(shader_stage_of("embedded://s@X.frag"), ShaderStage::Fragment);
}

// The tone-mapping stage compiled for each curve and switch compiles.
TEST(ShaderRegistry, TonemapVariantsCompile) {
  ShaderRegistry registry;
  register_builtin_shaders(registry);
  register_post_shaders(registry);
  // Steps of 5 give bits 0, 5, 10 and 15, which set the three switches to 0,0,0 then 1,0,1 then
  // 0,1,0 then 1,1,1. Each switch is thus seen on and off with every curve, in 6 * 4 = 24 variants
  // instead of 48.
  for (int curve = 0; curve <= 5; ++curve)
    for (int bits = 0; bits < 16; bits += 5) {
      const std::string path = tonemap_stage_path({float(curve), float(bits & 1), float((bits >> 1) & 1), float(bits >> 2 & 1)});
      auto composed = registry.compose(path);
      ASSERT_TRUE(composed) << path << ": " << composed.error().to_string();
      auto spirv = compile_glsl(*composed, ShaderStage::Fragment, path);
      EXPECT_TRUE(spirv) << path << ": " << spirv.error().to_string();
    }
}

TEST(ShaderRegistry, ComposerErrors) {
  ShaderRegistry r;
  EXPECT_FALSE(r.add("shaders/x.glsl", ""));
  // add accepts sources whose includes cannot be resolved, so x may name y before y exists; the
  // faults come out in compose.
  ASSERT_TRUE(r.add("embedded://x.glsl", "#include \"embedded://y.glsl\"\n"));
  ASSERT_TRUE(r.add("embedded://y.glsl", "#include \"embedded://x.glsl\"\n"));
  // The included path has no quotes, which makes compose fail even though x.glsl is registered.
  ASSERT_TRUE(r.add("embedded://bad.glsl", "#include embedded://x.glsl\n"));
  ASSERT_TRUE(r.add("embedded://gone.glsl", "#include \"embedded://nowhere.glsl\"\n"));
  auto cycle = r.compose("embedded://x.glsl");
  ASSERT_FALSE(cycle);
  EXPECT_NE(cycle.error().to_string().find("shader include cycle"), std::string::npos);
  EXPECT_FALSE(r.compose("embedded://bad.glsl"));
  auto missing = r.compose("embedded://gone.glsl");
  ASSERT_FALSE(missing);
  // The message must name the module that was not found, not just the source that asked for it.
  EXPECT_NE(missing.error().to_string().find("embedded://nowhere.glsl"), std::string::npos);
}

TEST(ShaderCompile, ErrorCarriesTheCompilerLog) {
  // The last argument is a label, not a file to open; the error message has to contain it.
  auto r = compile_glsl("#version 460\nvoid main() { undefined_thing(); }\n", ShaderStage::Fragment, "broken.frag");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("broken.frag"), std::string::npos);
}

}  // namespace
}  // namespace eng::render
