#pragma once
// From gathered light to lightmap texels: the edge-aware a-trous filter
// over a page's gathered sums, the fit of one directional light plus ambient
// light per texel, and the page packing that fills texels outside every
// chart from their neighbours and converts to half floats.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "game/bake/integrate.hpp"

namespace eng {
class TaskPool;
}

namespace bake {

// One filter pass with taps `step` texels apart, in place.
void denoise_pass(eng::TaskPool& pool, const std::vector<std::optional<TexelSample>>& texels, std::size_t width,
                  std::size_t height, std::uint32_t step, std::vector<TexelGather>& values);
// One texel of a pass: false (nothing written) for an absent texel or no weight.
bool denoise_texel(const std::vector<std::optional<TexelSample>>& texels, const std::vector<TexelGather>& input,
                   std::size_t width, std::size_t height, std::uint32_t step, std::size_t i, TexelGather& out);

struct DirectionalTexel {
  Vec3 ambient{0.0f}, directional{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
};
DirectionalTexel texel_to_directional(const TexelGather& g);

// W x H texels, layer 0 (ambient RGB, direction x) then layer 1
// (directional RGB, direction y), four half floats per texel.
struct PackedPage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint16_t> halves;
};
PackedPage page_dilate_pack(const std::vector<std::optional<TexelSample>>& texels, std::uint32_t width,
                            std::uint32_t height, const std::vector<TexelGather>& gathered);

}  // namespace bake
