#pragma once
// Branch conditions read from uniform blocks, hidden from a driver that would
// fold them.
//
// A software rasteriser's driver may compile, at draw time, a variant of a
// stage with the uniform-block values that its branch conditions and loop
// bounds read folded in as constants, and compile it again at every draw after
// a pipeline or descriptor-set bind, keeping every variant: the process then
// grows by a shader's code at nearly every bind. Passing each such value
// through an operation the driver cannot see through (the same value, as
// uniform-block values are the same for the whole draw) leaves it nothing to
// fold, so each pipeline's stages are compiled once.
#include <cstdint>
#include <span>
#include <vector>

namespace eng::render {

struct UniformBranchReport {
  std::uint32_t hidden = 0;  // values now passed through the operation
};

// `words` (a SPIR-V module of one vertex, fragment or compute entry point)
// with every value loaded from a uniform block that a branch or loop
// condition or a switch selector depends on replaced by a select between it
// and zero on a test of a stage input that never holds while the stage runs
// (a negative vertex index, a negative fragment 1/w, no workgroups). The
// module is returned unchanged when nothing needs it or it cannot be read.
std::vector<std::uint32_t> hide_uniform_branch_values(std::span<const std::uint32_t> words,
                                                      UniformBranchReport* report = nullptr);

}  // namespace eng::render
