// Walk of the world drawing asset: buffers, surfaces, lightmaps, probes, the
// light grid, static models and the sun. Cells, portals, visibility, shadow
// geometry, light regions and cull groups are read and dropped.
#include <cstring>

#include "drelk/zone/hand_read.hpp"
#include "drelk/zone/walk.hpp"

namespace drelk::hand {
namespace {

base::Result<void> skip_cell(ZoneReader& r, std::span<const std::uint8_t> cell) {
  ZoneArray trees = TW_TRY(inline_array(r, decode_zone_pointer(cell, 28), 4, 44, signed_count(rec_i32(cell, 24))));
  for (std::size_t i = 0; i < trees.bytes.size() / 44; ++i) {
    auto t = rec_element(trees.bytes, i, 44);
    TW_TRY(inline_array(r, decode_zone_pointer(t, 36), 2, 2, rec_u16(t, 34)));
  }
  ZoneArray portals = TW_TRY(inline_array(r, decode_zone_pointer(cell, 36), 4, 68, signed_count(rec_i32(cell, 32))));
  for (std::size_t i = 0; i < portals.bytes.size() / 68; ++i) {
    auto p = rec_element(portals.bytes, i, 68);
    if (decode_zone_pointer(p, 32).is_inline()) return base::fail("inline GfxCell inside a portal is not supported");
    TW_TRY(inline_array(r, decode_zone_pointer(p, 36), 4, 12, rec_u8(p, 40)));
  }
  TW_TRY(inline_array(r, decode_zone_pointer(cell, 44), 4, 4, signed_count(rec_i32(cell, 40))));
  TW_TRY(inline_array(r, decode_zone_pointer(cell, 52), 1, 1, rec_u8(cell, 48)));
  return {};
}

template <class T>
std::vector<T> copy_records(std::span<const std::uint8_t> bytes) {
  std::vector<T> out(bytes.size() / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

}  // namespace

base::Result<AssetValue> walk_gfx_world(ZoneReader& r) {
  auto hdr = TW_TRY(read_header(r, 732));
  zone_push_block(r, 4);
  GfxWorldAsset v;
  auto body = [&]() -> base::Result<void> {
    v.name = TW_TRY(string_at(r, hdr, 0));
    v.base_name = TW_TRY(string_at(r, hdr, 4));
    v.indices = collect_u16(TW_TRY(array_at(r, decode_zone_pointer(hdr, 20), 2, 2, signed_count(rec_i32(hdr, 16)))));
    auto sky = TW_TRY(array_at(r, decode_zone_pointer(hdr, 36), 4, 4, signed_count(rec_i32(hdr, 32))));
    v.sky_start_surfs = collect_records<std::int32_t>(sky, 4, [](auto s) { return rec_i32(s, 0); });
    v.sky_image = TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 40), 6, false, 0));

