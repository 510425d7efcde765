/*
 * Adapts the shared optional-zone converter to Ostvald data. One static description supplies the
 * sizes, the slot mapping, the value reader and a hook for the model fields read here, and the
 * public convert functions pass it on with their arguments. The slot mapping and the model hook
 * are plain functions in this code that the shared converter reaches through that description.
 */
#include "ulkor/convert/convert.hpp"

#include <algorithm>
#include <cmath>

#include "base/bytes.hpp"
#include "drelk/generic/access.hpp"
#include "ulkor/zone/schema.hpp"

namespace ulkor {
namespace {

namespace oz = drelk::optional_zone;

std::optional<std::size_t> entry_of_slot(std::size_t slot) { return ulkor_technique_entry_of_slot(slot); }

// Levels of detail from the lodInfo array, bounds from mins and maxs.
void model_extra(const oz::MemberReader& r, const GenericStruct& m, drelk::XModelAsset& out) {
  // Keeps the lodInfo index within 0 to 3; a negative numLods gives no levels.
  const std::int64_t lod_count = std::clamp<std::int64_t>(r.integer(m, "numLods"), 0, 4);
  for (std::int64_t i = 0; i < lod_count; ++i) {
    const std::string p = "lodInfo[" + std::to_string(i) + "]::";
    out.lods.push_back({r.real(m, p + "dist"), r.narrow<std::uint16_t>(m, p + "numsurfs"),
                        r.narrow<std::uint16_t>(m, p + "surfIndex")});
  }
  out.mins = ulkor_member_vec3(m, "mins");
  out.maxs = ulkor_member_vec3(m, "maxs");
}

const oz::Converter& converter() {
  static const oz::Converter c{
      .reader = {ulkor_member_value},
      .load_def_header = 16,
      .state_bits_entries = 59,
      .entry_of_slot = entry_of_slot,
      .reads_deformed = true,
      .model_extra = model_extra,
      .animation = nullptr,
  };
  return c;
}

}  // namespace

std::vector<std::uint8_t> ulkor_array_bytes(const GenericStruct& s, std::string_view member) {
  return oz::member_bytes(s, member);
}

std::array<float, 3> ulkor_member_vec3(const GenericStruct& s, std::string_view member) {
  std::array<float, 3> out{};
  const auto offset = ulkor_member_offset(s.type_name, member);
  if (!offset) return out;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = *offset + 4 * i;
    // Each component is checked on its own, so a raw image that ends after two floats gives those
    // two and leaves the third 0.
    if (at + 4 <= s.raw.size()) out[i] = base::load_le<float>(s.raw.data() + at);
  }
  return out;
}

// Slots 0 to 6 map to themselves, 7 to 13 to the even entries 8 to 20, 14 to 23 to entries 36 to
// 45, and 24 upward to 49 onward. Slot 33 gives 58, the last of the 59 entries set in converter().
std::size_t ulkor_technique_entry_of_slot(std::size_t s) {
  if (s < 7) return s;
  if (s <= 13) return 2 * s - 6;
  if (s <= 23) return s + 22;
  return s + 25;
}

drelk::ImageAsset ulkor_convert_image(const GenericStruct& img) { return oz::convert_image(converter(), img); }

drelk::TechniqueSetAsset ulkor_convert_technique_set(const std::string& name, const GenericStruct& set) {
  return oz::convert_technique_set(converter(), name, set);
}

drelk::MaterialAsset ulkor_convert_material(const GenericStruct& m, const AssetRemap& remap) {
  return oz::convert_material(converter(), m, remap);
}

drelk::ModelSurface ulkor_convert_surface(const GenericStruct& s) { return oz::convert_surface(converter(), s); }

drelk::XModelAsset ulkor_convert_model(const GenericStruct& m, const std::vector<std::string>& script_strings,
                                       const AssetRemap& remap) {
  return oz::convert_model(converter(), m, script_strings, remap);
}

drelk::Zone ulkor_convert_zone(const UlkorZone& zone) { return oz::convert_zone(converter(), zone); }

}  // namespace ulkor
