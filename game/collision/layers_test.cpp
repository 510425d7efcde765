/*
 * Pins the layer bits and the masks built from them to their names. kLayers and kMasks are filled
 * by hand, so a layer or mask is checked here only once it has its row. The mask test works its
 * expected values out again with layers_named, which reads the layers back out of the mask's
 * identifier.
 */
#include "game/collision/layers.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace collision {
namespace {

struct LayerName {
  std::string_view name;
  Layer layer;
};
constexpr LayerName kLayers[] = {
    {"World", Layer::World},       {"PlayerClip", Layer::PlayerClip}, {"Hitbox", Layer::Hitbox},
    {"Mantle", Layer::Mantle},     {"ShotClip", Layer::ShotClip},     {"SightBlock", Layer::SightBlock},
};

TEST(collision, LayersAreDistinctSingleBitsAboveTheEngineDefault) {
  // Holds the bits of the layers already visited, so a clash shows at the second layer that uses a
  // bit.
  std::uint32_t seen = 0;
  for (const LayerName& l : kLayers) {
    SCOPED_TRACE(std::string(l.name));
    EXPECT_EQ(std::popcount(bits(l.layer)), 1);
    EXPECT_EQ(seen & bits(l.layer), 0u) << "two layers share a bit";
    seen |= bits(l.layer);
  }
  EXPECT_EQ(seen & 0x1u, 0u) << "bit 0x01 stays the engine's default membership";
}

// The union of the layers a mask's name lists after "kMask", read left to
// right (longest layer name first at each place); none when the name holds
// anything else.
std::optional<std::uint32_t> layers_named(std::string_view name) {
  if (!name.starts_with("kMask")) return std::nullopt;
  name.remove_prefix(5);
  std::uint32_t out = 0;
  // WorldShotClipHitbox takes World (0x02), then ShotClip (0x20), then Hitbox (0x08), giving 0x2A.
  while (!name.empty()) {
    const LayerName* best = nullptr;
    for (const LayerName& l : kLayers)
      if (name.starts_with(l.name) && (best == nullptr || l.name.size() > best->name.size())) best = &l;
    if (best == nullptr) return std::nullopt;
    out |= bits(best->layer);
    name.remove_prefix(best->name.size());
  }
  // Only a bare "kMask" gets here with 0, since every matched layer adds a bit.
  return out == 0 ? std::nullopt : std::optional<std::uint32_t>(out);
}

// Stringizing the identifier keeps the name and the value in a row from drifting apart.
#define TW_MASK(n) {#n, n}
struct MaskRow {
  std::string_view name;
  std::uint32_t value;
};
constexpr MaskRow kMasks[] = {
    TW_MASK(kMaskWorld),         TW_MASK(kMaskMantle),
    TW_MASK(kMaskWorldPlayerClip), TW_MASK(kMaskWorldShotClip),
    TW_MASK(kMaskWorldShotClipHitbox), TW_MASK(kMaskWorldShotClipSightBlock),
};
#undef TW_MASK

TEST(collision, EachMaskIsTheUnionOfTheLayersItsNameSays) {
  // Literal results test the parser itself before the loop relies on it.
  EXPECT_EQ(layers_named("kMaskWorldShotClip"), 0x22u);
  EXPECT_EQ(layers_named("kMaskWorldShotClipHitbox"), 0x2Au);
  EXPECT_EQ(layers_named("kMaskWorldFoo"), std::nullopt);
  EXPECT_EQ(layers_named("kMask"), std::nullopt);
  for (const MaskRow& m : kMasks) {
    SCOPED_TRACE(std::string(m.name));
    EXPECT_EQ(layers_named(m.name), m.value);
  }
}

}  // namespace
}  // namespace collision
