#include "engine/render/shader.hpp"

#include <gtest/gtest.h>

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
    if (!stage) continue;
    ++stages;
    auto composed = registry.compose(path);
    ASSERT_TRUE(composed) << path << ": " << composed.error().to_string();
    auto spirv = compile_glsl(*composed, *stage, path);
    ASSERT_TRUE(spirv) << spirv.error().to_string();
    EXPECT_EQ((*spirv)[0], 0x07230203u) << path;  // SPIR-V magic
  }
  EXPECT_GE(stages, 6);
}

TEST(ShaderRegistry, ComposerPastesEachModuleOnceAndPlacesDefines) {
  ShaderRegistry r;
  ASSERT_TRUE(r.add("embedded://a.glsl", "// a\nfloat a() { return 1.0; }\n"));
  ASSERT_TRUE(r.add("embedded://b.glsl", "// b\n#include \"embedded://a.glsl\"\nfloat b() { return a(); }\n"));
  ASSERT_TRUE(r.add("embedded://main.frag",
                    "// main\n#version 460\n#include \"embedded://a.glsl\"\n  #include \"embedded://b.glsl\"\n"
                    "layout(location = 0) out vec4 o;\nvoid main() { o = vec4(b() * VALUE); }\n"));
  const std::string defines[] = {"VALUE 0.5"};
  auto text = r.compose("embedded://main.frag", defines);
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(text->find("float a()"), text->rfind("float a()"));
  EXPECT_LT(text->find("#version 460"), text->find("#define VALUE 0.5"));
  EXPECT_LT(text->find("#define VALUE 0.5"), text->find("float a()"));
  EXPECT_TRUE(compile_glsl(*text, ShaderStage::Fragment, "main.frag"));
}

TEST(ShaderRegistry, ComposerErrors) {
  ShaderRegistry r;
  EXPECT_FALSE(r.add("shaders/x.glsl", ""));
  ASSERT_TRUE(r.add("embedded://x.glsl", "#include \"embedded://y.glsl\"\n"));
  ASSERT_TRUE(r.add("embedded://y.glsl", "#include \"embedded://x.glsl\"\n"));
  ASSERT_TRUE(r.add("embedded://bad.glsl", "#include embedded://x.glsl\n"));
  ASSERT_TRUE(r.add("embedded://gone.glsl", "#include \"embedded://nowhere.glsl\"\n"));
  auto cycle = r.compose("embedded://x.glsl");
  ASSERT_FALSE(cycle);
  EXPECT_NE(cycle.error().to_string().find("shader include cycle"), std::string::npos);
  EXPECT_FALSE(r.compose("embedded://bad.glsl"));
  auto missing = r.compose("embedded://gone.glsl");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().to_string().find("embedded://nowhere.glsl"), std::string::npos);
}

TEST(ShaderCompile, ErrorCarriesTheCompilerLog) {
  auto r = compile_glsl("#version 460\nvoid main() { undefined_thing(); }\n", ShaderStage::Fragment, "broken.frag");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("broken.frag"), std::string::npos);
}

}  // namespace
}  // namespace eng::render
