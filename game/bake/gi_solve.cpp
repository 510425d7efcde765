/*
 * Gathers a map's data, traces its ray fans and stores the result as link tables. gi_live_solve
 * loads the zones and sky, fills a GiLiveScene and passes it to gi_trace_links, which traces fans
 * in parallel, then turns hits into links on the calling thread. Surface hits create GI points,
 * whose own fans are traced in turn and may create more. The ray helpers here use the same seeds
 * and ray counts as the gathers in gi.cpp, so both sides must change together. gi_fit_page stands
 * apart and only resizes finished pages.
 */
#include "game/bake/gi_solve.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "game/bake/bake.hpp"
#include "game/bake/integrate.hpp"
#include "game/bake/lamps.hpp"
#include "game/bake/layout.hpp"
#include "game/bake/sampling.hpp"
#include "game/bake/sky.hpp"
#include "game/content/zone_routines.hpp"
#include "game/world/blend.hpp"

namespace bake {

namespace {

constexpr const char* kGiTarget = "tarnwick::bake::gi";
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

Vec3 v3(const drelk::Vec3f& v) { return Vec3(v[0], v[1], v[2]); }

RayHit hit_record(const BakeScene& scene, const SceneHit& h) {
  // A default RayHit has kind Sky, so a ray that meets nothing becomes a sky link.
  if (h.facing == Facing::None) return RayHit{};
  if (h.facing == Facing::Back) {
    RayHit r;
    r.kind = RayKind::Blocked;
    return r;
  }
  return surface_hit(scene, h);
}

std::vector<GiLamp> lamps_of(std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world) {
  std::vector<GiLamp> out;
  for_each_static_model(zones, world, [&](const auto& sm, const drelk::XModelAsset& m, const std::string& name) {
    if (!gi_lamp_name(name)) return;
    // The light sits under the middle of the model's footprint, 6 units below its lowest point in
    // model space, and so outside the model's own bounds; static_model_point then takes it to the
    // world.
    const Vec3 local(0.5f * (m.mins[0] + m.maxs[0]), 0.5f * (m.mins[1] + m.maxs[1]), m.mins[2] - 6.0f);
    GiLamp lamp;
    lamp.position = static_model_point(sm, local);
    const bool fluo = name.find("fluo") != std::string::npos;
    lamp.colour = fluo ? Vec3(0.85f, 0.95f, 1.0f) : Vec3(1.0f, 0.78f, 0.52f);
    lamp.warm = !fluo;
    out.push_back(lamp);
  });
  return out;
}

}  // namespace

void gi_pause() {
  // With the error_code overload a failed lookup returns false instead of throwing, so an error
  // ends the wait.
  std::error_code ec;
  while (std::filesystem::exists("target/bake.pause", ec)) std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

RayHit grid_point_ray(const BakeScene& scene, Vec3 p, std::size_t index, std::uint32_t k, std::uint32_t& flagged) {
  // Seed, index and count must match grid_link_gather, which rebuilds this direction from them
  // when it reads the link.
  const auto [r1, r2] = sample_seed(index, 0x51a7e3c9u);
  const Vec3 d = sphere_direction(k, 48, r1, r2);
  const SceneHit h = scene_closest_hit(scene, p, d, 100000.0f);
  if (h.facing == Facing::Back && h.t < 32.0f) ++flagged;
  return hit_record(scene, h);
}

RayHit gi_point_ray(const BakeScene& scene, const GiPoint& point, std::size_t index, Vec3 origin, std::uint32_t k) {
  // Same seed and count as point_sky_gather. The normal must be the finalised one, or the sky
  // would later be looked up in other directions than those traced.
  const auto [r1, r2] = sample_seed(index, 0x2f9a0c13u);
  const Vec3 d = cosine_direction(point.normal, k, 32, r1, r2);
  return hit_record(scene, scene_closest_hit(scene, origin, d, 100000.0f));
}

bool gi_lamp_name(std::string_view n) {
  if (n.find("_on") == std::string_view::npos) return false;
  static constexpr std::string_view kWords[] = {"light", "lamp", "bulb", "fluo", "lantern"};
  bool any = false;
  for (auto w : kWords) any = any || n.find(w) != std::string_view::npos;
  // Both excluded words contain "light" and would pass the word test: "lamp_wall_on" counts as a
  // lamp, "lighthouse_on" does not.
  return any && n.find("lightning") == std::string_view::npos && n.find("lighthouse") == std::string_view::npos;
}

std::pair<Vec3, Vec3> gi_world_sun(const drelk::GfxWorldAsset& world) {
  const auto& sp = world.sun;
  const float p = sp.angles[0] * 0.017453292f, y = sp.angles[1] * 0.017453292f;
  // The angles are in degrees, and a negative first angle raises the sun: -90 points straight up.
  const Vec3 direction = glm::normalize(Vec3(std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p)));
  const Vec3 c = v3(sp.sun_color);
  // A sun no stronger than the ambient part gives a black sun instead of a negative one.
  const float n = std::max(sp.sun_light - sp.ambient_scale, 0.0f);
  const float m = std::max({c.r, c.g, c.b, 0.001f});
  const float intensity = std::max({c.r * n, c.g * n, c.b * n}) * 12000.0f;
  // Dividing by the largest channel leaves only the hue, and intensity brings the strength back.
  // Colour (1, 0.5, 0) with n = 1 has intensity 12000 and gives about (1.27, 0.64, 0). The 0.001
  // in m avoids dividing by zero for a black sun.
  return {direction, c / m * intensity / 9424.778f};
}

void gi_trace_links(GiLiveScene& live, eng::TaskPool& pool, const std::function<void()>& pause) {
  GiSolution& s = live.solution;
  const BakeScene& scene = live.scene;
  const auto t0 = Clock::now();

  // Texel fans, page by page; grid fans.
  std::vector<std::vector<std::optional<std::array<RayHit, 64>>>> texel_fans(live.pages.size());
  for (std::size_t p = 0; p < live.pages.size(); ++p) {
    pause();
    const TexelAtlas& atlas = live.pages[p];
    texel_fans[p].resize(atlas.texels.size());
    // Each task writes only its own slot, so the fans need no lock.
    pool.parallel_for(atlas.texels.size(), [&](std::size_t t) { texel_fans[p][t] = texel_ray_gather(atlas, scene, t); });
  }
  pause();
  std::vector<std::optional<std::array<RayHit, 48>>> grid_fans(live.grid_points.size());
  pool.parallel_for(live.grid_points.size(), [&](std::size_t g) {
    std::array<RayHit, 48> rays{};
    std::uint32_t flagged = 0;
    for (std::uint32_t k = 0; k < 48; ++k) rays[k] = grid_point_ray(scene, live.grid_points[g], g, k, flagged);
    // Up to 11 flagged rays of 48 are accepted (44 <= 47); 12, a quarter, give 48 and leave the
    // grid point invalid.
    if (flagged * 4 <= 47) grid_fans[g] = rays;
  });

  // Gathering on this thread, in a fixed order, so numbering never depends on timing.
  GiPointKeys keys;
  s.points.clear();
  s.texel_links.clear();
  s.texel_link_start.assign(live.pages.size(), {});
  for (std::size_t p = 0; p < live.pages.size(); ++p) {
    s.texel_link_start[p].assign(live.pages[p].texels.size(), kLinkSky);
    for (std::size_t t = 0; t < texel_fans[p].size(); ++t) {
      if (!texel_fans[p][t]) continue;
      s.texel_link_start[p][t] = std::uint32_t(s.texel_links.size());
      for (const RayHit& h : *texel_fans[p][t]) s.texel_links.push_back(gather_hit(s.points, keys, h));
    }
  }
  s.grid_links.clear();
  s.grid_valid.assign(live.grid_points.size(), false);
  for (std::size_t g = 0; g < grid_fans.size(); ++g) {
    s.grid_valid[g] = grid_fans[g].has_value();
    // An invalid grid point still takes 48 entries, because readers find a fan at 48 * g.
    for (std::uint32_t k = 0; k < 48; ++k)
      s.grid_links.push_back(grid_fans[g] ? gather_hit(s.points, keys, (*grid_fans[g])[k]) : kLinkBlocked);
  }
  // Needed before the passes below, which start rays from the points' mean positions and normals.
  // From here on these points take links but no longer move.
  finalise_points(s.points, 0);
  eng::log::info_to(kGiTarget, "gi: texel rays in {:.1f}s, {} clusters", since(t0), s.points.size());

  // Up to three passes of the points' own rays; each may add points for the next.
  std::vector<std::uint32_t> pass_links;
  std::vector<std::uint32_t> link_start;
  std::size_t from = 0;
  // Each pass traces only the points the one before it added: with 1000 points at first and 200
  // added by pass 0, pass 1 traces 1000 to 1199. A pass that adds none ends the loop.
  for (int pass = 0; pass < 3 && from < s.points.size(); ++pass) {
    pause();
    // The tasks read this copy; s.points itself grows only in the gathering after them, where
    // appending can move its storage.
    const std::vector<GiPoint> copy = s.points;
    const std::size_t end = copy.size();
    std::vector<std::array<RayHit, 32>> fans(end - from);
    pool.parallel_for(end - from, [&](std::size_t j) {
      const std::size_t i = from + j;
      // Lifted off the surface so that the rays do not meet the point's own face;
      // point_direct_light uses the same offset.
      const Vec3 origin = copy[i].position + 1.1f * copy[i].normal;
      for (std::uint32_t k = 0; k < 32; ++k) fans[j][k] = gi_point_ray(scene, copy[i], i, origin, k);
    });
    const std::size_t count_before = s.points.size();
    link_start.resize(end, kLinkSky);
    for (std::size_t j = 0; j < fans.size(); ++j) {
      const std::size_t i = from + j;
      link_start[i] = std::uint32_t(pass_links.size());
      s.points[i].traced = true;
      for (const RayHit& h : fans[j]) pass_links.push_back(gather_hit(s.points, keys, h));
    }
    finalise_points(s.points, count_before);
    // The old count is the index of the first new point, which the next pass starts from.
    from = count_before;
  }
  s.point_links.clear();
  s.point_links.reserve(s.points.size() * 32);
  live.traced_points = 0;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    // Points added by the last pass have no fan of their own. They get 32 blocked links, so they
    // receive no sky or bounce, yet the table keeps its stride of 32.
    const bool traced = s.points[i].traced && i < link_start.size();
    live.traced_points += traced ? 1 : 0;
    for (std::uint32_t k = 0; k < 32; ++k) s.point_links.push_back(traced ? pass_links[link_start[i] + k] : kLinkBlocked);
  }
  s.point_radiance.assign(s.points.size(), Vec3(0.0f));
  // Runs last because it reads point_links and the finalised normals of the whole list.
  pool.parallel_for(s.points.size(), [&](std::size_t i) { s.point_radiance[i] = point_sky_gather(s, i); });
  live.point_sky = s.point_radiance;
}

