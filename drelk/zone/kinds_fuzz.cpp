// Fuzz entry: a valid zone holding every larger hand-read kind (material with
// technique set and images, model, clip map, world), built with the writers,
// with the input's byte edits applied; brush models are taken from what reads.
#include <cstdint>
#include <span>
#include <vector>

#include "drelk/zone/brushes.hpp"
#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace {

// Builds the seed bytes on the first call and returns the same const vector on later ones, so a
// caller that edits must work on a copy.
const std::vector<std::uint8_t>& seed() {
  static const std::vector<std::uint8_t> image = [] {
    using namespace testing::drelk;
    ZoneWriter w;
    w.script_strings({"tag_origin", "j_head"});
    // The entries name the asset kinds in the order of the writes below: material, model, clip
    // map, world, then a lone image. The two orders must stay in step.
    w.asset_list({{4}, {3}, {10}, {16}, {6}});
    ImageSpec img;
    img.name = "img";
    img.pixels = ImagePixelsSpec{};
    img.pixels->data.assign(16, 1);
    MaterialSpec m;
    m.name = "mtl";
    TechniqueSetSpec ts;
    ts.name = "ts";
    PassSpec pass;
    pass.vertex_shader = ShaderSpec{"vs", {1, 2, 3, 4}, true};
    pass.arg_counts = {1, 0, 0};
    pass.args = {{1, 0, kInline, {1, 2, 3, 4}}};
    ts.techniques = {{0, {"t", {pass}}}};
    m.technique_set = ts;
    TextureSpec water;
    water.semantic = 11;
    water.water = WaterSpec{2, 2, true, img};
    m.textures = {texture(2, img), water};
    m.constants = {{1, "c", {1, 2, 3, 4}}};
    m.state_bits = {{1, 2}};
    write_material(w, m);
    ModelSpec model;
    model.name = "model";
    // Two bones with one root leave 2 - 1 = 1 entry for parents, quats and trans, while the names
    // and base matrices have one per bone.
    model.num_bones = 2;
    model.num_root_bones = 1;
    model.bone_names = {0, 1};
    model.parents = {0};
    model.quats = {{0, 0, 0, 1}};
    model.trans = {{1, 2, 3}};
    model.base_mats.resize(2);
    SurfaceSpec surf;
    surf.blend_counts = {1, 0, 0, 0};
    surf.blend_data = {0};
    surf.vertices.resize(3);
    surf.triangles = {{0, 1, 2}};
    surf.rigid_lists = {{0, 3, 0, 1}};
    model.surfaces = {surf};
    model.materials = {ref(0x40000000u)};
    model.lods = {{100, 1, 0}};
    model.coll_surfs = {{{{0, 0, 1, 5, 1, 0, 0, 2, 0, 1, 0, 3}}, {}, {}, 0, 0}};
    model.bone_info = true;
    model.phys_preset = "preset";
    model.phys_brush_sides = 2;
    model.phys_edges = 3;
    write_model(w, model);
    ClipMapSpec c;
    c.name = "clip";
    for (int i = 0; i < 6; ++i) c.planes.push_back({{1, 0, 0}, float(i)});
    c.materials = {{"m", 0, 1}};
    for (std::uint32_t i = 0; i < 6; ++i) c.sides.push_back(clip_side(i, 0));
    c.brushes = {clip_brush({-1, -1, -1}, {1, 1, 1}, 0, 3), clip_brush({0, 0, 0}, {2, 2, 2}, 3, 3)};
    // Children are offsets from their own node: node 0 leads to nodes 1 and 2, which are leaves
    // holding brushes 0 and 1.
    c.leaf_brush_nodes = {{{}, {1, 2}}, {{0}, {}}, {{1}, {}}};
    c.submodels = {{{}, {}, 0, 0}, {{}, {}, 0, 0}};
    c.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    c.tri_indices = {0, 1, 2};
    c.map_ents = std::pair<std::string, std::string>{"ents", "{\n\"classname\" \"worldspawn\"\n}\n"};
    write_clip_map(w, c);
    WorldSpec world;
    world.name = "world";
    world.indices = {0, 1, 2};
    world.vertices.resize(3);
    world.materials = {m};
    world.surfaces = {{0, 0, 3, 1, 0}};
    world.models = {{{}, {}, 1, 0}};
    world.lightmaps = {{img, img}};
    world.probes = {{img, {0, 0, 0}}};
    drelk::WorldLightGrid g;
    g.maxs = {1, 1, 1};
    g.row_data_start = {0, 0};
    g.raw_row_data = {0, 0, 1, 0, 0, 0, 1, 0};
    g.entries = {{0, 0, 0}};
    g.colors.resize(1);
    world.light_grid = g;
    world.portal_cell_words = {ref(0x40000000u)};
    world.static_models = {{model, {0, 0, 0}}};
    write_world(w, world);
    write_image(w, img);
    return w.image();
  }();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> z = seed();
  // Byte 0 is kept for the truncation below. Each later group of three is a big-endian offset and
  // a new value: 01 02 FF writes FF at 0x0102 = 258, modulo the zone size. One or two bytes left
  // over are ignored.
  for (std::size_t i = 1; i + 2 < size; i += 3) {
    std::size_t at = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % z.size();
    z[at] = data[i + 2];
  }
  // The top bit turns truncation on and the low seven give the part kept in 128ths: 0xC0 keeps
  // 64/128, half, and 0x80 keeps nothing. It must follow the edits, which take a modulo by the
  // size.
  if (size > 0 && (data[0] & 0x80)) z.resize(z.size() * (data[0] & 0x7F) / 128);
  auto zone = drelk::drelk_read_zone(z);
  // A rejected zone is an ordinary outcome, not a finding.
  if (!zone) return 0;
  for (const drelk::ZoneAsset& a : zone->assets)
    if (const auto* clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) {
      (void)drelk::submodel_brush_set(*clip);
      // The cap of eight bounds the work when an edit inflates the submodel count.
      for (std::size_t s = 0; s < clip->submodels.size() && s < 8; ++s) (void)drelk::submodel_brushes(*clip, s);
    }
  return 0;
}
