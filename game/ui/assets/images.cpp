#include "game/ui/assets/images.hpp"

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "drelk/zone/kinds.hpp"
#include "game/ui/assets/builtin.hpp"
#include "game/ui/assets/generated.hpp"

namespace ui::assets {
namespace {

std::optional<UiImage> add_picture(textures::CpuImage image, const ImageAdder& add) {
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  auto id = add(std::move(image));
  if (!id) return std::nullopt;
  return UiImage{*id, w, h};
}

}  // namespace

std::string ui_image_key(std::string_view name) {
  while (name.starts_with(',')) name.remove_prefix(1);
  return base::to_ascii_lower(name);
}

std::optional<std::string> material_texture_image(const drelk::Zone& zone, std::size_t material_asset) {
  if (material_asset >= zone.assets.size()) return std::nullopt;
  const auto* m = std::get_if<drelk::MaterialAsset>(&zone.assets[material_asset].value);
  if (!m || m->textures.empty() || m->textures[0].image.empty()) return std::nullopt;
  const std::uint32_t i = *m->textures[0].image.index;
  if (i >= zone.assets.size()) return std::nullopt;
  const auto* image = std::get_if<drelk::ImageAsset>(&zone.assets[i].value);
  if (!image) return std::nullopt;
  return image->name;
}

std::optional<UiImage> ui_assets_load(const UiContent& content, ImageCache& cache, std::string_view name,
                                      const ImageAdder& add) {
  const std::string key = ui_image_key(name);
  if (auto it = cache.by_key.find(key); it != cache.by_key.end()) return it->second;

  // Pictures the program draws itself.
  if (auto generated = generated_ui_image(key)) {
    if (generated->cacheable) {
      auto found = add_picture(std::move(generated->image), add);
      if (found) cache.by_key[key] = found;
      return found;
    }
    return add_picture(std::move(generated->image), add);
  }
  if (is_generated_name(key)) return std::nullopt;  // a generator name whose numbers do not read

  // Pictures the program carries as PNG files; one that does not decode stays missing.
  if (auto png = builtin_picture_png(key)) {
    auto image = decode_builtin_picture(*png);
    if (!image) return cache.by_key[key] = std::nullopt;
    auto found = add_picture(std::move(*image), add);
    if (found) cache.by_key[key] = found;
    return found;
  }

  // The base game's images: the material's image, an alias, or the key itself.
  std::string image_name = key;
  if (auto m = content.materials.find(key); m != content.materials.end()) {
    const auto [zone, asset] = m->second;
    if (zone < content.zones.size())
      if (auto n = material_texture_image(*content.zones[zone], asset)) image_name = *n;
  } else if (auto a = content.image_aliases.find(key); a != content.image_aliases.end()) {
    image_name = a->second;
  }
  auto found = textures::load_game_texture(
      cache.harnak_textures, image_name, true, content.archives.get(),
      [&](textures::CpuImage image) { return add_picture(std::move(image), add); },
      textures::UpscaleSource{});
  if (!found) spdlog::debug("ui material {} not found", key);
  cache.by_key[key] = found;
  return found;
}

}  // namespace ui::assets
