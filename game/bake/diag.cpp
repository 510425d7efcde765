/*
 * Writes bake diagnostics to the log and, in diag_mark, paints over gathered light. Apart from
 * diag_page_reports, the diag functions return at once unless their environment variable or the
 * probe point is set. Comparisons with Harnak's lightmap go through centre_uv, so the two images
 * may differ in size, and they expect gathered to be indexed like page.texels. diag_mark changes
 * gathered itself, so a report made from it afterwards shows the marked values.
 */
#include "game/bake/diag.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <glm/vec4.hpp>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "game/bake/denoise.hpp"
#include "game/bake/sun_fit.hpp"

namespace bake {
namespace {

constexpr const char* kTarget = "tarnwick::bake";

std::string v0(Vec3 v) { return fmt::format("({:.0f}, {:.0f}, {:.0f})", v.x, v.y, v.z); }
std::string v2(Vec3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }
std::string v3(Vec3 v) { return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z); }

// Centre of texel j in 0 to 1 coordinates, z unused: on a 4 x 2 page, j = 5 is column 1, row 1,
// giving (0.375, 0.75).
Vec3 centre_uv(const BakePage& p, std::size_t j) {
  return {(float(j % p.width) + 0.5f) / float(p.width), (float(j / p.width) + 0.5f) / float(p.height), 0.0f};
}

std::optional<Vec3> env_point(const char* name) {
  auto l = env_point_list(name, {3});
  if (!l) return std::nullopt;
  return Vec3((*l)[0], (*l)[1], (*l)[2]);
}

}  // namespace