    ZoneArray sun = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 200), 4, 64, 1));
    if (sun.bytes.size() == 64)
      TW_TRY(drelk_read_asset(r, decode_zone_pointer(sun.bytes, 60), 17, sun.addressable(), sun.slot(60)));

    ZoneArray probes = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 232), 4, 16, rec_u32(hdr, 228)));
    for (std::size_t i = 0; i < probes.bytes.size() / 16; ++i) {
      auto p = rec_element(probes.bytes, i, 16);
      ReflectionProbe probe;
      probe.image = TW_TRY(drelk_read_asset(r, decode_zone_pointer(p, 12), 6, probes.addressable(), probes.slot(16 * i + 12)));
      probe.origin = vec3_at(p, 0);
      v.reflection_probes.push_back(probe);
    }

    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 244), 4, 20, signed_count(rec_i32(hdr, 8))));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 248), 2, 2, signed_count(rec_i32(hdr, 12))));
    ZoneArray cells = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 260), 4, 56, signed_count(rec_i32(hdr, 240))));
    for (std::size_t i = 0; i < cells.bytes.size() / 56; ++i) TW_TRY_VOID(skip_cell(r, rec_element(cells.bytes, i, 56)));

    ZoneArray lms = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 268), 4, 8, signed_count(rec_i32(hdr, 264))));
    for (std::size_t i = 0; i < lms.bytes.size() / 8; ++i) {
      auto l = rec_element(lms.bytes, i, 8);
      WorldLightmap lm;
      lm.primary = TW_TRY(drelk_read_asset(r, decode_zone_pointer(l, 0), 6, lms.addressable(), lms.slot(8 * i)));
      lm.secondary = TW_TRY(drelk_read_asset(r, decode_zone_pointer(l, 4), 6, lms.addressable(), lms.slot(8 * i + 4)));
      v.lightmaps.push_back(lm);
    }

    WorldLightGrid& g = v.light_grid;
    for (int k = 0; k < 3; ++k) {
      g.mins[k] = rec_u16(hdr, 280 + 2 * k);
      g.maxs[k] = rec_u16(hdr, 286 + 2 * k);
    }
    g.row_axis = rec_u32(hdr, 292);
    g.col_axis = rec_u32(hdr, 296);
    std::uint64_t rows = 0;
    if (g.row_axis < 3 && g.maxs[g.row_axis] >= g.mins[g.row_axis])
      rows = std::uint64_t(g.maxs[g.row_axis] - g.mins[g.row_axis]) + 1;
    g.row_data_start = collect_u16(TW_TRY(inline_array(r, decode_zone_pointer(hdr, 300), 2, 2, rows)).bytes);
    auto raw = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 308), 1, 1, rec_u32(hdr, 304))).bytes;
    g.raw_row_data.assign(raw.begin(), raw.end());
    auto entries = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 316), 4, 4, rec_u32(hdr, 312))).bytes;
    g.entries = collect_records<LightGridEntry>(
        entries, 4, [](auto e) { return LightGridEntry{rec_u16(e, 0), rec_u8(e, 2), rec_u8(e, 3)}; });
    auto colours = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 324), 4, 168, rec_u32(hdr, 320))).bytes;
    g.colors = collect_colour_triples(colours);

    auto models = TW_TRY(array_at(r, decode_zone_pointer(hdr, 340), 4, 56, signed_count(rec_i32(hdr, 336))));
    v.models = collect_records<WorldModel>(models, 56, [](auto m) {
      return WorldModel{vec3_at(m, 24), vec3_at(m, 36), rec_u16(m, 48), rec_u16(m, 50)};
    });

    ZoneArray memory = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 376), 4, 8, signed_count(rec_i32(hdr, 372))));
    for (std::size_t i = 0; i < memory.bytes.size() / 8; ++i)
      TW_TRY(drelk_read_asset(r, decode_zone_pointer(memory.bytes, 8 * i), 4, memory.addressable(), memory.slot(8 * i)));

    v.vertices = copy_records<WorldVertex>(TW_TRY(array_at(r, decode_zone_pointer(hdr, 52), 4, 44, rec_u32(hdr, 48))));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 64), 1, 1, rec_u32(hdr, 60)));

    SunFlare& f = v.sun_flare;
    f.has_valid_data = rec_u8(hdr, 380) != 0;
    f.sprite_material = TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 384), 4, false, 0));
    f.flare_material = TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 388), 4, false, 0));
    float* floats1[] = {&f.sprite_size, &f.flare_min_size, &f.flare_min_dot, &f.flare_max_size, &f.flare_max_dot,
                        &f.flare_max_alpha};
    for (int k = 0; k < 6; ++k) *floats1[k] = rec_f32(hdr, 392 + 4 * k);
    f.flare_fade_in_time = rec_i32(hdr, 416);
    f.flare_fade_out_time = rec_i32(hdr, 420);
    f.blind_min_dot = rec_f32(hdr, 424);
    f.blind_max_dot = rec_f32(hdr, 428);
    f.blind_max_darken = rec_f32(hdr, 432);
    f.blind_fade_in_time = rec_i32(hdr, 436);
    f.blind_fade_out_time = rec_i32(hdr, 440);
    f.glare_min_dot = rec_f32(hdr, 444);
    f.glare_max_dot = rec_f32(hdr, 448);
    f.glare_max_lighten = rec_f32(hdr, 452);
    f.glare_fade_in_time = rec_i32(hdr, 456);
    f.glare_fade_out_time = rec_i32(hdr, 460);
    f.sun_fx_position = vec3_at(hdr, 464);

    TW_TRY(drelk_read_asset(r, decode_zone_pointer(hdr, 540), 6, false, 0));

    const std::uint64_t primary_lights = rec_u32(hdr, 220);
    ZoneArray shadow = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 572), 4, 12, primary_lights));
    for (std::size_t i = 0; i < shadow.bytes.size() / 12; ++i) {
      auto s = rec_element(shadow.bytes, i, 12);
      TW_TRY(inline_array(r, decode_zone_pointer(s, 4), 2, 2, rec_u16(s, 0)));
      TW_TRY(inline_array(r, decode_zone_pointer(s, 8), 2, 2, rec_u16(s, 2)));
    }
    ZoneArray regions = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 576), 4, 8, primary_lights));
    for (std::size_t i = 0; i < regions.bytes.size() / 8; ++i) {
      auto reg = rec_element(regions.bytes, i, 8);
      ZoneArray hulls = TW_TRY(inline_array(r, decode_zone_pointer(reg, 4), 4, 80, rec_u32(reg, 0)));
      for (std::size_t k = 0; k < hulls.bytes.size() / 80; ++k) {
        auto h = rec_element(hulls.bytes, k, 80);
        TW_TRY(inline_array(r, decode_zone_pointer(h, 76), 4, 20, rec_u32(h, 72)));
      }
    }

    const std::uint64_t smodels = rec_u32(hdr, 580);
    const std::uint64_t static_surfs = std::uint64_t(rec_u32(hdr, 584)) + rec_u32(hdr, 588);
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 652), 2, 2, static_surfs));
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 656), 4, 28, smodels));
    ZoneArray surfs = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 660), 4, 48, signed_count(rec_i32(hdr, 24))));
    for (std::size_t i = 0; i < surfs.bytes.size() / 48; ++i) {
      auto s = rec_element(surfs.bytes, i, 48);
      WorldSurface ws;
      ws.material = TW_TRY(drelk_read_asset(r, decode_zone_pointer(s, 16), 4, surfs.addressable(), surfs.slot(48 * i + 16)));
      ws.first_vertex = rec_i32(s, 4);
      ws.vertex_count = rec_u16(s, 8);
      ws.tri_count = rec_u16(s, 10);
      ws.base_index = rec_i32(s, 12);
      ws.lightmap_index = rec_u8(s, 20);
      ws.reflection_probe_index = rec_u8(s, 21);
      ws.primary_light_index = rec_u8(s, 22);
      ws.flags = rec_u8(s, 23);
      ws.mins = vec3_at(s, 24);
      ws.maxs = vec3_at(s, 36);
      v.surfaces.push_back(ws);
    }
    TW_TRY(inline_array(r, decode_zone_pointer(hdr, 664), 4, 32, signed_count(rec_i32(hdr, 224))));
    ZoneArray insts = TW_TRY(inline_array(r, decode_zone_pointer(hdr, 668), 4, 76, smodels));
    for (std::size_t i = 0; i < insts.bytes.size() / 76; ++i) {
      auto s = rec_element(insts.bytes, i, 76);
      StaticModelInstance m;
      m.model = TW_TRY(drelk_read_asset(r, decode_zone_pointer(s, 56), 3, insts.addressable(), insts.slot(76 * i + 56)));
      m.cull_dist = rec_f32(s, 0);
      m.origin = vec3_at(s, 4);
      for (int k = 0; k < 3; ++k) m.axis[k] = vec3_at(s, 16 + 12 * k);
      m.scale = rec_f32(s, 52);
      m.flags = rec_u8(s, 72);
      v.static_models.push_back(m);
    }

    v.sun.name = rec_text(hdr, 72, 64);
    v.sun.ambient_scale = rec_f32(hdr, 136);
    v.sun.ambient_color = vec3_at(hdr, 140);
    v.sun.diffuse_fraction = rec_f32(hdr, 152);
    v.sun.sun_light = rec_f32(hdr, 156);
    v.sun.sun_color = vec3_at(hdr, 160);
    v.sun.diffuse_color = vec3_at(hdr, 172);
    v.sun.angles = vec3_at(hdr, 188);
    v.sun_color_from_map = vec3_at(hdr, 204);
    v.mins = vec3_at(hdr, 344);
    v.maxs = vec3_at(hdr, 356);
    for (int k = 0; k < 6; ++k) v.surface_ranges[k] = rec_u32(hdr, 592 + 4 * k);
    return {};
  };
  auto done = body();
  zone_pop_block(r);
  if (!done) return base::fail(std::move(done).error());
  return v;
}

}  // namespace drelk::hand
