/*
 * Compiles GLSL to SPIR-V, passes the words through hide_uniform_branch_values and checks what
 * comes back. The number of values reported must match the number of selects added, and a changed
 * module must still pass the SPIR-V validator for Vulkan 1.3. The first test builds its sources
 * from a table of small bodies joined to shared declarations; the second sends the registered
 * built-in stages down the same path. The last one feeds in word lists that are not usable modules
 * and expects them back as they were.
 */
#include "engine/render/uniform_branches.hpp"

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>

#include <string>

#include "engine/render/post/post_shaders.hpp"
#include "engine/render/shader.hpp"

namespace eng::render {
namespace {

constexpr std::uint32_t kSelect = 169;  // OpSelect

// An empty string means valid, so comparing the result with "" makes a failed expectation print
// the validator's own messages.
std::string validate(const std::vector<std::uint32_t>& words) {
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
  std::string log;
  tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* m) {
    log += m;
    log += '\n';
  });
  // A rejection that came without a message still has to differ from "", or it would read as
  // success.
  return tools.Validate(words) ? "" : log.empty() ? "invalid" : log;
}

int selects(const std::vector<std::uint32_t>& words) {
  int n = 0;
  // Instructions start after the five-word header. The first word of each holds its length in the
  // high 16 bits and its opcode in the low 16: 0x000600A9 is a select (0xA9 = 169) of six words,
  // so n grows by one and p by six. A length of zero ends the walk, as p would otherwise stay
  // where it is for ever.
  for (std::size_t p = 5; p < words.size() && (words[p] >> 16); p += words[p] >> 16) n += (words[p] & 0xffffu) == kSelect;
  return n;
}

// Goes first in each source because it carries the #version line. It takes descriptor sets 0 and
// 1, which is why the compute bodies put their buffer in set 2.
constexpr const char* kBlocks = R"glsl(#version 460
struct Light { vec4 color; uvec4 flags; };
layout(set = 0, binding = 0, std140) uniform View { vec4 fog; uvec4 counts; vec4 dirs[8]; mat4 m; } view;
layout(set = 1, binding = 0, std140) uniform Lights { Light lights[4]; } lights;
layout(push_constant) uniform Push { vec4 k; } push;
)glsl";

// Joined on for fragment bodies alone; a compute stage cannot declare inputs and outputs by
// location.
constexpr const char* kFragmentIo = R"glsl(
layout(location = 0) in vec3 p;
layout(location = 0) out vec4 o;
)glsl";

struct Case {
  const char* name;
  ShaderStage stage;
  const char* body;
  // Block values used outside conditions do not count: the first case also reads view.fog.y, but
  // only to work out a colour, so it expects 1.
  int hidden;  // values expected to pass through the broadcast
};

