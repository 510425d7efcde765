#pragma once
// For prop tests: a written zone with two one-panel models and the content
// record over it, its materials' normal and specular maps already loaded.
//   "test_crate": material "test/crate", surface-type bits 0b1000, with a
//     colour map "$white", a normal map and a specular map;
//   "test_plain": material "test/plain" with only the colour map.
// Each panel is 24 x 36 inches facing Harnak -y (engine +z), from x -12 to
// 12 and z 0 to 36.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/reader.hpp"
#include "engine/render/image.hpp"
#include "game/content/content.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace props::test {

namespace tw = testing::drelk;

inline constexpr const char* kNormalName = "test_crate_nml";
inline constexpr const char* kSpecularName = "test_crate_spc";
inline constexpr std::uint32_t kCrateSurfaceBits = 0b1000;

inline tw::SurfaceSpec prop_panel() {
  auto vertex = [](float x, float z, float u, float v) {
    drelk::PackedVertex pv{};
    pv.position = {x, 0, z};
    pv.normal = 0x3F7F007Fu;   // -y
    pv.tangent = 0x3F7F7FFEu;  // +x
    pv.binormal_sign = 1.0f;
    pv.color = {255, 255, 255, 255};
    pv.tex_coord = (u > 0 ? 0x3C00u << 16 : 0u) | (v > 0 ? 0x3C00u : 0u);
    return pv;
  };
  tw::SurfaceSpec s;
  s.vertices = {vertex(-12, 0, 0, 1), vertex(12, 0, 1, 1), vertex(12, 36, 1, 0), vertex(-12, 36, 0, 0)};
  // Wound clockwise as seen from -y, the side the panel faces.
  s.triangles = {{0, 2, 1}, {0, 3, 2}};
  s.rigid_lists = {{0, 4, 0, 2}};
  return s;
}

inline tw::MaterialSpec prop_material(std::string name, bool maps, std::uint32_t bits) {
  tw::MaterialSpec m;
  m.name = std::move(name);
  m.sort_key = 1;
  m.surface_type_bits = bits;
  tw::TechniqueSetSpec ts;
  ts.name = "l_prop";
  m.technique_set = ts;
  auto image = [](const char* n) {
    tw::ImageSpec i;
    i.name = n;
    return i;
  };
  m.textures = {tw::texture(2, image("$white"))};
  if (maps) {
    m.textures.push_back(tw::texture(5, image(kNormalName)));
    m.textures.push_back(tw::texture(8, image(kSpecularName)));
  }
  return m;
}

inline tw::ModelSpec prop_model(std::string name, tw::MaterialSpec material) {
  tw::ModelSpec m;
  m.name = std::move(name);
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {0};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  m.surfaces = {prop_panel()};
  m.materials = {std::move(material)};
  m.lods = {{0, 1, 0}};
  m.mins = {-12, 0, 0};
  m.maxs = {12, 0, 36};
  return m;
}

struct PropMaps {
  eng::Handle<eng::Image> normal, specular;
};

// The content over the written zone; the two maps go into `images` and the
// texture cache under the names and colour spaces the model materials load
// them with (a flat normal; a white, fully glossy specular map).
inline content::Content prop_content(eng::Assets<eng::Image>& images, PropMaps& maps) {
  tw::ZoneWriter w;
  w.script_strings({"tag_origin"});
  w.asset_list({{3}, {3}});
  tw::write_model(w, prop_model("test_crate", prop_material("test/crate", true, kCrateSurfaceBits)));
  tw::write_model(w, prop_model("test_plain", prop_material("test/plain", false, 0)));
  auto z = drelk::drelk_read_zone(w.image());
  EXPECT_TRUE(z) << z.error().to_string();
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  if (z) zones->push_back(std::move(*z));
  content::Content c = content::new_model_spawn_ctx(zones, nullptr);
  maps.normal = images.add(eng::Image::solid(1, 1, {128, 128, 255, 255}, eng::ImageFormat::Rgba8Unorm));
  maps.specular = images.add(eng::Image::solid(1, 1, {255, 255, 255, 255}));
  c.texture_cache.store(kNormalName, false, maps.normal);
  c.texture_cache.store(kSpecularName, true, maps.specular);
  return c;
}

}  // namespace props::test