// Reads comma-separated numbers up to the first piece that fails to parse and keeps those before
// it: "1, 2, x, 4" gives 1 and 2.
std::vector<float> parse_point_list(std::string_view text) {
  std::vector<float> out;
  while (true) {
    const auto comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
    while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
    auto v = base::parse_f32(piece);
    if (!v) break;
    out.push_back(*v);
    // Must come before the prefix is removed: npos + 1 wraps to 0, which would read the last piece
    // again without end.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// The count must equal one of the lengths exactly, otherwise the variable is treated as unset:
// with {4, 7}, five numbers give nothing.
std::optional<std::vector<float>> env_point_list(const char* name, std::initializer_list<std::size_t> lengths) {
  auto text = base::env_text(name);
  if (!text) return std::nullopt;
  auto list = parse_point_list(*text);
  for (std::size_t n : lengths)
    if (list.size() == n) return list;
  return std::nullopt;
}

// Follows a ray straight up from the given point, restarting above each surface it meets, until
// open sky or six hits.
void diag_ray(const BakeScene& scene) {
  auto p = env_point("TARNWICK_BAKE_RAY");
  if (!p) return;
  Vec3 o = *p;
  for (int i = 0; i < 6; ++i) {
    const SceneHit h = scene_closest_hit(scene, o, Vec3(0, 0, 1), 100000.0f);
    if (h.facing == Facing::None) {
      eng::log::info_to(kTarget, "ray: open sky above {}", v0(o));
      return;
    }
    const SceneTri& t = scene.triangles[h.triangle];
    eng::log::info_to(kTarget, "ray: {} at {:.0f} up ({}, lightmap {})", scene.materials[t.material].name, h.t,
                      h.facing == Facing::Front ? "front" : "back", t.lightmap);
    const auto& c = scene.corners[h.triangle];
    // Rebuilds the hit point from its barycentric weights, then lifts it by 0.5 so the next ray
    // does not meet the same surface again.
    o = c[0] * (1.0f - h.b1 - h.b2) + c[1] * h.b1 + c[2] * h.b2 + Vec3(0, 0, 0.5f);
  }
}

// Looks for upward-facing texels with sun above 0.1 but bounce and sky light below 0.12, and
// reports one spot per cluster, listing 40 at most but counting them all.
void diag_sun_patches(std::span<const BakePage> pages) {
  if (!base::env_present("TARNWICK_BAKE_SUNPATCH")) return;
  std::vector<std::pair<float, Vec3>> spots;
  for (const auto& page : pages)
    for (std::size_t j = 0; j < page.texels.size(); ++j) {
      if (!page.texels[j] || !(page.texels[j]->face_normal.z > 0.9f)) continue;
      const float s = luminance(page.terms.sun[j]);
      if (!(s > 0.1f)) continue;
      const float k = luminance(page.terms.bounce_sky[j]);
      if (!(std::max(s, 1.0f) * 0.02f * 8.0f > k && k < 0.12f)) continue;
      const Vec3 p = page.texels[j]->position;
      bool near = false;
      // A texel within 150 units of a kept spot is folded into it, whichever page it lies on, so
      // the first one found stands for the cluster even if a later one is brighter.
      for (const auto& [ls, q] : spots) near = near || glm::length(p - q) <= 150.0f;
      if (!near) spots.emplace_back(s, p);
    }
  for (std::size_t i = 0; i < std::min<std::size_t>(spots.size(), 40); ++i)
    eng::log::info_to(kTarget, "sun patch indoors: {} (sun {:.2f})", v0(spots[i].second), spots[i].first);
  eng::log::info_to(kTarget, "sun patch indoors: {} spots", spots.size());
}

void diag_lamps_near(std::span<const BakeLamp> lamps) {
  auto p = env_point("TARNWICK_BAKE_LAMPS_NEAR");
  if (!p) return;
  for (const auto& l : lamps)
    if (glm::length(l.position - *p) < 500.0f)
      eng::log::info_to(kTarget, "lamp near: {} colour {} radius {} quadratic {}", v0(l.position), v3(l.colour),
                        base::format_shortest(l.radius), l.quadratic);
}

// Falls back to "?" for a surface out of range, an unresolved material link or an asset of another
// type, so such texels are grouped under one name in the reports.
std::string surface_material_name(const drelk::Zone& zone, const drelk::GfxWorldAsset& world, std::uint32_t surface) {
  if (surface >= world.surfaces.size()) return "?";
  const auto& link = world.surfaces[surface].material;
  if (!link.index || *link.index >= zone.assets.size()) return "?";
  const auto* m = drelk::asset_if<drelk::MaterialAsset>(&zone.assets[*link.index].value);
  return m ? m->name : "?";
}

void diag_page_reports(const drelk::Zone& zone, const drelk::GfxWorldAsset& world, const BakePage& page,
                       const HarnakLightmap& image, const std::vector<TexelGather>& gathered) {
  // Directional share.
  double bake_share = 0, base_share = 0;
  std::size_t covered = 0;
  std::map<std::string, NameSums> materials;
  for (std::size_t j = 0; j < page.texels.size(); ++j) {
    if (!page.texels[j]) continue;
    ++covered;
    const DirectionalTexel d = texel_to_directional(gathered[j]);
    // Multiplying by direction.z turns the directional colour back into light arriving on the
    // surface, comparable with ambient: ambient 1 and directional 2 at z = 0.5 give a share of
    // 0.5.
    const float dd = luminance(d.directional) * d.direction.z, t = luminance(d.ambient) + dd;
    // Nearly black texels add no share but still count in covered, so they lower the average.
    if (t > 1e-4f) bake_share += dd / t;
    const Vec3 c = centre_uv(page, j);
    const std::uint32_t x = std::min(std::uint32_t(c.x * float(image.width)), image.width - 1);
    const std::uint32_t y = std::min(std::uint32_t(c.y * float(image.height)), image.height - 1);
    // Reads one pixel, stored as blue, green, red, alpha. The second layer lies below the first,
    // so rows run to twice image.height.
    auto px = [&](std::uint32_t row) {
      const std::uint8_t* p = image.bytes.data() + (std::size_t(row) * image.width + x) * 4;
      return glm::vec4(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f);
    };
    const glm::vec4 a = px(y), b = px(y + image.height);
    // The two alphas hold the direction's x and y relative to z = 1, each from about -2.1 to 2;
    // dividing by the length of (dx, dy, 1) applies the same cosine as in dd.
    const float dx = a.w * 4.08f - 2.08f, dy = b.w * 4.064516f - 2.064516f;
    const float bd = luminance(Vec3(b)) / std::sqrt(dx * dx + dy * dy + 1.0f), bt = luminance(Vec3(a)) + bd;
    if (bt > 1e-4f) base_share += bd / bt;
    const Vec3 uv = centre_uv(page, j);
    NameSums& s = materials[surface_material_name(zone, world, page.texels[j]->surface)];
    s.a += luminance(gathered[j].light);
    s.b += luminance(harnak_lightmap_sample(image, uv.x, uv.y).colour);
    ++s.count;
  }
  // A page without texels divides by 1 and reports 0 rather than NaN.
  const double n = double(std::max<std::size_t>(covered, 1));
  eng::log::info_to(kTarget, "bake: directional share of the light: bake {:.2f}, Harnak {:.2f}", bake_share / n, base_share / n);
  // Only materials with enough texels and enough of Harnak's light: a few
  // dark texels make no ratio worth reporting (and Harnak's black a division by nothing).
  std::vector<NameRatio> ratios = name_ratio_filter(materials);
  std::stable_sort(ratios.begin(), ratios.end(), [](const auto& a, const auto& b) { return a.ratio < b.ratio; });
  std::string list;
  for (std::size_t i = 0; i < std::min<std::size_t>(ratios.size(), 6); ++i)
    list += fmt::format("{}{} {:.2f} ({})", i ? ", " : "", ratios[i].name, ratios[i].ratio, ratios[i].count);
  eng::log::info_to(kTarget, "bake: darkest materials against Harnak (bake/Harnak, texels): {}", list);
}

void diag_probe_flips(const BakePage& page, const ThinWalls& walls) {
  const auto probe = bake_probe_point();
  if (!probe) return;
  for (const auto& f : walls.flips) {
    if (f.texel >= page.texels.size() || !page.texels[f.texel]) continue;
    const Vec3 p = page.texels[f.texel]->position;
    if (glm::length(p - *probe) <= 40.0f)
      eng::log::info_to(kTarget, "probe flip {}: this side {} -> other side {} (harnak {:.3f})", v0(p), v3(f.this_side),
                        v3(f.other_side), f.harnak);
  }
}

void diag_probe_dropped(const BakePage& page, const HarnakLightmap& image, float daylight) {
  const auto probe = bake_probe_point();
  if (!probe) return;
  // Dropped texels carry their own sample, so the position comes from there and not from
  // page.texels; the index serves to find the matching place in Harnak's lightmap.
  for (const auto& [j, t] : page.dropped) {
    if (glm::length(t.position - *probe) > 40.0f) continue;
    const Vec3 uv = centre_uv(page, j);
    eng::log::info_to(kTarget, "probe dropped {}: takes Harnak's {}", v0(t.position),
                      v3(harnak_lightmap_sample(image, uv.x, uv.y).colour * daylight));
  }
}

// Logs single texels within 40 units of the probe, then averages over those within 60 that face
// -y, then the number of dropped texels within 80.
void diag_probe_report(const drelk::Zone& zone, const drelk::GfxWorldAsset& world, const BakePage& page,
                       const HarnakLightmap& image, const std::vector<TexelGather>& gathered) {
  const auto probe = bake_probe_point();
  if (!probe) return;
  int lines = 0;
  // Tries every third index and ends after 41 lines, which bounds the output on a dense page.
  for (std::size_t j = 0; j < page.texels.size() && lines < 41; j += 3) {
    if (!page.texels[j] || glm::length(page.texels[j]->position - *probe) > 40.0f) continue;
    const TexelSample& t = *page.texels[j];
    const Vec3 uv = centre_uv(page, j);
    const LightmapSample s = harnak_lightmap_sample(image, uv.x, uv.y);
    const DirectionalTexel d = texel_to_directional(gathered[j]);
    eng::log::info_to(kTarget, "probe {} {} n {} nf {} uv ({:.4f}, {:.4f}) ({}x{}): harnak {:.3f} {} | bake e {:.3f} {} A {:.3f} B {:.3f} L {}",
                      surface_material_name(zone, world, t.surface), v0(t.position), v2(t.normal), v2(t.face_normal), uv.x,
                      uv.y, page.width, page.height, luminance(s.colour), v3(s.colour), luminance(gathered[j].light),
                      v3(gathered[j].light), luminance(d.ambient), luminance(d.directional), v2(d.direction));
    ++lines;
  }
  std::size_t away = 0;
  double sh = 0, sb = 0, sa = 0, sd = 0, sz = 0;
  // The averages take in every index, not every third, and need a face normal within 60 degrees of
  // -y.
  for (std::size_t j = 0; j < page.texels.size(); ++j) {
    if (!page.texels[j] || glm::length(page.texels[j]->position - *probe) > 60.0f || page.texels[j]->face_normal.y > -0.5f)
      continue;
    const Vec3 uv = centre_uv(page, j);
    const DirectionalTexel d = texel_to_directional(gathered[j]);
    sh += luminance(harnak_lightmap_sample(image, uv.x, uv.y).colour);
    sb += luminance(gathered[j].light);
    sa += luminance(d.ambient);
    sd += luminance(d.directional);
    sz += d.direction.z;
    ++away;
  }
  if (away > 0) {
    const double k = 1.0 / double(away);
    eng::log::info_to(kTarget, "probe: {} texels facing -y: harnak {:.3f} bake {:.3f} A {:.3f} B {:.3f} Lz {:.2f}", away, sh * k,
                      sb * k, sa * k, sd * k, sz * k);
  }
  std::size_t dropped = 0;
  for (const auto& [j, t] : page.dropped) dropped += glm::length(t.position - *probe) < 80.0f ? 1 : 0;
  eng::log::info_to(kTarget, "probe: {} dropped texels near", dropped);
}

// Takes a centre and a radius, plus a normal when seven numbers are given, and replaces the
// gathered light inside that sphere with magenta.
void diag_mark(const BakePage& page, std::vector<TexelGather>& gathered) {
  auto l = env_point_list("TARNWICK_BAKE_MARK", {4, 7});
  if (!l) return;
  const Vec3 c((*l)[0], (*l)[1], (*l)[2]);
  const float r = (*l)[3];
  const bool facing = l->size() == 7;
  const Vec3 n = facing ? Vec3((*l)[4], (*l)[5], (*l)[6]) : Vec3(0.0f);
  // Both vectors have length 4, equal to the red and blue light set below, so texel_to_directional
  // finds the light wholly directional with practically no ambient left.
  const Vec3 dir = base::env_present("TARNWICK_BAKE_MARK_DIR") ? Vec3(-3.118753f, 0.71971226f, 2.3990409f) : Vec3(0, 0, 4);
  for (std::size_t j = 0; j < page.texels.size(); ++j) {
    if (!page.texels[j] || !(glm::length(page.texels[j]->position - c) < r)) continue;
    // With a unit normal this admits faces within 60 degrees of it, which leaves the far side of a
    // thin wall unmarked.
    if (facing && !(glm::dot(page.texels[j]->face_normal, n) > 0.5f)) continue;
    gathered[j].light = Vec3(4, 0, 4);
    gathered[j].vectors = {dir, Vec3(0.0f), dir};
  }
}

}  // namespace bake
