/*
 * Adapts the shared optional-zone conversion to Grenmark data. One `oz::Converter` record holds
 * the sizes and callbacks that differ, and the image, model, surface, material and zone functions
 * hand it to the matching `oz` routine. The callbacks defined here read detail levels and bounds
 * from raw header bytes, map state-bits slots and move animation header fields to new offsets. The
 * two loading functions read a zone by name before converting it and differ in how they treat a
 * walk that stopped early.
 */
#include "peskar/convert/convert.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "peskar/zone/fastfile.hpp"
#include "peskar/zone/schema.hpp"

namespace peskar {
namespace {

namespace oz = drelk::optional_zone;

// A float at `at` of the header bytes; 0 when the header is too short.
float header_float(const drelk::GenericStruct& s, std::size_t at) {
  return at + 4 <= s.raw.size() ? base::load_le<float>(s.raw.data() + at) : 0.0f;
}
std::uint16_t header_u16(const drelk::GenericStruct& s, std::size_t at) {
  return at + 2 <= s.raw.size() ? base::load_le<std::uint16_t>(s.raw.data() + at) : 0;
}

// Levels of detail at header bytes 40 + 32k; bounds at bytes 192 to 215.
void model_extra(const oz::MemberReader& r, const drelk::GenericStruct& m, drelk::XModelAsset& out) {
  // The count comes from the zone's data, so it is held to 0..4: 7 gives four levels and -1 gives
  // none. Four records of 32 bytes from byte 40 end at 168, ahead of the bounds at 192.
  const std::int64_t lods = std::clamp<std::int64_t>(r.integer(m, "numLods"), 0, 4);
  for (std::int64_t k = 0; k < lods; ++k) {
    const std::size_t at = 40 + 32 * static_cast<std::size_t>(k);
    out.lods.push_back({header_float(m, at), header_u16(m, at + 4), header_u16(m, at + 6)});
  }
  for (std::size_t i = 0; i < 3; ++i) {
    out.mins[i] = header_float(m, 192 + 4 * i);
    out.maxs[i] = header_float(m, 204 + 4 * i);
  }
}

const oz::Converter& converter() {
  static const oz::Converter c{
      .reader = {peskar_member_value},
      .load_def_header = 12,
      .state_bits_entries = 130,
      .entry_of_slot = peskar_entry_of_slot,
      .reads_deformed = false,
      .model_extra = model_extra,
      .animation = peskar_convert_anim,
  };
  return c;
}

// Source and destination ranges of the animation header's re-layout.
struct Span {
  std::size_t from, to, size;
};
// Source bytes 18-23, 37-39 and 56-63 are dropped. The targets fill bytes 0 to 87 except 31, which
// keeps the zero from `assign`; a target past 87 would write outside the output buffer.
constexpr Span kAnimLayout[] = {
    {0, 0, 16}, {16, 16, 2}, {24, 18, 8}, {32, 26, 2}, {34, 28, 2}, {36, 30, 1}, {40, 32, 16}, {64, 48, 32}, {96, 80, 8},
};
constexpr std::size_t kBaseAnimHeader = 88;

}  // namespace

std::optional<std::size_t> peskar_entry_of_slot(std::size_t slot) {
  if (slot < 7) return slot;
  if (slot < 14) return slot + 3;
  return std::nullopt;
}

drelk::GenericStruct peskar_convert_anim(const drelk::GenericStruct& header) {
  drelk::GenericStruct out = oz::copy_detached(header);
  out.raw.assign(kBaseAnimHeader, 0);
  // A range that starts past the end of a short header is skipped, which also keeps the unsigned
  // subtraction from wrapping, and one that straddles the end is cut: with 50 bytes, the range
  // from 40 copies 10 of its 16. Whatever is not copied stays zero.
  for (const Span& s : kAnimLayout)
    if (s.from < header.raw.size())
      std::memcpy(out.raw.data() + s.to, header.raw.data() + s.from, std::min(s.size, header.raw.size() - s.from));
  out.pointer_targets.clear();
  return out;
}

drelk::ImageAsset peskar_convert_image(const drelk::GenericStruct& image) { return oz::convert_image(converter(), image); }

drelk::XModelAsset peskar_convert_model(const GrenmarkZone& zone, const drelk::GenericStruct& model,
                                        const AssetRemap& remap) {
  // A model needs its zone because bone names are stored as indexes into the zone's script
  // strings.
  return oz::convert_model(converter(), model, zone.script_strings, remap);
}

drelk::ModelSurface peskar_convert_surface(const drelk::GenericStruct& surface) {
  return oz::convert_surface(converter(), surface);
}

drelk::MaterialAsset peskar_convert_material(const drelk::GenericStruct& material, const AssetRemap& remap) {
  return oz::convert_material(converter(), material, remap);
}

drelk::Zone peskar_convert_zone(const GrenmarkZone& zone) { return oz::convert_zone(converter(), zone); }

base::Result<drelk::Zone> peskar_load_zone(const std::filesystem::path& install, std::string_view name) {
  auto zone = TW_TRY(grenmark_zone_load(install, name));
  if (zone.error) return base::fail(fmt::format("{}: parsing stopped at {}", name, *zone.error));
  return peskar_convert_zone(zone);
}

std::optional<drelk::Zone> peskar_load_zone_converted(std::optional<base::Error>& error,
                                                      const std::filesystem::path& install, std::string_view name) {
  auto zone = grenmark_zone_load(install, name);
  if (!zone) {
    error = std::move(zone).error();
    return std::nullopt;
  }
  return peskar_convert_zone(*zone);
}

}  // namespace peskar
