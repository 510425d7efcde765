#pragma once
// The sample install's plain lit material: technique set "sample_lit" and one
// colour image, whose pixels come from the archive (or are drawn later); and
// the pictures' material of the menus and the HUD.
#include <cstdint>
#include <string>
#include <utility>

#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {

// The name hash of the colour map's sampler.
inline constexpr std::uint32_t kColourHash = 0xA0EC0ED7u;

inline testing::drelk::ImageSpec colour_image(std::string name, std::uint16_t size, std::uint8_t semantic = 2) {
  testing::drelk::ImageSpec s;
  s.name = std::move(name);
  s.width = size;
  s.height = size;
  s.semantic = semantic;
  return s;
}

inline testing::drelk::MaterialSpec lit_material(std::string name, std::string image, std::uint16_t size,
                                                 std::string technique = "sample_lit") {
  testing::drelk::MaterialSpec s;
  s.name = std::move(name);
  s.sort_key = 1;
  testing::drelk::TechniqueSetSpec ts;
  ts.name = std::move(technique);
  s.technique_set = ts;
  s.textures = {testing::drelk::texture(2, colour_image(std::move(image), size), kColourHash)};
  return s;
}

// A picture the menus and the HUD draw: no technique set, one colour map of
// the named image (w by h pixels).
inline testing::drelk::MaterialSpec picture_material(std::string name, std::string image, std::uint16_t w,
                                                     std::uint16_t h) {
  testing::drelk::MaterialSpec s;
  s.name = std::move(name);
  testing::drelk::ImageSpec is;
  is.name = std::move(image);
  is.width = w;
  is.height = h;
  is.semantic = 2;
  testing::drelk::TextureSpec t;
  t.semantic = 2;
  t.name_hash = kColourHash;
  t.image = is;
  s.textures = {t};
  return s;
}

}  // namespace sample_install
