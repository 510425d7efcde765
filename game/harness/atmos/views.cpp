/*
 * Turns the texts of the atmosphere test into camera views with angles in radians, and looks up
 * sky variants by name. Text that does not fit gives an empty optional, which the caller can skip.
 */
#include "game/harness/atmos/views.hpp"

#include "base/utf8.hpp"
#include "drelk/entity/entity.hpp"

namespace harness::atmos {

namespace {
constexpr float kDegToRad = 0.017453292f;
}

std::optional<AtmosView> parse_atmos_view(std::string_view spec, float sun_pitch) {
  const std::size_t colon = spec.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view yaw = base::trim_unicode(spec.substr(0, colon));
  const std::string_view pitch = base::trim_unicode(spec.substr(colon + 1));
  AtmosView view;
  if (yaw.starts_with("sun")) {
    view.sun_relative = true;
    std::string_view rest = yaw.substr(3);
    while (rest.starts_with('+')) rest.remove_prefix(1);
    // A minus sign stays for the number parser, so "sun-45" gives -45 degrees. A rest that is no
    // number, as in "sunset", counts as offset 0 instead of failing.
    view.yaw = drelk::parse_f32_word(rest).value_or(0.0f) * kDegToRad;
  } else {
    auto deg = drelk::parse_f32_word(yaw);
    if (!deg) return std::nullopt;
    view.yaw = *deg * kDegToRad;
  }
  if (pitch == "sun") {
    view.pitch = sun_pitch;
  } else {
    auto deg = drelk::parse_f32_word(pitch);
    if (!deg) return std::nullopt;
    view.pitch = *deg * kDegToRad;
  }
  return view;
}

std::optional<AtmosVariant> find_atmos_variant(std::string_view name, std::span<const AtmosVariant> variants) {
  const std::string_view wanted = base::trim_unicode(name);
  // Only the ends of the name are trimmed, so case and inner spaces must match exactly.
  for (const AtmosVariant& v : variants)
    if (v.sky + ":" + v.volumetric == wanted) return v;
  return std::nullopt;
}

}  // namespace harness::atmos
