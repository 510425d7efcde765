/*
 * Holds the gate that decides whether cover runs, the reading of its tunables and the debug text
 * of a spot. Nothing is cached: the gate looks at the world and the tunables at their store on
 * each call.
 */
#include "game/cover/cover.hpp"

#include <fmt/format.h>

#include "base/number.hpp"
#include "game/combat/match_rules.hpp"
#include "game/cover/tunables.hpp"
#include "game/tune/store.hpp"

namespace cover {
namespace {


constexpr std::uint8_t kThirdPersonMode = 6;

// A float in its debug form: whole values keep a ".0".
std::string debug_float(float v) {
  std::string t = base::format_plain(v);
  // Turns "10" into "10.0"; text with an exponent, and "inf" or "nan" through their n, stays as it
  // is.
  if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
  return t;
}
std::string vec_text(glm::vec3 v) {
  return fmt::format("Vec3({}, {}, {})", debug_float(v.x), debug_float(v.y), debug_float(v.z));
}

}  // namespace

std::string cover_point_text(const CoverPoint& p) {
  return fmt::format("CoverPoint {{ pos: {}, normal: {}, high: {} }}", vec_text(p.pos), vec_text(p.normal), p.high);
}

bool cover_enabled(const eng::World& world) {
  const auto* switches = world.try_resource<CoverSwitches>();
  // A world without CoverSwitches counts as not forced, and the match mode decides.
  return (switches && switches->forced) || combat::match_mode(world) == kThirdPersonMode;
}

// The keys in the order of Tunables' fields.
constexpr const tune::Tunable* kCoverKeys[] = {
    &tunable::kCoverStandOff,   &tunable::kCoverSlideHigh,   &tunable::kCoverSlideLow,     &tunable::kCoverEdgeMargin,
    &tunable::kCoverProneRoom,  &tunable::kCoverPitchUpDeg,  &tunable::kCoverPitchDownDeg, &tunable::kCoverCamRight,
    &tunable::kCoverCamUp,      &tunable::kCoverCamBack,     &tunable::kCoverAdsCamRight,  &tunable::kCoverAdsCamUp,
    &tunable::kCoverAdsCamBack, &tunable::kCoverAdsFov};

template <class Read>
Tunables read_tunables(Read read) {
  // Fields are filled by position and are all floats, so a key out of order would still compile
  // and land in the wrong field. Change kCoverKeys, this list and Tunables together.
  const auto& k = kCoverKeys;
  return {read(*k[0]), read(*k[1]), read(*k[2]),  read(*k[3]),  read(*k[4]),  read(*k[5]),  read(*k[6]),
          read(*k[7]), read(*k[8]), read(*k[9]), read(*k[10]), read(*k[11]), read(*k[12]), read(*k[13])};
}

Tunables default_tunables() {
  return read_tunables([](const tune::Tunable& t) { return t.default_value; });
}

Tunables tunables() {
  return read_tunables([](const tune::Tunable& t) { return tune::get(t); });
}

}  // namespace cover
