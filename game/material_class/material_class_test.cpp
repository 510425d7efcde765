/*
 * Checks that the GLSL library compiles when a fragment shader includes it and that the switch's
 * text is read strictly. Nothing is drawn, so the look of the result is not covered.
 */
#include "game/material_class/material_class.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/shader.hpp"

namespace material_class {
namespace {

// The library composed into a fragment stage that calls it compiles.
TEST(MaterialClass, TheLibraryCompilesInAFragmentStage) {
  eng::render::ShaderRegistry shaders;
  ASSERT_TRUE(shaders.add(std::string(kShaderPath), std::string(shader_source())));
  // The include resolves only if it names the path the library was added under. The version line
  // belongs to this stage, as GLSL wants it first.
  ASSERT_TRUE(shaders.add("embedded://test/mc.frag", std::string("#version 460\n#include \"") +
                                                         std::string(kShaderPath) + "\"\n" + R"(
layout(location = 0) in vec3 v_pos;
layout(location = 0) out vec4 o_color;
void main() {
  vec4 base = vec4(1.0);
  float rough = 0.5;
  vec3 n = vec3(0, 1, 0);
  material_class(v_pos, vec3(0), base, rough, n, vec4(5, 1, 1, 0.08), false, 0.0);
  o_color = vec4(base.rgb * rough, 1.0);
}
)"));
  auto composed = shaders.compose("embedded://test/mc.frag");
  ASSERT_TRUE(composed) << composed.error().to_string();
  auto spirv = eng::render::compile_glsl(*composed, eng::render::ShaderStage::Fragment, "mc.frag");
  ASSERT_TRUE(spirv) << spirv.error().to_string();
}

TEST(MaterialClass, OnlyTheSingleDigitZeroSwitchesItOff) {
  // A null pointer is what std::getenv gives for an unset variable.
  EXPECT_TRUE(material_class_enabled_value(nullptr));
  EXPECT_FALSE(material_class_enabled_value("0"));
  for (const char* v : {"00", "off", "", "1"}) EXPECT_TRUE(material_class_enabled_value(v)) << v;
}

}  // namespace
}  // namespace material_class
