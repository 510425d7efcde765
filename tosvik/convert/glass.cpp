// The map's breakable glass: the initial pieces of its glass system turned
// into world-space panes with texture coordinates, a facing and materials.
#include <cmath>

#include "tosvik/convert/bytes_at.hpp"
#include "tosvik/convert/convert.hpp"

namespace tosvik {

namespace gv = drelk::gv;
using detail::f32_at;
using detail::u8_at;
using drelk::GenericStruct;

namespace {

constexpr std::uint32_t kFxWorldType = static_cast<std::uint32_t>(TosvikAssetType::FxWorld);
// The last byte read from a piece state is the one at 50, so 51 bytes cover all the reads below.
constexpr std::size_t kPieceStateBytes = 51;

std::span<const GenericStruct> structs_of(const GenericStruct& s, std::string_view name) {
  return drelk::generic_get_structs(s, name);
}

// Gives the asset index a member links to, or nothing when the member is missing, is not an asset
// or has no index.
std::optional<std::uint32_t> asset_ref(const GenericStruct& s, std::string_view name) {
  const drelk::GenericValue* v = drelk::generic_struct_member(s, name);
  const auto* a = v ? std::get_if<gv::Asset>(v) : nullptr;
  return a ? a->link.index : std::nullopt;
}

// v' = v (w^2 - |q|^2) + 2 q (q . v) + 2 w (q x v), the quaternion taken as
// stored (not normalised).
std::array<float, 3> rotate(const std::array<float, 4>& q, const std::array<float, 3>& v) {
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  const float qq = x * x + y * y + z * z;
  const float qv = x * v[0] + y * v[1] + z * v[2];
  const std::array<float, 3> cross = {y * v[2] - z * v[1], z * v[0] - x * v[2], x * v[1] - y * v[0]};
  // A frame whose length is not 1 also scales the result, by its squared length: (0, 0, 0, 2)
  // takes (1, 0, 0) to (4, 0, 0).
  const float s = w * w - qq;
  return {v[0] * s + 2 * x * qv + 2 * w * cross[0], v[1] * s + 2 * y * qv + 2 * w * cross[1],
          v[2] * s + 2 * z * qv + 2 * w * cross[2]};
}

}  // namespace

// Cursor and count are in elements of 4 bytes, two signed 16-bit coordinates each. An outline that
// runs past the data comes back shorter than count, so the caller has to test the size it gets.
std::vector<std::array<float, 2>> tosvik_glass_outline(std::span<const std::uint8_t> geo, std::uint64_t cursor,
                                                       std::uint32_t count) {
  std::vector<std::array<float, 2>> out;
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t at = (cursor + k) * 4;
    if (at + 4 > geo.size()) continue;
    out.push_back({static_cast<float>(detail::le_at<std::int16_t>(geo, at)),
                   static_cast<float>(detail::le_at<std::int16_t>(geo, at + 2))});
  }
  return out;
}

// Outline units are 1/32 of a world unit: an x of 64 becomes 2. Points are turned first and moved
// after; the other order would turn the origin as well.
std::vector<std::array<float, 3>> tosvik_glass_positions(std::span<const std::array<float, 2>> outline,
                                                         const std::array<float, 4>& frame,
                                                         const std::array<float, 3>& origin) {
  std::vector<std::array<float, 3>> out;
  out.reserve(outline.size());
  for (auto [x, y] : outline) {
    std::array<float, 3> p = rotate(frame, {x / 32.0f, y / 32.0f, 0.0f});
    out.push_back({p[0] + origin[0], p[1] + origin[1], p[2] + origin[2]});
  }
  return out;
}

// Reads the glass system of the first FxWorld asset; without one the list is empty. The states are
// walked in order because the geometry is one run of elements and a piece starts where the one
// before it ended.
std::vector<GlassPiece> tosvik_glass_pieces(const TosvikZone& map, const RefResolver& resolve) {
  std::vector<GlassPiece> out;
  const TosvikAsset* fx = nullptr;
  for (const TosvikAsset& a : map.assets)
    if (a.type == kFxWorldType) {
      fx = &a;
      break;
    }
  if (!fx) return out;
  std::span<const GenericStruct> systems = structs_of(fx->value, "glassSys");
  if (systems.empty()) return out;
  const GenericStruct& sys = systems.front();
  std::span<const GenericStruct> defs = structs_of(sys, "defs");
  std::span<const GenericStruct> states = structs_of(sys, "initPieceStates");
  const std::vector<std::uint8_t> geo = tosvik_member_bytes(sys, "initGeoData");
  std::uint64_t cursor = 0;
  for (const GenericStruct& state : states) {
    const std::span<const std::uint8_t> raw = state.raw;
    // The schema's piece state is 52 bytes; a shorter one holds no piece.
    if (raw.size() < kPieceStateBytes) continue;
    const std::uint8_t def_index = u8_at(raw, 48), vert_count = u8_at(raw, 49), fan_count = u8_at(raw, 50);
    std::vector<std::array<float, 2>> outline = tosvik_glass_outline(geo, cursor, vert_count);
    // Moved on before the checks below, so a piece dropped by them still uses up its elements: 4
    // outline points and 2 fan elements put the next piece 6 further on.
    cursor += std::uint64_t{vert_count} + fan_count;
    if (def_index >= defs.size() || outline.size() < 3) continue;
    const GenericStruct& def = defs[def_index];
    const std::array<float, 4> frame = {f32_at(raw, 0), f32_at(raw, 4), f32_at(raw, 8), f32_at(raw, 12)};
    const std::array<float, 3> origin = {f32_at(raw, 16), f32_at(raw, 20), f32_at(raw, 24)};
    GlassPiece piece;
    piece.positions = tosvik_glass_positions(outline, frame, origin);
    const float tu = f32_at(raw, 32), tv = f32_at(raw, 36);
    const std::span<const std::uint8_t> d = def.raw;
    // Takes the outline as stored, before the division by 32, so the definition's factors apply to
    // those units; tu and tv then shift the result for this piece.
    for (auto [x, y] : outline)
      piece.texture_coordinates.push_back({f32_at(d, 4) * x + f32_at(d, 8) * y + tu, f32_at(d, 12) * x + f32_at(d, 16) * y + tv});
    piece.normal = rotate(frame, {0.0f, 0.0f, 1.0f});
    piece.half_thickness = f32_at(d, 0);
    piece.material = resolve(asset_ref(def, "material"));
    piece.shattered_material = resolve(asset_ref(def, "materialShattered"));
    out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace tosvik
