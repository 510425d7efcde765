/*
 * Places lamps that account for light the lightmaps show and the bake lacks. lamp_fit_round turns
 * a quarter of the texel grid into residual samples, joins points under light-fixture models with
 * points voted for by the samples, weighs each sample against six falloff shapes per candidate,
 * and solves for colours that are never negative. Samples and their weight lists share an index,
 * and a coefficient is numbered 6 x candidate + variant throughout. boost_switched_on_lamps is a
 * separate step that edits the fitted list in place.
 */
#include "game/bake/lamps.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/env.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "game/content/zone_routines.hpp"

namespace bake {
namespace {

constexpr const char* kTarget = "tarnwick::bake::lamps";

Vec3 v3(const drelk::Vec3f& v) { return {v[0], v[1], v[2]}; }

}  // namespace

// Matches anywhere in the name, which must already be lower case. The two vetoes are needed
// because "lightning" and "lighthouse" contain "light", and they win over another match:
// "lighthouse_lamp" is no fixture.
bool is_fixture_name(std::string_view n) {
  static constexpr std::string_view kWords[] = {"light", "lamp", "bulb", "fluo", "lantern", "sconce", "chandelier"};
  bool any = false;
  for (auto w : kWords) any = any || n.find(w) != std::string_view::npos;
  return any && n.find("lightning") == std::string_view::npos && n.find("lighthouse") == std::string_view::npos;
}

void for_each_static_model(
    std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world,
    const std::function<void(const drelk::StaticModelInstance&, const drelk::XModelAsset&, const std::string&)>& fn) {
  for (const auto& sm : world.static_models) {
    // Model indexes count in zone 0's assets, so zone 0 must exist once a static model has an
    // index; the resolved model may sit in another zone, hence the second bounds check.
    if (!sm.model.index || *sm.model.index >= zones[0].assets.size()) continue;
    const auto [z, a] = content::resolve_model_ref_bake(zones, 0, *sm.model.index);
    if (z >= zones.size() || a >= zones[z].assets.size()) continue;
    const auto* m = drelk::asset_if<drelk::XModelAsset>(&zones[z].assets[a].value);
    if (m) fn(sm, *m, base::to_ascii_lower(m->name));
  }
}

Vec3 static_model_point(const drelk::StaticModelInstance& sm, Vec3 local) {
  return v3(sm.origin) + sm.scale * (local.x * v3(sm.axis[0]) + local.y * v3(sm.axis[1]) + local.z * v3(sm.axis[2]));
}

std::vector<Vec3> fixture_points(std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world, bool switched_on) {
  std::vector<Vec3> out;
  for_each_static_model(zones, world, [&](const auto& sm, const drelk::XModelAsset& m, const std::string& name) {
    if (!is_fixture_name(name) || (switched_on && name.find("_on") == std::string::npos)) return;
    // Centre of the bounding box in x and y, at its bottom: mins (-8, -8, 0) and maxs (8, 8, 32)
    // give (0, 0, 0). The drop of 4 comes after placement, so it goes straight down in the world
    // even for a tilted model.
    const Vec3 local(0.5f * (m.mins[0] + m.maxs[0]), 0.5f * (m.mins[1] + m.maxs[1]), m.mins[2]);
    out.push_back(static_model_point(sm, local) + Vec3(0, 0, -4));
  });
  return out;
}

// Each sample sends votes back along the direction its light came from; where lines from several
// samples cross, the weights pile up into a likely lamp position.
std::vector<Vec3> vote_candidates(std::span<const ResidualSample> samples) {
  struct Vote {
    double weight = 0;
    glm::dvec3 sum{0.0};
  };
  // An ordered map: equal weights come out in cell order on every run.
  std::map<Cell, Vote> votes;
  for (const auto& s : samples) {
    const float l = luminance(s.residual);
    if (l < 0.03f || glm::dot(s.normal, s.direction) < 0.2f) continue;
    for (float t = 16.0f; t < 600.0f; t += 12.0f) {
      const Vec3 p = s.position + s.direction * t;
      // floor, not a plain cast: -5 / 24 must land in cell -1, not share cell 0 with +5.
      const Cell c = {std::int32_t(std::floor(p.x / 24.0f)), std::int32_t(std::floor(p.y / 24.0f)),
                      std::int32_t(std::floor(p.z / 24.0f))};
      Vote& v = votes[c];
      const double w = double(l) * t / 100.0;
      v.weight += w;
      v.sum += glm::dvec3(p) * w;
    }
  }
  std::vector<std::pair<double, Vec3>> maxima;
  for (const auto& [c, v] : votes) {
    bool greater = false;
    for (int dz = -1; dz <= 1 && !greater; ++dz)
      for (int dy = -1; dy <= 1 && !greater; ++dy)
        for (int dx = -1; dx <= 1 && !greater; ++dx) {
          auto it = votes.find({c[0] + dx, c[1] + dy, c[2] + dz});
          // Strictly greater, so two equal neighbours both stay, and the cell's comparison with
          // itself does no harm.
          greater = it != votes.end() && it->second.weight > v.weight;
        }
    if (!greater) maxima.emplace_back(v.weight, Vec3(v.sum / v.weight));
  }
  std::stable_sort(maxima.begin(), maxima.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Vec3> out;
  for (const auto& [w, p] : maxima) {
    // The list is sorted, so the first weight at or below 2% of the strongest ends it: with a top
    // of 50, a weight of 1 is out.
    if (out.size() >= 96 || !(w > 0.02 * maxima.front().first)) break;
    out.push_back(p);
  }
  return out;
}

std::vector<Vec3> merge_candidates(std::span<const Vec3> fixtures, std::span<const Vec3> votes) {
  std::vector<Vec3> out;
  // Points are compared with kept ones alone, so order decides: of 0, 60 and 120 on a line, 60
  // goes and 120 stays.
  auto add = [&](Vec3 p) {
    if (out.size() >= kMaxLampCandidates) return;
    for (const auto& q : out)
      if (glm::length(p - q) <= 64.0f) return;
    out.push_back(p);
  };
  for (auto p : fixtures) add(p);
  for (auto p : votes) add(p);
  return out;
}

std::vector<std::pair<std::size_t, float>> lamp_sample_contributions(const BakeScene& scene, const ResidualSample& s,
                                                                     std::span<const Vec3> candidates, float range) {
  std::vector<std::pair<std::size_t, float>> out;
  const Vec3 o = s.position + 0.1f * s.face_normal;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const Vec3 to = candidates[c] - o;
    const float d = glm::length(to);
    if (!(d >= 1.0f && d < range)) continue;
    const Vec3 f = to / d;
    const float cn = glm::dot(s.normal, f);
    if (!(cn > 0.0f) || !(glm::dot(s.face_normal, f) > 0.0f)) continue;
    // Stopping 2 units short keeps geometry right at the candidate from hiding it.
    if (!scene_visible(scene, make_ray(o, f, 0.0f, d - 2.0f))) continue;
    for (std::size_t i = 0; i < 6; ++i) {
      if (!(d < kLampVariants[i].radius)) continue;
      // At distance 100 the linear 250 variant gives 0.6 and the quadratic one 0.36; with a cosine
      // of 0.5 they weigh 0.3 and 0.18.
      float g = 1.0f - d / kLampVariants[i].radius;
      if (kLampVariants[i].quadratic) g *= g;
      out.emplace_back(6 * c + i, g * cn);
    }
  }
  return out;
}

LampFit fit_lamps(std::span<const ResidualSample> samples, std::span<const std::vector<std::pair<std::size_t, float>>> pairs,
                  std::span<const Vec3> candidates, float lamp_scale) {
  const std::size_t n = 6 * candidates.size();
  // The normal equations, kept sparse: most candidates see few samples.
  std::vector<std::map<std::size_t, double>> A(n);
  std::vector<glm::dvec3> b(n, glm::dvec3(0.0));
  for (std::size_t s = 0; s < samples.size(); ++s)
    for (const auto& [i, wi] : pairs[s]) {
      b[i] += double(wi) * glm::dvec3(samples[s].residual);
      for (const auto& [j, wj] : pairs[s]) A[i][j] += double(wi) * double(wj);
    }
  std::vector<glm::dvec3> x(n, glm::dvec3(0.0));
  // Gauss-Seidel with a clamp: each coefficient is solved in turn from the newest values of the
  // rest and held at zero or above, since a lamp cannot take light away. One sample of residual
  // 0.6 and weight 0.5 has b = 0.3 and a diagonal of 0.25, so x = 1.2.
  for (int sweep = 0; sweep < 300; ++sweep)
    for (std::size_t i = 0; i < n; ++i) {
      auto diag = A[i].find(i);
      if (diag == A[i].end() || !(diag->second > 0.0)) continue;
      glm::dvec3 acc = b[i];
      for (const auto& [j, a] : A[i])
        if (j != i) acc -= a * x[j];
      x[i] = glm::max(glm::dvec3(0.0), acc / diag->second);
    }
  double sse = 0, ss = 0;
  for (std::size_t s = 0; s < samples.size(); ++s) {
    glm::dvec3 fit(0.0);
    for (const auto& [i, w] : pairs[s]) fit += double(w) * x[i];
    const glm::dvec3 r = glm::dvec3(samples[s].residual);
    const glm::dvec3 e = r - fit;
    sse += glm::dot(e, e);
    ss += glm::dot(r, r);
  }
  LampFit out;
  // Measured on the raw solution, before the scaling, hue sharing and dim cut below. No samples
  // gives 100, and lit samples without candidates give 0.
  out.explained = (1.0 - sse / std::max(ss, 1e-12)) * 100.0;
  for (std::size_t k = 0; k < n; ++k) {
    glm::dvec3 total(0.0);
    const std::size_t c = k / 6;
    for (std::size_t v = 0; v < 6; ++v) total += x[6 * c + v];
    const Vec3 t(total);
    const float tl = luminance(t);
    // The variants of one candidate share the hue of their summed colour, drawn a quarter towards
    // white: a ratio of 1.4 becomes 1.3. Each keeps its own strength, so one candidate can yield
    // up to six lamps.
    const Vec3 chroma = tl > 1e-6f ? t / tl * 0.75f + Vec3(0.25f) : Vec3(1.0f);
    const float L = luminance(Vec3(x[k]) * lamp_scale);
    const Vec3 colour = L * chroma;
    if (luminance(colour) < 0.02f) continue;
    BakeLamp lamp;
    lamp.position = candidates[c];
    lamp.axis = Vec3(0, 0, 1);
    lamp.colour = colour;
    lamp.radius = kLampVariants[k % 6].radius;
    lamp.quadratic = kLampVariants[k % 6].quadratic;
    out.lamps.push_back(lamp);
  }
  return out;
}

std::vector<BakeLamp> lamp_fit_round(eng::TaskPool& pool, const BakeScene& scene, std::span<const drelk::Zone> zones,
                                     const drelk::GfxWorldAsset& world, std::span<const BakePage> pages,
                                     std::span<const std::optional<HarnakLightmap>> images,
                                     std::span<const std::vector<float>> shading, float sky_fit, float lamp_scale, int round) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<ResidualSample> samples;
  for (std::size_t p = 0; p < std::min(pages.size(), images.size()); ++p) {
    if (!images[p]) continue;
    const BakePage& page = pages[p];
    for (std::size_t j = 0; j < page.texels.size(); ++j) {
      const std::size_t x = j % page.width, y = j / page.width;
      if (!page.texels[j] || x % 2 != 0 || y % 2 != 0) continue;
      if (p < shading.size() && !shading[p].empty() && shading[p][j] < 0.9f) continue;
      const TexelSample& t = *page.texels[j];
      const LightmapSample s =
          harnak_lightmap_sample(*images[p], (float(x) + 0.5f) / float(page.width), (float(y) + 0.5f) / float(page.height));
      Vec3 dir = s.direction.x * t.tangent + s.direction.y * t.bitangent + s.direction.z * t.normal;
      const float len = glm::length(dir);
      // A zero, infinite or NaN direction falls back to the normal, so the sample still has a
      // usable direction to vote along.
      dir = len > 0.0f && std::isfinite(len) ? dir / len : t.normal;
      const Vec3 lamps = round == 1 ? page.terms.lamps[j] : page.terms.saved_lamps[j];
      const Vec3 light = lamps + page.terms.bounce_other[j] + page.terms.bounce_sky[j] * sky_fit;
      // Channels where the bake is already brighter clamp to 0: 0.5 measured against 0.7 baked
      // leaves no negative light to fit.
      samples.push_back({t.position, t.normal, t.face_normal, dir, glm::max(s.colour - light, Vec3(0.0f))});
    }
  }
  const auto fixtures = fixture_points(zones, world, false);
  const auto votes = vote_candidates(samples);
  const auto candidates = merge_candidates(fixtures, votes);
  eng::log::info_to(kTarget, "bake: lamp candidates: {} fixtures, {} from the lightmap's directions, {} after merging",
                    fixtures.size(), votes.size(), candidates.size());
  std::vector<std::vector<std::pair<std::size_t, float>>> pairs(samples.size());
  // Each task writes its own pre-sized slot, so no lock is needed and the order matches samples
  // whatever the pool's timing.
  pool.parallel_for(samples.size(), [&](std::size_t s) { pairs[s] = lamp_sample_contributions(scene, samples[s], candidates, 700.0f); });
  LampFit fit = fit_lamps(samples, pairs, candidates, lamp_scale);
  std::set<std::array<long, 3>> spots;
  for (const auto& l : fit.lamps) spots.insert({long(l.position.x), long(l.position.y), long(l.position.z)});
  eng::log::info_to(kTarget, "bake: {} lamps fitted at {} spots; they explain {:.0f}% of the light Harnak has beyond the bake's",
                    fit.lamps.size(), spots.size(), fit.explained);
  eng::log::info_to("tarnwick::bake", "bake: lamps fitted (round {}) in {:.1f}s", round,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  // A member of a local is not moved on return by itself; without std::move the vector would be
  // copied.
  return std::move(fit.lamps);
}

void boost_switched_on_lamps(std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world,
                             std::vector<BakeLamp>& lamps) {
  const auto on = fixture_points(zones, world, true);
  float boost = 1.6f;
  if (auto v = base::env_text("TARNWICK_BAKE_LAMP_BOOST"))
    if (auto f = base::parse_f32(*v)) boost = *f;
  std::size_t changed = 0;
  for (auto& l : lamps) {
    bool near = false;
    for (const auto& p : on) near = near || glm::length(l.position - p) < 48.0f;
    if (!near) continue;
    const float Y = luminance(l.colour);
    // With luminance 0.6 and boost 1.6, a channel of 1.0 becomes (0.5 + 0.3) x 1.6 = 1.28. The
    // colours change in place, so a second call would apply the boost again.
    l.colour = (0.5f * l.colour + Vec3(0.5f * Y)) * boost;
    ++changed;
  }
  eng::log::info_to("tarnwick::bake", "bake: {} lamps at {} switched-on fixtures x{}", changed, on.size(),
                    base::format_shortest(boost));
}

}  // namespace bake
