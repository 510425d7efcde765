#pragma once
// The bake's developer diagnostics: what the bake sees at chosen places
// (rays, sun patches, lamps, probes) and markers painted into the result,
// each switched by its TARNWICK_BAKE_* variable. Only the marker changes
// the result.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "game/bake/calibrate.hpp"
#include "game/bake/integrate.hpp"

namespace bake {

// Comma-separated numbers; reading stops at the first piece that does not parse.
std::vector<float> parse_point_list(std::string_view text);
// The list of a variable when it has one of the wanted lengths.
std::optional<std::vector<float>> env_point_list(const char* name, std::initializer_list<std::size_t> lengths);

// TARNWICK_BAKE_RAY: up to six upward hits from a point.
void diag_ray(const BakeScene& scene);
// TARNWICK_BAKE_SUNPATCH: sunlit texels the sky barely reaches.
void diag_sun_patches(std::span<const BakePage> pages);
// TARNWICK_BAKE_LAMPS_NEAR: the fitted lamps near a point.
void diag_lamps_near(std::span<const BakeLamp> lamps);

// The material name of a world surface ("?" without one).
std::string surface_material_name(const drelk::Zone& zone, const drelk::GfxWorldAsset& world, std::uint32_t surface);

// The reports of a page with Harnak's lightmap after its visibility floor:
// directional share and darkest materials.
void diag_page_reports(const drelk::Zone& zone, const drelk::GfxWorldAsset& world, const BakePage& page,
                       const HarnakLightmap& image, const std::vector<TexelGather>& gathered);
// TARNWICK_BAKE_PROBE (bake_probe_point): the thin-wall
// texels near the point that took the other side, and the texels inside
// walls near it that take Harnak's light (`daylight` as the restore's).
void diag_probe_flips(const BakePage& page, const ThinWalls& walls);
void diag_probe_dropped(const BakePage& page, const HarnakLightmap& image, float daylight);
// TARNWICK_BAKE_PROBE (bake_probe_point): the page's texels near the
// point, those facing -y, and the dropped texels near it; after the thin
// walls and the restored texels.
void diag_probe_report(const drelk::Zone& zone, const drelk::GfxWorldAsset& world, const BakePage& page,
                       const HarnakLightmap& image, const std::vector<TexelGather>& gathered);
// TARNWICK_BAKE_MARK: magenta markers with a known direction.
void diag_mark(const BakePage& page, std::vector<TexelGather>& gathered);

}  // namespace bake