base::Result<GiLiveScene> gi_live_solve(std::string_view map, bool campaign_running,
                                        const layout::SyncedLayout* synced, eng::TaskPool& pool,
                                        const std::function<void()>& pause) {
  const auto t0 = Clock::now();
  auto install = drelk::drelk_install_dir();
  if (!install) return std::unexpected(install.error());
  auto archive_paths = drelk::drelk_list_main_archives(*install);
  if (!archive_paths) return std::unexpected(archive_paths.error());
  auto archives = drelk::qzd_mount_archives(*archive_paths);
  if (!archives) return std::unexpected(archives.error());

  auto loaded = bake_load_map_zones(*install, map);
  if (!loaded) return std::unexpected(loaded.error());
  std::vector<drelk::Zone> zones = *std::move(loaded);
  // Points into zones[0], so zones must stay alive and unchanged until the last use of world.
  const drelk::GfxWorldAsset* world = world_of(zones[0]);
  pause();

  GiLiveScene live;
  live.scene = bake_scene_build(zones, archives->get(), layout_read_lights(map, campaign_running, synced));
  std::string sky_name;
  // The index and the asset type are both checked before the name is read; otherwise sky_name
  // stays empty.
  if (world->sky_image.index && *world->sky_image.index < zones[0].assets.size() &&
      drelk::asset_if<drelk::ImageAsset>(&zones[0].assets[*world->sky_image.index].value))
    sky_name = drelk::asset_name(zones[0].assets[*world->sky_image.index]);
  auto sky = sky_cube_load(**archives, sky_name);
  if (!sky) {
    while (!sky_name.empty() && sky_name.front() == ',') sky_name.erase(0, 1);
    // The leading commas are dropped for the message only; the load has already been tried with
    // the full name.
    return base::fail(fmt::format("no sky cube {}", sky_name));
  }
  live.solution.sky = sky->faces;
  live.ambient = sky->ground;
  eng::log::info_to(kGiTarget, "gi {}: loaded in {:.1f}s", map, since(t0));

  for (std::size_t i = 0; i < world->lightmaps.size(); ++i) {
    const auto* im = lightmap_image(zones[0], world->lightmaps[i]);
    // A lightmap without an image still gets an empty atlas, so that page numbers stay equal to
    // lightmap numbers.
    live.pages.push_back(im ? build_texel_atlas(*world, std::uint8_t(i % 256), im->width, im->height / 2) : TexelAtlas{});
  }
  for (const Cell& c : probe_grid_from_world(world->light_grid).cells) live.grid_points.push_back(grid_point_position(c));
  std::tie(live.solution.sun_direction, live.solution.sun_colour) = gi_world_sun(*world);
  live.solution.lamps = lamps_of(zones, *world);
  // The last read of world is above; the pointer dangles from here on.
  zones.clear();

  const auto t1 = Clock::now();
  std::size_t texels = 0;
  for (const auto& p : live.pages) texels += p.covered();
  eng::log::info_to(kGiTarget, "gi: {} atlases, {} texels", live.pages.size(), texels);
  gi_trace_links(live, pool, pause);
  const GiSolution& s = live.solution;
  eng::log::info_to(kGiTarget, "gi: traced in {:.1f}s: {} clusters ({} traced), {} MB of rays", since(t1), s.points.size(),
                    live.traced_points, double(s.point_links.size() + s.texel_links.size()) * 4.0 / 1000000.0);
  eng::log::info_to(kGiTarget, "gi: {} lamps bounce", s.lamps.size());
  return live;
}

