#pragma once
// Compute passes and storage buffers in the render world. Systems of the
// Extract schedule that run after RenderSystems::Extract and before
// RenderSystems::Render fill ComputePasses (emptied at every extraction);
// the render system resolves what they name and records them with the
// frame: in the render world's phase, before every camera, or in a camera's
// (right before the first camera of that order draws). Storage buffers are
// assets: their GPU copies are made when a pass or material first names
// them and follow their Modified/Removed events (eng::StorageBuffer, in
// render_plugin.hpp, since custom materials name them too).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "base/error.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/render_plugin.hpp"

namespace eng {

// One resource of a dispatch (see render::ComputeBinding), named by asset.
struct ComputeBindingRef {
  render::ComputeBindingKind kind = render::ComputeBindingKind::Uniform;
  std::vector<std::uint8_t> uniform_data;
  ImageRef image;
  std::optional<ImageSampler> sampler;
  Handle<StorageBuffer> buffer;

  static ComputeBindingRef uniform(std::vector<std::uint8_t> data) {
    ComputeBindingRef b;
    b.uniform_data = std::move(data);
    return b;
  }
  static ComputeBindingRef texture(ImageRef image, std::optional<ImageSampler> sampler = std::nullopt) {
    ComputeBindingRef b;
    b.kind = render::ComputeBindingKind::Texture;
    b.image = std::move(image);
    b.sampler = sampler;
    return b;
  }
  static ComputeBindingRef storage_image(ImageRef image) {
    ComputeBindingRef b;
    b.kind = render::ComputeBindingKind::StorageImage;
    b.image = std::move(image);
    return b;
  }
  static ComputeBindingRef read_only(Handle<StorageBuffer> buffer) {
    ComputeBindingRef b;
    b.kind = render::ComputeBindingKind::ReadOnlyBuffer;
    b.buffer = std::move(buffer);
    return b;
  }
  static ComputeBindingRef read_write(Handle<StorageBuffer> buffer) {
    ComputeBindingRef b;
    b.kind = render::ComputeBindingKind::ReadWriteBuffer;
    b.buffer = std::move(buffer);
    return b;
  }
};

struct ComputeDispatchRef {
  std::string shader;  // embedded:// path ending in ".comp"
  std::vector<ComputeBindingRef> bindings;
  glm::uvec3 groups{1, 1, 1};
};

// A copy of `source`'s first level (every layer) into `destination`, of the
// same size, layers and format (see render::ComputeImageCopy).
struct ComputeImageCopyRef {
  ImageRef source;
  ImageRef destination;
};

// One pass: its dispatches in order inside the GPU span `gpu_span`
// (diagnostics "render/<gpu_span>/elapsed_gpu"; "compute" when empty), then
// its image copies.
struct ComputePassRef {
  std::string gpu_span;
  std::optional<int> camera_order;  // none: the render world's phase
  std::vector<ComputeDispatchRef> dispatches;
  std::vector<ComputeImageCopyRef> copies{};
};

// Render-world resource: this frame's compute passes.
struct ComputePasses {
  std::vector<ComputePassRef> passes;
};

// A storage buffer's contents as the GPU last left them (waits for the GPU).
// Fails before the renderer exists or for a buffer nothing has used.
base::Result<std::vector<std::uint8_t>> read_storage_buffer(World& world, const Handle<StorageBuffer>& buffer);
// Layer `layer` of a storage image's first level as stored (waits for the GPU).
base::Result<std::vector<std::uint8_t>> read_storage_image(World& world, const ImageRef& image, std::uint32_t layer);

}  // namespace eng
