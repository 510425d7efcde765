#pragma once
// The live lighting's solve of one map: everything that does not depend on
// the light. The map's zones are read again, the bake scene, the sky, the
// texel atlas of every lightmap page, the light-grid points, the lamps and
// the map's own sun are gathered, and the ray fans of texels, grid points
// and GI points are traced once and reduced to GI points and link tables,
// so that any later light can be moved through the map without tracing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "game/bake/gi.hpp"
#include "game/bake/scene.hpp"
#include "game/bake/texels.hpp"
#include "game/layout/layout_text.hpp"

namespace eng {
class TaskPool;
}

namespace bake {

// A traced map: the solution with the scene, atlases and grid points it
// was traced from.
struct GiLiveScene {
  BakeScene scene;
  std::vector<TexelAtlas> pages;  // one per lightmap page, in page order
  std::vector<Vec3> grid_points;
  Vec3 ambient{0.0f};             // the sky's mean over the upper hemisphere
  GiSolution solution;
  std::vector<Vec3> point_sky;  // the sky each point sees through its links
  std::size_t traced_points = 0;
};

// Waits while "target/bake.pause" exists, looking every 0.5 s.
void gi_pause();

// Ray k of the 48 over the whole sphere from grid point `index` at `p`;
// back-face hits closer than 32 units add one to `flagged`.
RayHit grid_point_ray(const BakeScene& scene, Vec3 p, std::size_t index, std::uint32_t k, std::uint32_t& flagged);
// Ray k of the 32 cosine rays around GI point `index`'s normal, from `origin`.
RayHit gi_point_ray(const BakeScene& scene, const GiPoint& point, std::size_t index, Vec3 origin, std::uint32_t k);

// A static model's lower-case name marks a lamp that is switched on.
bool gi_lamp_name(std::string_view lower_name);
// The sun of the world's record: towards the sun, and its colour.
std::pair<Vec3, Vec3> gi_world_sun(const drelk::GfxWorldAsset& world);

// Traces the fans of live.pages and live.grid_points in live.scene and
// fills the links, points and point sky of live.solution (its sky must be
// set). `pause` runs before each heavy step.
void gi_trace_links(GiLiveScene& live, eng::TaskPool& pool, const std::function<void()>& pause = gi_pause);

// The whole solve of the named map on `pool`, with the layout it is played
// with (a campaign mission's when `campaign_running`, the host's on a guest
// that holds it in `synced`); errors: the install's, the zones', "{} has no
// GfxWorld", "no sky cube {}".
base::Result<GiLiveScene> gi_live_solve(std::string_view map, bool campaign_running,
                                        const layout::SyncedLayout* synced, eng::TaskPool& pool,
                                        const std::function<void()>& pause = gi_pause);

// A page of RGBA half-float texels (layer 0 rows, then layer 1 rows) brought
// to a target size (width, height of one layer): copied at its own size,
// else each layer resampled bilinearly.
struct HalfPage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint16_t> halves;
};
std::optional<HalfPage> gi_fit_page(const std::optional<HalfPage>& page, std::optional<std::pair<std::uint32_t, std::uint32_t>> target);

}  // namespace bake
