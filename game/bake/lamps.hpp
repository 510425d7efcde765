#pragma once
// Lamp fitting: point lamps placed where Harnak's lightmaps show light that
// the bake's sky, bounce and lamps do not explain, their colours solved by a
// non-negative least-squares fit over the residual light of sampled texels.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/zone/zone.hpp"
#include "game/bake/calibrate.hpp"
#include "game/bake/integrate.hpp"

namespace eng {
class TaskPool;
}

namespace bake {

struct ResidualSample {
  Vec3 position{0.0f}, normal{0.0f}, face_normal{0.0f}, direction{0.0f};
  Vec3 residual{0.0f};
};

struct LampVariant {
  float radius;
  bool quadratic;
};
inline constexpr LampVariant kLampVariants[6] = {{120, false}, {250, false}, {450, false},
                                                 {250, true},  {450, true},  {700, true}};

// Calls `fn(placement, model, lower-case model name)` for every static model
// of the world whose model resolves in the zones.
void for_each_static_model(
    std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world,
    const std::function<void(const drelk::StaticModelInstance&, const drelk::XModelAsset&, const std::string&)>& fn);

// A point in a static model's own space, placed in the world by its origin,
// axes and scale.
Vec3 static_model_point(const drelk::StaticModelInstance& sm, Vec3 local);

// Whether a model's name marks a light fixture (and a switched-on one).
bool is_fixture_name(std::string_view lower_name);

// Fixture points of the world's static models (4 inches below each fixture);
// `switched_on` keeps only names that also hold "_on".
std::vector<Vec3> fixture_points(std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world, bool switched_on);

// Candidate points from the residuals' light directions: local maxima of a
// 24-inch vote grid, strongest first, at most 96.
std::vector<Vec3> vote_candidates(std::span<const ResidualSample> samples);
// Fixtures first, then votes, each dropped when a kept point lies within 64
// inches; at most kMaxLampCandidates, so the fit's equations stay bounded.
inline constexpr std::size_t kMaxLampCandidates = 256;
std::vector<Vec3> merge_candidates(std::span<const Vec3> fixtures, std::span<const Vec3> votes);

// (coefficient index, weight) pairs of one sample over the candidates.
std::vector<std::pair<std::size_t, float>> lamp_sample_contributions(const BakeScene& scene, const ResidualSample& s,
                                                                     std::span<const Vec3> candidates, float range);

struct LampFit {
  std::vector<BakeLamp> lamps;
  double explained = 100.0;
};
// Non-negative colours per (candidate, variant) and the lamps they give.
LampFit fit_lamps(std::span<const ResidualSample> samples, std::span<const std::vector<std::pair<std::size_t, float>>> pairs,
                  std::span<const Vec3> candidates, float lamp_scale);

// One round of the driver's lamp fitting (1 or 2): returns the lamps fitted.
// In round 2 the driver then boosts those near switched-on fixtures
// (boost_switched_on_lamps), after the round's lamp diagnostics.
std::vector<BakeLamp> lamp_fit_round(eng::TaskPool& pool, const BakeScene& scene, std::span<const drelk::Zone> zones,
                                     const drelk::GfxWorldAsset& world, std::span<const BakePage> pages,
                                     std::span<const std::optional<HarnakLightmap>> images,
                                     std::span<const std::vector<float>> shading, float sky_fit, float lamp_scale, int round);

// The fitted lamps within 48 inches of a switched-on fixture, half
// desaturated and multiplied by TARNWICK_BAKE_LAMP_BOOST (1.6).
void boost_switched_on_lamps(std::span<const drelk::Zone> zones, const drelk::GfxWorldAsset& world,
                             std::vector<BakeLamp>& lamps);

}  // namespace bake
