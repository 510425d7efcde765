#include "game/ui/assets/images.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "drelk/zone/kinds.hpp"
#include "drelk/qzi/qzi.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/ui/assets/builtin.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/gunmodel/custom_camo_image.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/sorrel/tables.hpp"
#include "game/ui/assets/generated.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/frontend/font.hpp"
#include "game/ui/hud/modern/art.hpp"
#include "game/ui/hud/modern/sprites.hpp"
#include "tosvik/guns/tables.hpp"

namespace ui::assets {
namespace {

std::optional<UiImage> add_picture(textures::CpuImage image, const ImageAdder& add) {
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  auto id = add(std::move(image));
  if (!id) return std::nullopt;
  return UiImage{*id, w, h};
}

// The built-in sample design of "tarnwick_ccamo_icon".
std::shared_ptr<const camos::CustomCamo> sample_custom_camo() {
  static const std::shared_ptr<const camos::CustomCamo> sample = [] {
    camos::CustomCamo c;
    c.name = "Custom Camo";
    c.pattern = 6;
    c.count = 3;
    c.scale = 4;
    c.finish = 0;
    c.colours = {camos::Rgb8{96, 104, 58}, {132, 102, 66}, {24, 24, 22}, {186, 160, 116}};
    c.rotation = 0;
    return std::make_shared<const camos::CustomCamo>(std::move(c));
  }();
  return sample;
}

// "tarnwick_ccamo_icon" (the built-in sample design) or "tarnwick_ccamo_" and a
// camo id 300 to 308 (a saved design, or the editor's live one). Designs
// change: a swatch is drawn again when the table holds another design under
// its id than the one it was drawn from (the table keeps an unchanged design's
// record), and only then.
std::optional<UiImage> custom_camo_swatch(const UiContent& content, ImageCache& cache, const std::string& key,
                                          std::string_view rest, const ImageAdder& add,
                                          const gunmodel::CamoTable* custom_camos) {
  std::shared_ptr<const camos::CustomCamo> camo;
  if (rest == "icon") {
    camo = sample_custom_camo();
  } else {
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty() || rest.size() > 9 || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    if (custom_camos) camo = gunmodel::custom_camo_at(*custom_camos, std::stoi(std::string(rest)));
  }
  if (!camo) return std::nullopt;
  if (auto it = cache.camo_swatches.find(key); it != cache.camo_swatches.end() && it->second.first == camo)
    return it->second.second;
  eng::Image full = gunmodel::custom_camo_image(*camo, content.archives.get());
  textures::CpuImage image;
  image.width = full.width;
  image.height = full.height;
  image.format = textures::TextureFormat::Rgba8UnormSrgb;
  full.data.resize(std::size_t(full.width) * full.height * 4);  // the first level
  image.data = std::move(full.data);
  image.sampler.engine_default = true;
  auto found = add_picture(std::move(image), add);
  cache.camo_swatches[key] = {std::move(camo), found};
  return found;
}

// An image of an optional game's own archives, through that game's cache.
std::optional<UiImage> load_from(textures::TextureCache<UiImage>& cache, const std::string& image_name,
                                 const drelk::QzdArchiveSet* archives, const ImageAdder& add) {
  if (archives == nullptr) return std::nullopt;
  return textures::load_game_texture(
      cache, image_name, true, archives, [&](textures::CpuImage image) { return add_picture(std::move(image), add); },
      textures::UpscaleSource{});
}

std::optional<std::string> ostvald_image_name(const ostvald::OstvaldCatalog& catalog, const std::string& rest) {
  if (auto it = catalog.weapon_icons.find(rest); it != catalog.weapon_icons.end()) return it->second;
  if (!catalog.hud_icons || catalog.hud_icons->poisoned()) return std::nullopt;
  return catalog.hud_icons->with([&](const ostvald::TextMap& map) -> std::optional<std::string> {
    auto it = map.find(rest);
    if (it == map.end()) return std::nullopt;
    return it->second;
  });
}

// A picture of the Sorrel index: block-compressed levels stay compressed,
// the others become RGBA from the first level (as the game's textures do).
std::optional<UiImage> sorrel_picture(const tosvik::TextureLevels& levels, std::uint16_t filter, const ImageAdder& add) {
  drelk::QziImage image;
  image.levels = levels.levels;
  image.width = levels.width;
  image.height = levels.height;
  image.format = static_cast<drelk::QziFormat>(levels.format);
  auto cpu = textures::qzi_to_texture(image, true, filter);
  if (!cpu) return std::nullopt;
  return add_picture(std::move(*cpu), add);
}

const GameImageIndexes& indexes_of(ImageCache& cache) {
  if (!cache.game_images) cache.game_images = run_game_image_indexes();
  return *cache.game_images;
}

// "ulkor/", "tosvik/" and "peskar/" names: looked up in that game's index
// and read from its archives. A miss is not remembered (the indexes fill
// while the games' content loads).
std::optional<std::optional<UiImage>> optional_game_image(ImageCache& cache, const std::string& key,
                                                          const ImageAdder& add) {
  std::optional<UiImage> found;
  if (key.starts_with("ulkor/")) {
    const ostvald::OstvaldCatalog* catalog = indexes_of(cache).ostvald;
    if (catalog == nullptr) return found;
    if (auto name = ostvald_image_name(*catalog, key.substr(6)))
      found = load_from(cache.ostvald_textures, *name, catalog->archives.get(), add);
  } else if (key.starts_with("tosvik/")) {
    const tosvik::SorrelTables* tables = indexes_of(cache).sorrel;
    if (tables == nullptr) return found;
    auto it = tables->images.find(key.substr(7));
    if (it != tables->images.end() && it->second) found = sorrel_picture(*it->second, cache.harnak_textures.filter(), add);
  } else if (key.starts_with("peskar/")) {
    const grenmark::GrenmarkTables* tables = indexes_of(cache).grenmark;
    if (tables == nullptr) return found;
    if (auto name = grenmark::grenmark_overlay_image(*tables, key.substr(7)))
      found = load_from(cache.grenmark_textures, *name, tables->archives.get(), add);
  } else {
    return std::nullopt;
  }
  if (found) cache.by_key[key] = found;
  return found;
}

}  // namespace

GameImageIndexes run_game_image_indexes() {
  return {ostvald::ostvald_catalog(), sorrel::sorrel_tables_if_built(), grenmark::grenmark_tables()};
}

void ui_image_texture_filter(ImageCache& cache, std::uint16_t filter) {
  for (textures::TextureCache<UiImage>* c : {&cache.harnak_textures, &cache.ostvald_textures, &cache.grenmark_textures})
    c->set_filter(filter);
}

std::string ui_image_key(std::string_view name) {
  while (name.starts_with(',')) name.remove_prefix(1);
  return base::to_ascii_lower(name);
}

void ui_image_insert(ImageCache& cache, std::string_view name, std::optional<UiImage> image) {
  cache.by_key[base::to_ascii_lower(name)] = image;
}

bool ui_image_ready(const ImageCache& cache, std::string_view name) {
  const auto it = cache.by_key.find(base::to_ascii_lower(name));
  return it != cache.by_key.end() && it->second.has_value();
}

void ui_material_alias(UiContent& content, std::string_view material, std::string_view image) {
  std::string key = base::to_ascii_lower(material);
  if (content.materials.contains(key)) return;
  content.image_aliases.try_emplace(std::move(key), image);
}

std::optional<UiImage> ui_assets_load(const UiContent& content, ImageCache& cache, std::string_view name,
                                      const ImageAdder& add, frontend::FontAtlases* fonts,
                                      const gunmodel::CamoTable* custom_camos) {
  const std::string key = ui_image_key(name);
  if (auto it = cache.by_key.find(key); it != cache.by_key.end()) return it->second;

  if (key.starts_with("tarnwick_ccamo_"))
    return custom_camo_swatch(content, cache, key, std::string_view(key).substr(15), add, custom_camos);

  // The front end's font atlases, handed over once when built (only the GPU keeps them).
  if (key.starts_with("next:font_")) {
    auto pixels = fonts ? frontend::take_font_atlas_pixels(*fonts, key) : std::nullopt;
    if (!pixels) return std::nullopt;
    textures::CpuImage image;
    image.width = static_cast<std::uint32_t>(pixels->width);
    image.height = static_cast<std::uint32_t>(pixels->height);
    image.format = textures::TextureFormat::Rgba8UnormSrgb;
    image.data = std::move(pixels->rgba);
    image.sampler.u = image.sampler.v = textures::AddressMode::ClampToEdge;
    image.sampler.lod_min = 0;
    image.sampler.lod_max = 32;
    image.sampler.anisotropy = 1;
    auto found = add_picture(std::move(image), add);
    if (found) cache.by_key[key] = found;
    return found;
  }

  // Pictures the program draws itself.
  if (auto generated = generated_ui_image(key)) {
    auto found = add_picture(std::move(generated->image), add);
    if (generated->cacheable) cache.by_key[key] = found;
    return found;
  }
  if (is_generated_name(key)) return std::nullopt;  // a generator name whose numbers do not read

  // Pictures the program carries, made once and kept, also when none could
  // be added; one that does not decode stays missing. Without a decoder of
  // the cache's own the picture is drawn straight to pixels (the same ones
  // its PNG file decodes to): encoding the file only to decode it again took
  // the first frame with a menu open some 80 ms.
  std::optional<textures::CpuImage> image;
  bool builtin = false;
  if (cache.decode_picture) {
    if (auto png = builtin_picture_png(key)) {
      builtin = true;
      image = cache.decode_picture(*png);
    }
  } else if ((image = builtin_picture_image(key))) {
    builtin = true;
  }
  // The sprite-sheet HUD's sheets and icons, the same way.
  if (!builtin && ui::hud::modern::hud_embedded_image_known(key)) {
    builtin = true;
    if (cache.decode_picture) {
      if (auto png = ui::hud::modern::hud_embedded_image(key)) image = cache.decode_picture(*png);
    } else if (auto picture = ui::hud::modern::hud_embedded_picture(key)) {
      image = srgb_picture(picture->width, picture->height, std::move(picture->rgba));
    }
  }
  if (builtin) {
    std::optional<UiImage> found;
    if (image) found = add_picture(std::move(*image), add);
    return cache.by_key[key] = found;
  }

  if (auto optional = optional_game_image(cache, key, add)) return *optional;

  // The base game's images: the material's image, an alias, or the key itself.
  std::string image_name = key;
  if (auto m = content.materials.find(key); m != content.materials.end()) {
    image_name = m->second;
  } else if (auto a = content.image_aliases.find(key); a != content.image_aliases.end()) {
    image_name = a->second;
  }
  auto found = textures::load_game_texture(
      cache.harnak_textures, image_name, true, content.archives.get(),
      [&](textures::CpuImage image) { return add_picture(std::move(image), add); },
      textures::UpscaleSource{});
  // Grenmark's menus name their images as the base game's do.
  if (!found)
    if (const grenmark::GrenmarkTables* grenmark = indexes_of(cache).grenmark)
      found = load_from(cache.grenmark_textures, image_name, grenmark->archives.get(), add);
  if (!found) spdlog::debug("ui material {} not found", key);
  cache.by_key[key] = found;
  return found;
}

}  // namespace ui::assets