std::optional<HalfPage> gi_fit_page(const std::optional<HalfPage>& page,
                                    std::optional<std::pair<std::uint32_t, std::uint32_t>> target) {
  if (!page || !target || target->first == 0 || target->second == 0) return std::nullopt;
  const auto [w, h] = *target;
  if (page->width == w && page->height == h && page->halves.size() == std::size_t(w) * h * 8) return page;
  HalfPage out{w, h, std::vector<std::uint16_t>(std::size_t(w) * h * 8, 0)};
  const std::uint32_t sw = page->width, sh = page->height;
  // A source with too few halves gives a zeroed page of the target size. The zero-size test also
  // keeps n_in - 1 below from wrapping.
  if (sw == 0 || sh == 0 || page->halves.size() < std::size_t(sw) * sh * 8) return out;
  // Bilinear: the source position of target texel t is (t + 0.5) / target x
  // source - 0.5, within the source; its upper neighbour stops at the last
  // row or column.
  struct Tap {
    std::uint32_t i0, i1;
    float f;
  };
  auto taps = [](std::uint32_t n_out, std::uint32_t n_in) {
    std::vector<Tap> t(n_out);
    for (std::uint32_t k = 0; k < n_out; ++k) {
      // Halving 4 to 2 puts target 0 at 0.5, an even mix of sources 0 and 1. Only two sources are
      // read per axis, so shrinking by more than two skips some.
      const float p = std::clamp((float(k) + 0.5f) / float(n_out) * float(n_in) - 0.5f, 0.0f, float(n_in - 1));
      const auto i0 = std::uint32_t(std::floor(p));
      t[k] = {i0, std::min(i0 + 1, n_in - 1), p - float(i0)};
    }
    return t;
  };
  const std::vector<Tap> cols = taps(w, sw), rows = taps(h, sh);
  for (std::uint32_t layer = 0; layer < 2; ++layer)
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const Tap& ty = rows[y];
        const Tap& tx = cols[x];
        auto at = [&](std::uint32_t sx, std::uint32_t sy, int c) {
          // Rows are offset by whole layers and the taps stay below sh, so the blend never mixes
          // the two layers. Halves are decoded first, as their bit patterns cannot be averaged.
          return drelk::half_to_float(page->halves[((std::size_t(layer) * sh + sy) * sw + sx) * 4 + std::size_t(c)]);
        };
        const std::size_t dst = ((std::size_t(layer) * h + y) * w + x) * 4;
        for (int c = 0; c < 4; ++c) {
          const float v = ty.f * (tx.f * at(tx.i1, ty.i1, c) + (1.0f - tx.f) * at(tx.i0, ty.i1, c)) +
                          (1.0f - ty.f) * (tx.f * at(tx.i1, ty.i0, c) + (1.0f - tx.f) * at(tx.i0, ty.i0, c));
          out.halves[dst + std::size_t(c)] = world::float_to_half(v);
        }
      }
  return out;
}

}  // namespace bake