// Each body reads p (fragment) and writes o or the buffer; the values its
// conditions take from uniform blocks are the expected count.
const Case kCases[] = {
    {"if on a block value", ShaderStage::Fragment,
     "void main() { o = vec4(p, 1.0); if (view.fog.x > 0.5) o.rgb = exp(-p * view.fog.y); }", 1},
    {"loop bound", ShaderStage::Fragment,
     "void main() { vec3 c = p; for (uint i = 0u; i < view.counts.x; ++i) c += view.dirs[i].xyz; o = vec4(c, 1.0); }",
     1},
    {"two values in one condition", ShaderStage::Fragment,
     "void main() { o = vec4(p, 1.0); if (view.fog.x > 0.5 && view.counts.y != 0u) o.rgb *= view.fog.z; }", 2},
    {"a struct copied from the block", ShaderStage::Fragment,
     "void main() { Light l = lights.lights[1]; o = vec4(p, 1.0); if (l.flags.z != 0u) o.rgb *= l.color.rgb; }", 1},
    {"a matrix element", ShaderStage::Fragment,
     "void main() { o = vec4(p, 1.0); if (view.m[1].y > 0.0) o.rgb += vec3(1.0); }", 1},
    {"a switch", ShaderStage::Fragment,
     "void main() { switch (view.counts.w) { case 0u: o = vec4(p, 1.0); break; case 1u: o = vec4(p.zyx, 1.0); break; "
     "default: o = vec4(exp(p), 1.0); } }",
     1},
    {"a condition on the fragment's own inputs", ShaderStage::Fragment,
     "void main() { o = vec4(p, 1.0); if (p.x > 0.5) o.rgb = exp(-p * view.fog.y); }", 0},
    {"push constants", ShaderStage::Fragment,
     "void main() { o = vec4(p, 1.0); if (push.k.x > 0.5) o.rgb = exp(-p * push.k.y); }", 0},
    {"compute", ShaderStage::Compute,
     "layout(local_size_x = 8) in; layout(set = 2, binding = 0, std430) buffer Out { float v[]; } out_;\n"
     "void main() { uint i = gl_GlobalInvocationID.x; if (i >= view.counts.x) return; out_.v[i] = view.fog.x; }",
     1},
    {"a vertex stage", ShaderStage::Vertex,
     "void main() { gl_Position = vec4(0.0); if (view.fog.x > 0.5) gl_Position = view.m * vec4(1.0); }", 1},
    {"a fragment stage reading its coordinate", ShaderStage::Fragment,
     "void main() { o = gl_FragCoord; if (view.counts.x > 2u) o.rgb = p; }", 1},
    {"a compute stage reading its workgroup count", ShaderStage::Compute,
     "layout(local_size_x = 8) in; layout(set = 2, binding = 0, std430) buffer Out { float v[]; } out_;\n"
     "void main() { if (view.counts.z == 3u) out_.v[0] = float(gl_NumWorkGroups.x); }",
     1},
    {"a vertex stage reading its index", ShaderStage::Vertex,
     "void main() { gl_Position = vec4(float(gl_VertexIndex)); if (view.counts.x > 2u) gl_Position = vec4(0.0); }", 1},
};

TEST(UniformBranches, BlockValuesThatConditionsReadAreHiddenAndTheModuleStaysValid) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string source =
        std::string(kBlocks) + (c.stage == ShaderStage::Fragment ? kFragmentIo : "") + c.body + "\n";
    auto words = compile_glsl(source, c.stage, c.name);
    // Ends the whole test, not just this case, since words cannot be read without a module.
    ASSERT_TRUE(words) << words.error().to_string();
    UniformBranchReport report;
    const std::vector<std::uint32_t> out = hide_uniform_branch_values(*words, &report);
    EXPECT_EQ(static_cast<int>(report.hidden), c.hidden);
    // Taken as a difference because the compiled module may hold selects of its own: 2 before and
    // 4 after means 2 were added.
    EXPECT_EQ(selects(out) - selects(*words), c.hidden);
    if (c.hidden == 0) {
      // With nothing to hide, the module must match word for word, header included.
      EXPECT_EQ(out, *words);
    } else {
      EXPECT_EQ(validate(out), "");
    }
  }
}

// The renderer's own stages: valid after the change, and those whose
// branches read the view, light or pass blocks have them hidden.
TEST(UniformBranches, EveryBuiltinStageStaysValid) {
  ShaderRegistry registry;
  register_builtin_shaders(registry);
  register_overlay_shaders(registry);
  register_post_shaders(registry);
  int changed = 0;
  for (const std::string& path : registry.paths()) {
    const auto stage = shader_stage_of(path);
    if (!stage) continue;
    SCOPED_TRACE(path);
    auto composed = registry.compose(path);
    ASSERT_TRUE(composed) << composed.error().to_string();
    auto words = compile_glsl(*composed, *stage, path);
    ASSERT_TRUE(words) << words.error().to_string();
    UniformBranchReport report;
    const std::vector<std::uint32_t> out = hide_uniform_branch_values(*words, &report);
    // Stages with nothing hidden are neither validated nor counted below.
    if (!report.hidden) continue;
    ++changed;
    EXPECT_EQ(validate(out), "");
  }
  // The standard material and most post passes branch on their blocks.
  EXPECT_GE(changed, 5);
}

TEST(UniformBranches, ModulesItCannotReadComeBackUnchanged) {
  // No words at all, a header with the SPIR-V magic number followed by an instruction of length
  // zero, and a first word that is not the magic number.
  const std::vector<std::vector<std::uint32_t>> cases = {
      {}, {0x07230203u, 0x00010600u, 0, 10, 0, 0x00000000u}, {0x12345678u, 1, 2, 3, 4}};
  for (const auto& words : cases) EXPECT_EQ(hide_uniform_branch_values(words), words);
}

}  // namespace
}  // namespace eng::render
