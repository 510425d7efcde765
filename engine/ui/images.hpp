#pragma once
// Images the UI shows, registered at run time by name, with their pixel
// sizes; render targets among them can be drawn into by cameras or UI trees.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "engine/render/render_plugin.hpp"

namespace eng {

struct UiImage {
  ImageId image;
  glm::uvec2 size{0, 0};
  bool render_target = false;
};

class UiImages {
 public:
  // Uploads `image` (through RenderAssets) under `name`, replacing an image
  // already registered under it.
  ImageId add(RenderAssets& assets, std::string name, Image image);
  // A render target of `size` under `name`; cameras render into it with
  // RenderTarget::to_image and image nodes show it.
  ImageId add_render_target(RenderAssets& assets, std::string name, glm::uvec2 size);
  // Registers an image uploaded elsewhere.
  void insert(std::string name, UiImage image);
  void remove(RenderAssets& assets, std::string_view name);
  // By exact name; none when unknown.
  std::optional<UiImage> find(std::string_view name) const;
  // Pixel size of a registered image (0, 0 when unknown).
  glm::uvec2 size_of(ImageId id) const;
  std::size_t size() const { return by_name_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, UiImage, Hash, std::equal_to<>> by_name_;
  std::unordered_map<std::uint32_t, glm::uvec2> sizes_;
};

// A UI material: its own fragment stage (an embedded:// path whose source
// includes "embedded://eng/render/overlay_io.glsl"), a std140 uniform block
// at set 1 binding 0 when not empty, a texture at binding 1 and any further
// textures at bindings 2 onwards.
struct UiMaterial {
  std::string fragment_shader;
  std::vector<std::uint8_t> uniform_data;
  ImageId texture;
  std::vector<ImageId> more_textures;
  bool additive = false;  // blended source one, destination one (else straight alpha)
};
MaterialId add_ui_material(RenderAssets& assets, const UiMaterial& material);
void set_ui_material(RenderAssets& assets, MaterialId id, const UiMaterial& material);

}  // namespace eng
