#pragma once
// Pictures the menus ask for by name: the base game's materials and images
// (read from the install's archives), and the pictures the program draws
// itself. Each name is looked up once per content, whether or not the image
// store took the picture (without a renderer it takes none, and the menus
// must not decode the picture again every frame); misses of the base game's
// images are remembered (and logged once).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "engine/render/frame.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/ui/record_set.hpp"

namespace gunmodel {
struct CustomCamo;
}

namespace ui::frontend {
struct FontAtlases;
}

namespace grenmark {
struct GrenmarkTables;
}
namespace ostvald {
struct OstvaldCatalog;
}
namespace tosvik {
struct SorrelTables;
}

namespace ui::assets {

struct UiImage {
  eng::render::ImageId image;
  float width = 0, height = 0;  // pixels as stored
  friend bool operator==(const UiImage&, const UiImage&) = default;
};

// Takes a decoded picture into the engine's image store; none when it cannot.
using ImageAdder = std::function<std::optional<eng::render::ImageId>(textures::CpuImage)>;

// Decodes a built-in picture's PNG bytes (decode_builtin_picture).
using PictureDecoder = std::function<std::optional<textures::CpuImage>(std::span<const std::uint8_t>)>;

// The lookup's caches, one per content.
// The optional games' image indexes that the lookup reads for the names
// "ulkor/...", "tosvik/..." and "peskar/..." and for the Grenmark retry of
// the base game's names; null where that game's index does not exist.
struct GameImageIndexes {
  const ostvald::OstvaldCatalog* ostvald = nullptr;
  const tosvik::SorrelTables* sorrel = nullptr;
  const grenmark::GrenmarkTables* grenmark = nullptr;
};
// The run's indexes (each built once, on first use).
GameImageIndexes run_game_image_indexes();

struct ImageCache {
  std::unordered_map<std::string, std::optional<UiImage>> by_key;
  // The mounted archive set's images (the base game's, the user maps' and
  // Sorrel's, and Sorrel's named images).
  textures::TextureCache<UiImage> harnak_textures;
  textures::TextureCache<UiImage> ostvald_textures;
  textures::TextureCache<UiImage> grenmark_textures;
  // None: the run's indexes, asked for when a name needs them.
  std::optional<GameImageIndexes> game_images;
  // Custom camo swatches by key, with the design each was drawn from: drawn
  // again only when the design stored under the key is another one.
  std::unordered_map<std::string, std::pair<std::shared_ptr<const gunmodel::CustomCamo>, std::optional<UiImage>>>
      camo_swatches;
  PictureDecoder decode_picture;  // none: decode_builtin_picture
};

// Puts the texture filter (the settings record's) on the caches of the game
// textures the pictures come from; it applies to the pictures loaded next.
void ui_image_texture_filter(ImageCache& cache, std::uint16_t filter);

// The lookup key: leading commas removed, ASCII lower-cased.
std::string ui_image_key(std::string_view name);

// The store's registrations. `ui_image_insert` puts `image` under the
// lower-cased name (none marks the name as missing), replacing what was there;
// `ui_image_ready` tells whether the name holds a usable image.
void ui_image_insert(ImageCache& cache, std::string_view name, std::optional<UiImage> image);
bool ui_image_ready(const ImageCache& cache, std::string_view name);
// Shows `image` for the lower-cased `material`, only where no material of
// that name is indexed and no alias holds it yet.
void ui_material_alias(UiContent& content, std::string_view material, std::string_view image);

// The image of a name, or none. Never reports an error. The front end's
// font atlases ("next:font_...") are found in the app's `fonts` only, the
// custom camos' swatches ("tarnwick_ccamo_3xx") in its `custom_camos` only.
std::optional<UiImage> ui_assets_load(const UiContent& content, ImageCache& cache, std::string_view name,
                                      const ImageAdder& add, frontend::FontAtlases* fonts = nullptr,
                                      const gunmodel::CamoTable* custom_camos = nullptr);

}  // namespace ui::assets
