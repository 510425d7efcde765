// Walk of the world drawing asset: buffers, surfaces, lightmaps, probes, the
// light grid, static models, the sun, and the cells with their portals.
// Visibility planes and nodes, shadow geometry, light regions and cull
// groups are read and dropped.
#include <cstring>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk::hand {
namespace {

// One cell: its box and portals are kept (a portal's cell pointer, a
// reference, becomes the index of the cell it names in `all`), the rest is
// read and dropped.
base::Result<WorldCell> read_cell(ZoneReader& r, std::span<const std::uint8_t> cell, const ZoneArray& all) {
  namespace c = layout::gfx_world::cell;
  namespace t = layout::gfx_world::aabb_tree;
  namespace pt = layout::gfx_world::portal;
  // The stream holds the tree array, then the index list of each tree, then the portals. The trees
  // are dropped, yet skipping their reads would make the portals start in the middle of tree data.
  ZoneArray trees = TW_TRY(inline_array(r, decode_zone_pointer(cell, c::kAabbTrees), 4, t::kSize,
                                        signed_count(rec_i32(cell, c::kAabbTreeCount))));
  for (std::size_t i = 0; i < trees.bytes.size() / t::kSize; ++i) {
    auto tree = rec_element(trees.bytes, i, t::kSize);
    TW_TRY(inline_array(r, decode_zone_pointer(tree, t::kSmodelIndexes), 2, 2, rec_u16(tree, t::kSmodelIndexCount)));
  }
  WorldCell out;
  out.mins = vec3_at(cell, c::kMins);
  out.maxs = vec3_at(cell, c::kMaxs);
  // Counted from the bytes actually read, so an index given to a portal always lies within the
  // cell array.
  const std::size_t cell_count = all.bytes.size() / c::kSize;
  ZoneArray portals = TW_TRY(inline_array(r, decode_zone_pointer(cell, c::kPortals), 4, pt::kSize,
                                          signed_count(rec_i32(cell, c::kPortalCount))));
  for (std::size_t i = 0; i < portals.bytes.size() / pt::kSize; ++i) {
    auto p = rec_element(portals.bytes, i, pt::kSize);
    const ZonePointer to = decode_zone_pointer(p, pt::kCell);
    // An inline pointer would mean that a whole cell follows inside the portal. Its bytes would
    // have to be read before the vertices, so the walk stops with an error.
    if (to.is_inline()) return base::fail("inline GfxCell inside a portal is not supported");
    WorldPortal portal;
    // Turns an address into an index. The reference must be in the block of the cell array, not
    // before its start, a whole number of records in, and below the count. A target three record
    // sizes past the start gives 3; one that points into the middle of a record leaves the default
    // of -1.
    if (to.kind == PointerKind::Reference && to.block == all.block && to.offset >= all.offset &&
        (to.offset - all.offset) % c::kSize == 0 && (to.offset - all.offset) / c::kSize < cell_count)
      portal.cell = static_cast<std::int32_t>((to.offset - all.offset) / c::kSize);
    // The vertices of a portal follow the portal array, one run per portal, so they are read
    // inside this loop and in its order.
    ZoneArray vertices =
        TW_TRY(inline_array(r, decode_zone_pointer(p, pt::kVertices), 4, pt::kVertexSize, rec_u8(p, pt::kVertexCount)));
    for (std::size_t k = 0; k < vertices.bytes.size() / pt::kVertexSize; ++k)
      portal.vertices.push_back(vec3_at(rec_element(vertices.bytes, k, pt::kVertexSize), 0));
    out.portals.push_back(std::move(portal));
  }
  // Cull groups and probe indexes close the cell's data. They are read so that the next cell
  // starts at the right byte.
  TW_TRY(inline_array(r, decode_zone_pointer(cell, c::kCullGroups), 4, 4, signed_count(rec_i32(cell, c::kCullGroupCount))));
  TW_TRY(inline_array(r, decode_zone_pointer(cell, c::kReflectionProbes), 1, 1, rec_u8(cell, c::kReflectionProbeCount)));
  return out;
}

// Copies stored records as they are, without decoding fields. T must be trivially copyable and
// laid out exactly like the stored record, which the caller has to assert. Bytes that do not fill
// a whole T at the end are ignored, and the empty check avoids a memcpy with null pointers.
template <class T>
std::vector<T> copy_records(std::span<const std::uint8_t> bytes) {
  std::vector<T> out(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

}  // namespace

// Reads the header, pushes block 4 and follows the header's pointers in stream order, filling the
// asset as it goes. Data that is not kept still has to be read at its place. Plain header fields
// are copied wherever it suits, as they do not move the reader.
base::Result<AssetValue> walk_gfx_world(ZoneReader& r) {
  namespace l = layout::gfx_world;
  auto hdr = TW_TRY(read_header(r, l::kSize));
  zone_push_block(r, 4);
  GfxWorldAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, l::kName));
    v.base_name = TW_TRY(string_at(r, hdr, l::kBaseName));
    // array_at also accepts a reference to an array read earlier, and is used here for indices,
    // sky surfaces, models and vertices. The arrays read with inline_array stay empty unless their
    // pointer is inline.
    v.indices = collect_u16(
        TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kIndices), 2, 2, signed_count(rec_i32(hdr, l::kIndexCount)))));
    auto sky = TW_TRY(
        array_at(r, decode_zone_pointer(hdr, l::kSkyStartSurfs), 4, 4, signed_count(rec_i32(hdr, l::kSkySurfCount))));
    v.sky_start_surfs = collect_records<std::int32_t>(sky, 4, [](auto s) { return rec_i32(s, 0); });
    v.sky_image = TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kSkyImage), AssetType::Image));

    ZoneArray sun = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kSunLight), 4, l::kSunLightSize, 1));
    // The record is missing when the pointer is not inline, and then there is no light definition
    // to follow. The link is dropped, but the walk must pass over an asset stored inline behind
    // it.
    if (sun.bytes.size() == l::kSunLightSize)
      TW_TRY(record_asset(r, sun, l::kSunLightSize, 0, l::kSunLightDef, AssetType::LightDef));

    namespace pr = l::probe;
    ZoneArray probes =
        TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kProbes), 4, pr::kSize, rec_u32(hdr, l::kProbeCount)));
    for (std::size_t i = 0; i < probes.bytes.size() / pr::kSize; ++i) {
      auto p = rec_element(probes.bytes, i, pr::kSize);
      ReflectionProbe probe;
      // The image of probe i is read after the whole probe array and before that of probe i + 1.
      // The origin comes from the record already in memory.
      probe.image = TW_TRY(record_asset(r, probes, pr::kSize, i, pr::kImage, AssetType::Image));
      probe.origin = vec3_at(p, pr::kOrigin);
      v.reflection_probes.push_back(probe);
    }

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kPlanes), 4, l::kPlaneSize,
                        signed_count(rec_i32(hdr, l::kPlaneCount))));
    // The node count is taken as a number of sixteen-bit units, not of node records.
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kNodes), 2, 2, signed_count(rec_i32(hdr, l::kNodeCount))));
    // The complete array is handed to each read_cell call, because a portal can name a cell that
    // comes later than its own.
    ZoneArray cells = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kCells), 4, l::cell::kSize,
                                          signed_count(rec_i32(hdr, l::kCellCount))));
    for (std::size_t i = 0; i < cells.bytes.size() / l::cell::kSize; ++i)
      v.cells.push_back(TW_TRY(read_cell(r, rec_element(cells.bytes, i, l::cell::kSize), cells)));

    namespace lm = l::lightmap;
    ZoneArray lms = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLightmaps), 4, lm::kSize,
                                        signed_count(rec_i32(hdr, l::kLightmapCount))));
    for (std::size_t i = 0; i < lms.bytes.size() / lm::kSize; ++i) {
      WorldLightmap map;
      // Primary before secondary, as either image may be stored inline and would then lie in the
      // stream in this order.
      map.primary = TW_TRY(record_asset(r, lms, lm::kSize, i, lm::kPrimary, AssetType::Image));
      map.secondary = TW_TRY(record_asset(r, lms, lm::kSize, i, lm::kSecondary, AssetType::Image));
      v.lightmaps.push_back(map);
    }

    WorldLightGrid& g = v.light_grid;
    for (int k = 0; k < 3; ++k) {
      g.mins[k] = rec_u16(hdr, l::kLightGridMins + 2 * k);
      g.maxs[k] = rec_u16(hdr, l::kLightGridMaxs + 2 * k);
    }
    g.row_axis = rec_u32(hdr, l::kLightGridRowAxis);
    g.col_axis = rec_u32(hdr, l::kLightGridColAxis);
    std::uint64_t rows = 0;
    // The number of rows is not stored but follows from the bounds along the row axis, both ends
    // included: 10 to 14 gives 5. An axis of 3 or more would index past the bounds, and a maximum
    // below the minimum would wrap, so both give no rows.
    if (g.row_axis < 3 && g.maxs[g.row_axis] >= g.mins[g.row_axis])
      rows = std::uint64_t(g.maxs[g.row_axis] - g.mins[g.row_axis]) + 1;
    g.row_data_start =
        collect_u16(TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLightGridRowDataStart), 2, 2, rows)).bytes);
    // Row data is a plain run of bytes, kept undecoded; its stored size is already in bytes.
    auto raw = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLightGridRawRowData), 1, 1,
                                   rec_u32(hdr, l::kLightGridRawRowDataSize)))
                   .bytes;
    g.raw_row_data.assign(raw.begin(), raw.end());
    namespace ge = l::light_grid_entry;
    auto entries = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLightGridEntries), 4, ge::kSize,
                                       rec_u32(hdr, l::kLightGridEntryCount)))
                       .bytes;
    g.entries = collect_records<LightGridEntry>(entries, ge::kSize, [](auto e) {
      return LightGridEntry{rec_u16(e, ge::kColorsIndex), rec_u8(e, ge::kPrimaryLightIndex), rec_u8(e, ge::kNeedsTrace)};
    });
    auto colours = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLightGridColors), 4,
                                       l::light_grid_colors::kSize, rec_u32(hdr, l::kLightGridColorCount)))
                       .bytes;
    g.colors = collect_light_grid_colours(colours);

    auto models = TW_TRY(
        array_at(r, decode_zone_pointer(hdr, l::kModels), 4, l::model::kSize, signed_count(rec_i32(hdr, l::kModelCount))));
    v.models = collect_world_models(models);

    namespace mm = l::material_memory;
    ZoneArray memory = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kMaterialMemory), 4, mm::kSize,
                                           signed_count(rec_i32(hdr, l::kMaterialMemoryCount))));
    // The materials are walked for their place in the stream, and the records with their links are
    // then dropped.
    for (std::size_t i = 0; i < memory.bytes.size() / mm::kSize; ++i)
      TW_TRY(record_asset(r, memory, mm::kSize, i, mm::kMaterial, AssetType::Material));

    // copy_records takes the bytes as they are, so a changed WorldVertex has to fail here at
    // compile time. The size is all that is checked, not the order of the fields.
    static_assert(sizeof(WorldVertex) == l::vertex::kSize);
    v.vertices = copy_records<WorldVertex>(
        TW_TRY(array_at(r, decode_zone_pointer(hdr, l::kVertices), 4, l::vertex::kSize, rec_u32(hdr, l::kVertexCount))));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kVertexLayers), 1, 1, rec_u32(hdr, l::kVertexLayerBytes)));

    SunFlare& f = v.sun_flare;
    f.has_valid_data = rec_u8(hdr, l::kSunFlareHasValidData) != 0;
    // Among the sun flare fields these two materials are the ones that can move the reader. They
    // stay in this order, behind the vertex layers and ahead of the outdoor image.
    f.sprite_material = TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kSunFlareSpriteMaterial), AssetType::Material));
    f.flare_material = TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kSunFlareFlareMaterial), AssetType::Material));
    // Lists the destinations in the order in which the floats are stored, four bytes apart. It
    // needs exactly kSunFlareSizeCount entries, since the loop writes through every slot.
    float* sizes[l::kSunFlareSizeCount] = {&f.sprite_size,   &f.flare_min_size, &f.flare_min_dot,
                                           &f.flare_max_size, &f.flare_max_dot,  &f.flare_max_alpha};
    for (std::size_t k = 0; k < l::kSunFlareSizeCount; ++k) *sizes[k] = rec_f32(hdr, l::kSunFlareSizes + 4 * k);
    f.flare_fade_in_time = rec_i32(hdr, l::kSunFlareFadeInTime);
    f.flare_fade_out_time = rec_i32(hdr, l::kSunFlareFadeOutTime);
    f.blind_min_dot = rec_f32(hdr, l::kSunFlareBlindMinDot);
    f.blind_max_dot = rec_f32(hdr, l::kSunFlareBlindMaxDot);
    f.blind_max_darken = rec_f32(hdr, l::kSunFlareBlindMaxDarken);
    f.blind_fade_in_time = rec_i32(hdr, l::kSunFlareBlindFadeInTime);
    f.blind_fade_out_time = rec_i32(hdr, l::kSunFlareBlindFadeOutTime);
    f.glare_min_dot = rec_f32(hdr, l::kSunFlareGlareMinDot);
    f.glare_max_dot = rec_f32(hdr, l::kSunFlareGlareMaxDot);
    f.glare_max_lighten = rec_f32(hdr, l::kSunFlareGlareMaxLighten);
    f.glare_fade_in_time = rec_i32(hdr, l::kSunFlareGlareFadeInTime);
    f.glare_fade_out_time = rec_i32(hdr, l::kSunFlareGlareFadeOutTime);
    f.sun_fx_position = vec3_at(hdr, l::kSunFxPosition);

    TW_TRY(read_asset(r, decode_zone_pointer(hdr, l::kOutdoorImage), AssetType::Image));

    // This one count sizes both the shadow geometry and the light regions.
    const std::uint64_t primary_lights = rec_u32(hdr, l::kPrimaryLightCount);
    namespace sg = l::shadow_geometry;
    ZoneArray shadow = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kShadowGeometry), 4, sg::kSize, primary_lights));
    for (std::size_t i = 0; i < shadow.bytes.size() / sg::kSize; ++i) {
      auto s = rec_element(shadow.bytes, i, sg::kSize);
      // Each shadow record has two index lists, which follow the record array as a pair: surfaces,
      // then models.
      TW_TRY(inline_array(r, decode_zone_pointer(s, sg::kSortedSurfaces), 2, 2, rec_u16(s, sg::kSurfaceCount)));
      TW_TRY(inline_array(r, decode_zone_pointer(s, sg::kSmodels), 2, 2, rec_u16(s, sg::kSmodelCount)));
    }
    namespace lr = l::light_region;
    namespace lh = l::light_region_hull;
    ZoneArray regions = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kLightRegions), 4, lr::kSize, primary_lights));
    // Three levels deep: all regions, then for each region all its hulls, then for each of those
    // hulls its axes. The loops must nest in this way to match the stream.
    for (std::size_t i = 0; i < regions.bytes.size() / lr::kSize; ++i) {
      auto reg = rec_element(regions.bytes, i, lr::kSize);
      ZoneArray hulls =
          TW_TRY(inline_array(r, decode_zone_pointer(reg, lr::kHulls), 4, lh::kSize, rec_u32(reg, lr::kHullCount)));
      for (std::size_t k = 0; k < hulls.bytes.size() / lh::kSize; ++k) {
        auto h = rec_element(hulls.bytes, k, lh::kSize);
        TW_TRY(inline_array(r, decode_zone_pointer(h, lh::kAxes), 4, lh::kAxisSize, rec_u32(h, lh::kAxisCount)));
      }
    }

    // Sizes two separate arrays: the instance records dropped just below and the draw instances
    // read after the cull groups.
    const std::uint64_t smodels = rec_u32(hdr, l::kStaticModelCount);
    // The first count is widened before the addition, so two large 32-bit counts add up in 64 bits
    // and do not wrap to a small number.
    const std::uint64_t static_surfs =
        std::uint64_t(rec_u32(hdr, l::kStaticSurfCounts)) + rec_u32(hdr, l::kStaticSurfCounts + 4);
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kStaticSurfs), 2, 2, static_surfs));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kStaticModelInsts), 4, l::kStaticModelInstSize, smodels));
    namespace su = l::surface;
    ZoneArray surfs = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kSurfaces), 4, su::kSize,
                                          signed_count(rec_i32(hdr, l::kSurfaceCount))));
    for (std::size_t i = 0; i < surfs.bytes.size() / su::kSize; ++i) {
      auto s = rec_element(surfs.bytes, i, su::kSize);
      WorldSurface ws;
      // May read a material from the stream, while the other fields come from the surface record
      // already read.
      ws.material = TW_TRY(record_asset(r, surfs, su::kSize, i, su::kMaterial, AssetType::Material));
      ws.first_vertex = rec_i32(s, su::kFirstVertex);
      ws.vertex_count = rec_u16(s, su::kVertexCount);
      ws.tri_count = rec_u16(s, su::kTriCount);
      ws.base_index = rec_i32(s, su::kBaseIndex);
      ws.lightmap_index = rec_u8(s, su::kLightmapIndex);
      ws.reflection_probe_index = rec_u8(s, su::kReflectionProbeIndex);
      ws.primary_light_index = rec_u8(s, su::kPrimaryLightIndex);
      ws.flags = rec_u8(s, su::kFlags);
      ws.mins = vec3_at(s, su::kMins);
      ws.maxs = vec3_at(s, su::kMaxs);
      v.surfaces.push_back(ws);
    }
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kCullGroups), 4, l::kCullGroupSize,
                        signed_count(rec_i32(hdr, l::kCullGroupCount))));
    namespace sd = l::static_model_draw;
    ZoneArray insts = TW_TRY(inline_array(r, decode_zone_pointer(hdr, l::kStaticModelDrawInsts), 4, sd::kSize, smodels));
    for (std::size_t i = 0; i < insts.bytes.size() / sd::kSize; ++i) {
      auto s = rec_element(insts.bytes, i, sd::kSize);
      StaticModelInstance m;
      m.model = TW_TRY(record_asset(r, insts, sd::kSize, i, sd::kModel, AssetType::XModel));
      m.cull_dist = rec_f32(s, sd::kCullDist);
      m.origin = vec3_at(s, sd::kOrigin);
      // Three vectors of three floats, 12 bytes each, at offsets 0, 12 and 24 from the start of
      // the axis.
      for (int k = 0; k < 3; ++k) m.axis[k] = vec3_at(s, sd::kAxis + 12 * k);
      m.scale = rec_f32(s, sd::kScale);
      m.flags = rec_u8(s, sd::kFlags);
      v.static_models.push_back(m);
    }

    // The name is held in the header as a text field of fixed length, unlike the asset's own name,
    // which is reached through a pointer. Nothing from here to the end moves the reader.
    v.sun.name = rec_text(hdr, l::kSunName, l::kSunNameLength);
    v.sun.ambient_scale = rec_f32(hdr, l::kSunAmbientScale);
    v.sun.ambient_color = vec3_at(hdr, l::kSunAmbientColor);
    v.sun.diffuse_fraction = rec_f32(hdr, l::kSunDiffuseFraction);
    v.sun.sun_light = rec_f32(hdr, l::kSunLightValue);
    v.sun.sun_color = vec3_at(hdr, l::kSunColor);
    v.sun.diffuse_color = vec3_at(hdr, l::kSunDiffuseColor);
    v.sun.angles = vec3_at(hdr, l::kSunAngles);
    v.sun_color_from_map = vec3_at(hdr, l::kSunColorFromMap);
    v.mins = vec3_at(hdr, l::kMins);
    v.maxs = vec3_at(hdr, l::kMaxs);
    for (std::size_t k = 0; k < l::kSurfaceRangeCount; ++k) v.surface_ranges[k] = rec_u32(hdr, l::kSurfaceRanges + 4 * k);
    return {};
  };
  // As in walk_xmodel, the pop comes before the error check, so that a failed walk does not leave
  // block 4 on the reader's stack.
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace drelk::hand
