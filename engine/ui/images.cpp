/*
 * Keeps the UI's images in two tables that must agree: one from name to image, one from image id
 * to pixel size. Adding goes through insert, which writes both, and remove clears both and
 * releases the image in RenderAssets. The material functions at the end translate a UiMaterial
 * into the renderer's CustomMaterial, whether it is added or overwritten.
 */
#include "engine/ui/images.hpp"

namespace eng {

// An ordinary image under a taken name is overwritten in place, so its id stays valid for nodes
// that already hold it. A render target under that name is removed instead, and the new image gets
// a new id.
ImageId UiImages::add(RenderAssets& assets, std::string name, Image image) {
  // Read before `image` is moved from.
  const glm::uvec2 size{image.width, image.height};
  if (auto it = by_name_.find(name); it != by_name_.end() && !it->second.render_target) {
    assets.set_image(it->second.image, std::move(image));
    it->second.size = size;
    sizes_[it->second.image.value] = size;
    return it->second.image;
  }
  if (auto it = by_name_.find(name); it != by_name_.end()) remove(assets, name);
  const ImageId id = assets.add_image(std::move(image));
  insert(std::move(name), {id, size, false});
  return id;
}

ImageId UiImages::add_render_target(RenderAssets& assets, std::string name, glm::uvec2 size) {
  if (by_name_.contains(name)) remove(assets, name);
  const ImageId id = assets.add_render_target(size);
  insert(std::move(name), {id, size, true});
  return id;
}

void UiImages::insert(std::string name, UiImage image) {
  sizes_[image.image.value] = image.size;
  by_name_[std::move(name)] = image;
}

// The name entry is erased last because the two calls before it read the image id through its
// iterator.
void UiImages::remove(RenderAssets& assets, std::string_view name) {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return;
  assets.remove_image(it->second.image);
  sizes_.erase(it->second.image.value);
  by_name_.erase(it);
}

std::optional<UiImage> UiImages::find(std::string_view name) const {
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return std::nullopt;
  return it->second;
}

glm::uvec2 UiImages::size_of(ImageId id) const {
  auto it = sizes_.find(id.value);
  return it == sizes_.end() ? glm::uvec2(0) : it->second;
}

namespace {
CustomMaterial to_custom(const UiMaterial& m) {
  CustomMaterial c;
  c.vertex_shader = "embedded://eng/render/overlay.vert";
  c.fragment_shader = m.fragment_shader;
  c.uniform_data = m.uniform_data;
  c.textures = {m.texture};
  c.textures.insert(c.textures.end(), m.more_textures.begin(), m.more_textures.end());
  c.alpha_mode = m.additive ? AlphaMode::add() : AlphaMode::blend();
  c.cull_mode = CullMode::None;
  return c;
}
}  // namespace

MaterialId add_ui_material(RenderAssets& assets, const UiMaterial& material) {
  return assets.add_material(to_custom(material));
}
void set_ui_material(RenderAssets& assets, MaterialId id, const UiMaterial& material) {
  assets.set_material(id, to_custom(material));
}

}  // namespace eng
