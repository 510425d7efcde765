// The camera effect chain: after a camera with effects draws its lit colour
// into the HDR intermediate, each effect it carries runs as a full-screen
// pass over the camera's rectangle, ping-ponging between two HDR images, and
// the last pass writes the camera's target.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/render/post/post_blocks.hpp"
#include "engine/render/vulkan/vulkan_renderer.hpp"

namespace eng::render::vulkan {

namespace {

// Runs a camera's image effects as full-screen triangles. run_post copies the lit image if asked,
// measures exposure, lists the stages that apply, then walks that list, feeding one stage's output
// to the next until the last writes the target. Stages hand their inputs, rectangles and
// parameters to post_pass in a PostPassDesc and a PostBlock, and multi-pass effects call it
// several times. Scratch images and pipelines come from caches keyed by their properties, while
// PostState keeps exposure and history images between frames until prune_post_states drops them.
constexpr const char* kFullscreen = "embedded://eng/render/post/fullscreen.vert";
// post_image slots beyond the two ping-pong images.
constexpr int kSlotLuminance = 2, kSlotHistogram = 3, kSlotBloom = 4, kSlotSmaaEdges = 20, kSlotSmaaWeights = 21,
              kSlotFog = 22, kSlotGodRaysMask = 23, kSlotGodRays = 24, kSlotGlowA = 25, kSlotGlowB = 26;

// Left, top, right and bottom as fractions of the image: a rectangle at (960, 0) of 960x540 in a
// 1920x1080 image gives {0.5, 0, 1, 0.5}. The image must not have a zero side.
glm::vec4 uv_rect(const ViewRect& r, const GpuImage& img) {
  return {float(r.position.x) / float(img.width), float(r.position.y) / float(img.height),
          float(r.position.x + r.size.x) / float(img.width), float(r.position.y + r.size.y) / float(img.height)};
}

// The tone-mapping stage of a block's choices; the paths live on for the
// passes that name them (the render thread's alone).
const char* tonemap_stage(glm::vec4 params0) {
  // std::map nodes do not move on insertion, so a returned c_str() stays valid while the map
  // lives; a pointer into the local path would dangle. The map has no lock, hence the single
  // thread.
  static std::map<std::string, std::string, std::less<>> paths;
  std::string path = tonemap_stage_path(params0);
  auto it = paths.find(path);
  if (it == paths.end()) it = paths.emplace(path, path).first;
  return it->second.c_str();
}

}  // namespace

// Finds or makes an HDR scratch image for this exact size and slot. Two uses that must not
// overwrite each other within a chain need different slots; a cached image still holds whatever
// was last drawn into it. err is written on failure alone, together with a null return. Callers
// keep the pointer while asking for other slots, so post_images_ has to keep its elements in place
// when it grows.
GpuImage* VulkanRenderer::post_image(std::uint32_t w, std::uint32_t h, int slot, base::Result<void>& err) {
  auto key = std::make_tuple(w, h, slot);
  if (auto it = post_images_.find(key); it != post_images_.end()) return &it->second;
  auto img = make_image(kHdrFormat, w, h, 1, 1, false,
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                            VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT);
  if (!img) {
    err = std::unexpected(img.error());
    return nullptr;
  }
  account_as(*img, GpuMemoryKind::Post);
  return &(post_images_[key] = *img);
}

// Cached by everything that varies between pipelines here; a new varying field in the description
// has to join the key, or two passes would share the wrong pipeline. Blending off replaces what
// was there, additive adds colour and leaves the target's alpha. post_pass leaves samples and
// depth format at their defaults, load_into_msaa sets both.
base::Result<VkPipeline> VulkanRenderer::post_pipeline_for(std::uint32_t program, VkFormat format, bool additive,
                                                           std::uint32_t samples, VkFormat depth_format) {
  const auto key = std::make_tuple(program, format, additive, samples, depth_format);
  if (auto it = post_pipelines_.find(key); it != post_pipelines_.end()) return it->second;
  const Program& p = programs_[program];
  GraphicsPipelineDesc desc;
  desc.layout = p.layout;
  desc.vert = p.vert;
  desc.frag = p.frag;
  desc.samples = samples;
  desc.blend = additive ? blend_added(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE)
                        : blend_off();
  desc.color_formats = {&format, 1};
  desc.depth_format = depth_format;  // a pass drawn inside a camera's main pass
  VkPipeline pipeline;
  TW_VK(make_graphics_pipeline(device_, desc, pipeline));
  post_pipelines_[key] = pipeline;
  return pipeline;
}

// One full-screen pass: `inputs[0]` is read over `source_rect` (bindings 1..n
// are the inputs in order), `out` written over `out_rect`, blended additively
// over what is there when asked.
base::Result<void> VulkanRenderer::post_pass(VkCommandBuffer cmd, const PostPassDesc& desc) {
  const std::uint32_t textures = desc.input_count;
  const std::uint32_t program = TW_TRY(program_for(kFullscreen, desc.fragment, true, textures));
  GpuImage& out = *desc.out;
  // A copy, so the size and rectangle filled in here do not touch the caller's block, which can
  // serve several passes, as it does for the god rays.
  PostBlock block = *desc.block;
  const GpuImage& src = *desc.inputs[0];
  block.source_size = {float(src.width), float(src.height), 1.0f / float(src.width), 1.0f / float(src.height)};
  block.rect = uv_rect(desc.source_rect, src);
  const VkDeviceSize offset = TW_TRY(push_uniform(&block, sizeof block));
  // Transitions are recorded before rendering begins, as barriers like these may not be placed
  // inside it. No input may be the output image, since the second transition would take it out of
  // the readable layout.
  for (std::uint32_t i = 0; i < textures; ++i) transition(cmd, *desc.inputs[i], VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  transition(cmd, out, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);

  const Program& prog = programs_[program];
  const VkDescriptorSet set = TW_TRY(frame_set(prog.set_layout));
  VkDescriptorBufferInfo ubo{ring_.buffer, offset, sizeof(PostBlock)};
  std::array<VkDescriptorImageInfo, kMaxPostInputs> images{};
  std::array<VkWriteDescriptorSet, kMaxPostInputs + 1> writes{};
  writes[0] = descriptor_write(set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &ubo);
  const VkSampler linear = sampler_for(ImageSampler::linear_clamp());
  ImageSampler point_sampler = ImageSampler::linear_clamp();
  point_sampler.mag_filter = point_sampler.min_filter = point_sampler.mipmap_filter = FilterMode::Nearest;
  const VkSampler point = sampler_for(point_sampler);
  // Bit i of nearest_inputs picks the point sampler for input i: 6 is binary 110, so inputs 1 and
  // 2 are read unfiltered and input 0 linearly. Binding 0 holds the uniform block, which moves
  // input i to binding i + 1 and makes textures + 1 writes.
  for (std::uint32_t i = 0; i < textures; ++i) {
    images[i] = {(desc.nearest_inputs >> i) & 1 ? point : linear, desc.inputs[i]->view,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    writes[i + 1] = descriptor_write(set, i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &images[i]);
  }
  vkUpdateDescriptorSets(device_, textures + 1, writes.data(), 0, nullptr);

  // The last step that can fail; it stands before open_span and vkCmdBeginRendering so that an
  // early return leaves neither open.
  const VkPipeline pipeline = TW_TRY(post_pipeline_for(program, out.format, desc.additive));
  const auto span = desc.span ? open_span(cmd, fmt::format("cam{}/post/{}", desc.order, desc.span)) : std::nullopt;
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = out.view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  // Without blending the triangle overwrites the whole render area, so old contents need not be
  // loaded. Additive passes blend with them and need LOAD. Pixels outside the render area are kept
  // either way.
  ca.loadOp = desc.additive ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(desc.out_rect.position.x), int(desc.out_rect.position.y)},
                   {desc.out_rect.size.x, desc.out_rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  vkCmdBeginRendering(cmd, &ri);
  VkViewport viewport{float(desc.out_rect.position.x), float(desc.out_rect.position.y), float(desc.out_rect.size.x),
                      float(desc.out_rect.size.y), 0, 1};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  vkCmdSetScissor(cmd, 0, 1, &ri.renderArea);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  // Set 0 is bound when the caller supplies offsets, as the fog march does; view_offsets then has
  // to hold three values, one per dynamic offset. Other passes use set 1 alone.
  if (desc.view_offsets)
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 0, 1, &view_set_, 3,
                            desc.view_offsets->data());
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
  // Three vertices with no vertex buffer: one triangle large enough to cover the viewport, which
  // the vertex shader has to build from the vertex index.
  vkCmdDraw(cmd, 3, 1, 0, 0);
  ++stats_.draws;
  vkCmdEndRendering(cmd);
  close_span(cmd, span);
  return {};
}

// Draws `from` (single-sampled, of the target's size) over `rect` of the
// multisampled colour attachment of the main pass just begun, as a load of
// what the target held.
base::Result<void> VulkanRenderer::load_into_msaa(VkCommandBuffer cmd, GpuImage& from, VkFormat format,
                                                  const ViewRect& rect) {
  // Runs inside the rendering the caller has begun, so there is no begin, end or transition here:
  // from must already be in the shader-read layout.
  const std::uint32_t program = TW_TRY(program_for(kFullscreen, "embedded://eng/render/post/copy.frag", true, 1));
  const Program& prog = programs_[program];
  PostBlock block;
  block.source_size = {float(from.width), float(from.height), 1.0f / float(from.width), 1.0f / float(from.height)};
  block.rect = uv_rect(rect, from);
  const VkDeviceSize offset = TW_TRY(push_uniform(&block, sizeof block));
  const VkDescriptorSet set = TW_TRY(frame_set(prog.set_layout));
  VkDescriptorBufferInfo ubo{ring_.buffer, offset, sizeof(PostBlock)};
  ImageSampler point = ImageSampler::linear_clamp();
  point.mag_filter = point.min_filter = point.mipmap_filter = FilterMode::Nearest;
  VkDescriptorImageInfo image_info{sampler_for(point), from.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  const VkWriteDescriptorSet writes[2] = {descriptor_write(set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &ubo),
                                          descriptor_write(set, 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                                           &image_info)};
  vkUpdateDescriptorSets(device_, 2, writes, 0, nullptr);
  // With dynamic rendering a pipeline's sample count and formats have to match the open
  // attachments, so the main pass's samples and depth format are given even though this is a
  // colour copy.
  const VkPipeline pipeline = TW_TRY(post_pipeline_for(program, format, false, camera_samples_, kDepthFormat));
  VkViewport viewport{float(rect.position.x), float(rect.position.y), float(rect.size.x), float(rect.size.y), 0, 1};
  const VkRect2D scissor{{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  vkCmdSetScissor(cmd, 0, 1, &scissor);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prog.layout, 1, 1, &set, 0, nullptr);
  vkCmdDraw(cmd, 3, 1, 0, 0);
  ++stats_.draws;
  return {};
}

// Where a camera's effects keep what they carry from frame to frame (the
// auto-exposure's last exposure): by target, order and viewport corner.
PostState& VulkanRenderer::post_state_for(const CameraView& cam) {
  // Cameras that agree in all five fields share one state. A camera without a viewport counts as
  // corner 0, 0; moving a viewport's corner gives a new key and so a fresh state, while resizing
  // it keeps the old one.
  const PostStateKey key{cam.window_target, cam.target_image.value, cam.order,
                         cam.viewport ? cam.viewport->position.x : 0u, cam.viewport ? cam.viewport->position.y : 0u};
  PostState& s = post_states_[key];
  s.last_frame = stats_.frames;
  return s;
}

void VulkanRenderer::prune_post_states() {
  // States of cameras not seen for a while are dropped (after the GPU has finished with them).
  for (auto it = post_states_.begin(); it != post_states_.end();) {
    // Seen last at frame 100, a state survives frame 220 (a gap of 120) and goes at frame 221. Its
    // images are freed first, since erasing the entry would lose the handles to them.
    if (stats_.frames - it->second.last_frame > 120) {
      for (GpuImage& img : it->second.exposure)
        if (img.image) free_image(img);
      for (GpuImage& img : it->second.history)
        if (img.image) free_image(img);
      it = post_states_.erase(it);
    } else {
      ++it;
    }
  }
}

// The auto-exposure passes: the image reduced to a log-luminance grid, its
// histogram, and this frame's exposure stepped from last frame's; the result
// (a 1x1 image, multiplier in r) for the tone-mapping pass.
base::Result<GpuImage*> VulkanRenderer::run_auto_exposure(VkCommandBuffer cmd, const CameraView& cam, GpuImage& lit,
                                                          const ViewRect& rect, float delta_seconds) {
  const AutoExposure& ae = *cam.post.auto_exposure;
  base::Result<void> err;
  constexpr std::uint32_t kGrid = 32, kBins = 64;
  GpuImage* grid = post_image(kGrid, kGrid, kSlotLuminance, err);
  if (!grid) return std::unexpected(err.error());
  GpuImage* histogram = post_image(kBins, 1, kSlotHistogram, err);
  if (!histogram) return std::unexpected(err.error());
  PostState& state = post_state_for(cam);
  // Made on the first use of this state and kept; they live in PostState rather than post_images_
  // because a camera needs its own exposure from the last frame.
  for (GpuImage& img : state.exposure)
    if (!img.image) {
      img = TW_TRY(make_image(kHdrFormat, 1, 1, 1, 1, false,
                              VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                              VK_IMAGE_ASPECT_COLOR_BIT));
      account_as(img, GpuMemoryKind::History);
    }
  // An empty or reversed range falls back to -8..8, so the span the histogram covers stays above
  // zero.
  const glm::vec2 range = ae.range.x < ae.range.y ? ae.range : glm::vec2(-8, 8);
  const ViewRect whole_grid{{0, 0}, {kGrid, kGrid}};
  PostBlock block;
  block.params[0] = {range.x, range.y, 0, 0};
  PostPassDesc desc;
  desc.order = cam.order;
  desc.block = &block;
  desc.fragment = "embedded://eng/render/post/luminance.frag";
  desc.add_input(&lit);
  desc.source_rect = rect;
  desc.out = grid;
  desc.out_rect = whole_grid;
  desc.span = "auto_exposure";
  TW_TRY_VOID(post_pass(cmd, desc));

  PostBlock hist_block;
  hist_block.params[0] = {float(kBins), 0, 0, 0};
  PostPassDesc hist;
  hist.order = cam.order;
  hist.block = &hist_block;
  hist.fragment = "embedded://eng/render/post/histogram.frag";
  hist.add_input(grid);
  hist.source_rect = whole_grid;
  hist.out = histogram;
  hist.out_rect = {{0, 0}, {kBins, 1}};
  TW_TRY_VOID(post_pass(cmd, hist));

  // The pair is double-buffered: one image is read while the other is written, since a pass cannot
  // sample its own target.
  GpuImage& previous = state.exposure[state.current];
  GpuImage& next = state.exposure[state.current ^ 1];
  PostBlock adapt_block;
  // The last component is 0 until one adapt pass has been recorded, telling the shader that
  // previous holds no exposure yet.
  adapt_block.params[0] = {range.x, range.y, float(kBins), state.primed ? 1.0f : 0.0f};
  adapt_block.params[1] = {std::clamp(ae.filter.x, 0.0f, 1.0f), std::clamp(ae.filter.y, 0.0f, 1.0f),
                           std::max(ae.speed_brighten, 0.0f), std::max(ae.speed_darken, 0.0f)};
  // Further curve points are dropped. Two points share one vec4 from params[3] on, so 16 points
  // fill params[3] to params[10]; point 5 goes to params[5].zw.
  const std::size_t points = std::min<std::size_t>(ae.compensation_curve.size(), 16);
  adapt_block.params[2] = {std::max(ae.exponential_transition_distance, 0.0f), std::max(delta_seconds, 0.0f),
                           float(points), 0};
  for (std::size_t i = 0; i < points; ++i) {
    glm::vec4& pair = adapt_block.params[3 + i / 2];
    if (i % 2 == 0) {
      pair.x = ae.compensation_curve[i].x;
      pair.y = ae.compensation_curve[i].y;
    } else {
      pair.z = ae.compensation_curve[i].x;
      pair.w = ae.compensation_curve[i].y;
    }
  }
  PostPassDesc adapt;
  adapt.order = cam.order;
  adapt.block = &adapt_block;
  adapt.fragment = "embedded://eng/render/post/adapt.frag";
  adapt.add_input(histogram);
  adapt.add_input(&previous);
  adapt.source_rect = {{0, 0}, {kBins, 1}};
  adapt.out = &next;
  adapt.out_rect = {{0, 0}, {1, 1}};
  TW_TRY_VOID(post_pass(cmd, adapt));
  // Flipped after the pass was recorded, so an error leaves the old exposure current. next is a
  // reference to the image itself and still names the new one after the flip.
  state.current ^= 1;
  state.primed = true;
  return &next;
}

// Bloom: the lit image halved into a chain of mips (prefiltered on the
// first step), added back up from the smallest, each level weighted by its
// frequency; the largest mip then holds the bloom for the composite.
base::Result<std::pair<GpuImage*, float>> VulkanRenderer::run_bloom(VkCommandBuffer cmd, const CameraView& cam,
                                                                    GpuImage& lit, const ViewRect& rect) {
  const Bloom& bloom = *cam.post.bloom;
  base::Result<void> err;
  // The largest mip: half the rectangle, its long side at most max_mip_dimension.
  glm::uvec2 size = glm::max(rect.size / 2u, glm::uvec2(1));
  const std::uint32_t cap = std::max<std::uint32_t>(bloom.max_mip_dimension, 2);
  const std::uint32_t long_side = std::max(size.x, size.y);
  // Scaled by one factor to keep the shape: a 2048x1024 rectangle halves to 1024x512, and a cap of
  // 512 makes that 512x256.
  if (long_side > cap) size = glm::max(glm::uvec2(glm::vec2(size) * (float(cap) / float(long_side))), glm::uvec2(1));
  std::array<GpuImage*, kMaxBloomMips> mips{};
  std::array<glm::uvec2, kMaxBloomMips> sizes{};
  std::uint32_t count = 0;
  // Halves until a side would fall below 2 or the array is full: 512x256, 256x128 and so on to
  // 4x2, unless kMaxBloomMips ends it sooner. Bloom slots start at 4 and the next fixed slot is
  // 20, so no more than 16 mips fit.
  while (count < kMaxBloomMips && size.x >= 2 && size.y >= 2) {
    mips[count] = post_image(size.x, size.y, kSlotBloom + int(count), err);
    if (!mips[count]) return std::unexpected(err.error());
    sizes[count] = size;
    ++count;
    size /= 2u;
  }
  // A largest mip under 2 pixels on a side gives no chain; null tells run_post to leave the bloom
  // stage out.
  if (count == 0) return std::pair<GpuImage*, float>{nullptr, 0.0f};
  for (std::uint32_t i = 0; i < count; ++i) {
    PostBlock block;
    block.params[0] = {i == 0 ? 1.0f : 0.0f, std::max(bloom.prefilter.threshold, 0.0f),
                       std::clamp(bloom.prefilter.threshold_softness, 0.0f, 1.0f), 0};
    PostPassDesc desc;
    desc.order = cam.order;
    desc.block = &block;
    desc.fragment = "embedded://eng/render/post/bloom_downsample.frag";
    desc.add_input(i == 0 ? &lit : mips[i - 1]);
    desc.source_rect = i == 0 ? rect : ViewRect{{0, 0}, sizes[i - 1]};
    desc.out = mips[i];
    desc.out_rect = {{0, 0}, sizes[i]};
    if (i == 0) desc.span = "bloom";
    TW_TRY_VOID(post_pass(cmd, desc));
  }
  float total = 1.0f, carried = 1.0f;
  // Runs from the smallest mip up, so mips[i] already holds what the levels below it added when it
  // is added to mips[i - 1]. With one mip the loop does not run and the total stays 1. Counting
  // down stops at 1, so the unsigned index never wraps.
  for (std::uint32_t i = count - 1; i >= 1; --i) {
    // The argument is the level's place in the chain, 1 for the smallest mip: with 3 mips, level 2
    // gives 1.0 and level 1 gives 0.5.
    const float w = bloom_mip_weight(bloom, float(i) / float(std::max<std::uint32_t>(count - 1, 1)));
    PostBlock block;
    block.params[0] = {w, bloom.scale.x, bloom.scale.y, 0};
    PostPassDesc desc;
    desc.order = cam.order;
    desc.block = &block;
    desc.fragment = "embedded://eng/render/post/bloom_upsample.frag";
    desc.add_input(mips[i]);
    desc.source_rect = {{0, 0}, sizes[i]};
    desc.out = mips[i - 1];
    desc.out_rect = {{0, 0}, sizes[i - 1]};
    desc.additive = true;
    TW_TRY_VOID(post_pass(cmd, desc));
    (void)carried;
    // Follows the same nesting as the blending, giving the summed weight in mips[0]: with 3 mips
    // and weights of 0.5, total goes 1, 1.5, 1.75, and the composite is given 1 / 1.75.
    total = 1.0f + w * total;
  }
  return std::pair<GpuImage*, float>{mips[0], total};
}

// One fog volume marched at half the size of `area` over the camera's depth
// and laid over `lit` into `out`, both over `area`.
base::Result<void> VulkanRenderer::fog_volume_pass(VkCommandBuffer cmd, const CameraView& cam,
                                                   const FogVolumeView& volume, GpuImage& lit, GpuImage& depth,
                                                   GpuImage& out, const ViewRect& area) {
  base::Result<void> err;
  const VolumetricFog& vf = *cam.post.volumetric_fog;
  const FogVolume& fv = volume.settings;
  // Rounded up, so an odd side is still covered: 1921 becomes 961.
  const glm::uvec2 low = glm::max((area.size + 1u) / 2u, glm::uvec2(1));
  // The volumes of one camera share this image; that works because a volume is laid over the
  // colour below before the next one marches.
  GpuImage* march = post_image(low.x, low.y, kSlotFog, err);
  if (!march) return err;
  PostBlock march_block;
  const glm::mat4 local_from_world = glm::inverse(volume.world_from_local);
  for (int c = 0; c < 4; ++c) march_block.params[c] = local_from_world[c];
  march_block.params[4] = fv.fog_color;
  march_block.params[5] = fv.light_tint;
  march_block.params[6] = glm::vec4(glm::vec3(vf.ambient_color) * std::max(vf.ambient_intensity, 0.0f), 0);
  march_block.params[7] = {fv.density_factor, fv.absorption, fv.scattering, fv.scattering_asymmetry};
  // The step count is held to 1..256, which bounds the cost and rules out zero steps. The frame
  // number wraps at 4096, so it stays small and exact as a float however long the program runs.
  march_block.params[8] = {fv.light_intensity, float(std::clamp<std::uint32_t>(vf.step_count, 1, 256)), vf.jitter,
                           float(stats_.frames % 4096)};
  march_block.params[9] = glm::vec4(fv.density_texture_offset, 0);
  march_block.params[10] = {float(area.position.x), float(area.position.y), float(area.size.x), float(area.size.y)};
  PostPassDesc pass;
  pass.order = cam.order;
  pass.block = &march_block;
  pass.fragment = "embedded://eng/render/post/volumetric_fog.frag";
  pass.add_input(&depth);
  pass.nearest_inputs = 1;
  pass.source_rect = area;
  pass.out = march;
  pass.out_rect = {{0, 0}, low};
  pass.view_offsets = &post_view_offsets_;
  pass.span = "volumetric_fog";
  TW_TRY_VOID(post_pass(cmd, pass));
  PostBlock block;
  const ViewBlock vb = pack_view(cam, area.size);
  block.params[0] = march_block.params[10];
  block.params[1] = {float(low.x), float(low.y), 0, 0};
  block.params[2] = {vb.clip_from_view[2][2], vb.clip_from_view[3][2], 0, 0};
  PostPassDesc apply;
  apply.order = cam.order;
  apply.block = &block;
  apply.fragment = "embedded://eng/render/post/volumetric_fog_apply.frag";
  apply.add_input(&lit);
  apply.add_input(march);
  apply.add_input(&depth);
  // Binary 110: the march and the depth are read unfiltered, so the sampler does not mix values
  // from across a depth edge.
  apply.nearest_inputs = 6;
  apply.source_rect = area;
  apply.out = &out;
  apply.out_rect = area;
  apply.span = "volumetric_fog_apply";
  return post_pass(cmd, apply);
}

// lit is the camera's colour, target receives the result. drawn is the part of lit that was
// rendered and rect the part of the target to fill; they differ in size when the camera renders at
// a reduced scale. The steps before the loop read lit itself, whereas loop stages read the output
// of the stage before. An error ends the chain at once.
base::Result<void> VulkanRenderer::run_post(VkCommandBuffer cmd, const CameraView& cam, GpuImage& lit,
                                            GpuImage& target, const ViewRect& rect, const ViewRect& drawn) {
  const PostEffects& post = cam.post;
  base::Result<void> err;
  // The lit colour as it is, for screen-space reflections.
  if (post.lit_copy_target) {
    GpuImage* copy = image(ImageId{post.lit_copy_target});
    if (copy && copy->render_target && copy->format == kHdrFormat && copy->width == target.width &&
        copy->height == target.height && copy != &target) {
      blit_rect(cmd, lit, *copy, drawn);
      transition(cmd, *copy, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    } else if (!std::exchange(lit_copy_warned_[post.lit_copy_target], true)) {
      // std::exchange sets the flag as it is tested, so a bad target is reported once rather than
      // on every frame.
      spdlog::warn("render: lit colour copy target {} is not an HDR render target of the camera's target size",
                   post.lit_copy_target);
    }
  }
  GpuImage* exposure = nullptr;
  if (post.auto_exposure) exposure = TW_TRY(run_auto_exposure(cmd, cam, lit, drawn, frame_delta_seconds_));
  // Null when no effect asks for depth, which is why several stages below test it as well as their
  // own setting.
  GpuImage* depth = post.needs_depth() ? depth_for(target.width, target.height, err) : nullptr;
  if (post.needs_depth() && !depth) return err;

  // The colour passes, in order (HDR ones, the tone mapping, then display
  // ones); the last one writes the target.
  enum class Stage : std::uint8_t {
    Ssao, Contact, Fog, GodRays, Taa, DofCoc, Upscale, RobustSharpen, DofHorizontal, DofVertical, DofBokeh, MotionBlur, Bloom, Tonemap, Grade, Fxaa, Smaa, Cas, Chromatic, Lens, Vignette, Grain, Copy
  };
  // Room for the 23 names once each plus the repeated fog entries. A new stage has to raise this
  // number, as the pushes are not range-checked.
  std::array<Stage, 23 + kMaxFogVolumes> stages{};
  std::size_t count = 0;
  if (post.ssao && prepass_normal_ && depth) stages[count++] = Stage::Ssao;
  // A sun whose contact shadows the materials apply in its shadow term is left to them.
  if (post.contact_shadows && post.contact_shadows->linear_steps > 0 && post_sun_direction_ && !post_sun_contact_ &&
      depth)
    stages[count++] = Stage::Contact;
  // One march and overlay per fog volume.
  if (post.volumetric_fog && depth && !fog_laid_)
    for (std::size_t v = 0; v < std::min<std::size_t>(post_fog_volumes_.size(), kMaxFogVolumes); ++v)
      stages[count++] = Stage::Fog;
  std::size_t fog_volume = 0;
  if (post.god_rays && post.god_rays->strength > 0.0f && depth) stages[count++] = Stage::GodRays;
  PostState* taa_state = nullptr;
  if (post.taa && prepass_motion_) {
    taa_state = &post_state_for(cam);
    // A changed target size makes the stored history useless, so it is freed and remade. The
    // second loop looks for null handles, so it relies on free_image clearing the one it frees.
    for (GpuImage& img : taa_state->history)
      if (img.image && (img.width != target.width || img.height != target.height)) {
        free_image(img);
        taa_state->history_valid = false;
      }
    for (GpuImage& img : taa_state->history)
      if (!img.image) {
        img = TW_TRY(make_image(kHdrFormat, target.width, target.height, 1, 1, false,
                                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                VK_IMAGE_ASPECT_COLOR_BIT));
        account_as(img, GpuMemoryKind::History);
        taa_state->history_valid = false;
      }
    stages[count++] = Stage::Taa;
  }
  // The CoC stage below adds depth with no null test, so needs_depth() has to be true whenever
  // depth of field is set.
  if (post.depth_of_field) {
    stages[count++] = Stage::DofCoc;
    if (post.depth_of_field->mode == DepthOfFieldMode::Gaussian) {
      stages[count++] = Stage::DofHorizontal;
      stages[count++] = Stage::DofVertical;
    } else {
      stages[count++] = Stage::DofBokeh;
    }
  }
  if (post.motion_blur && prepass_motion_) stages[count++] = Stage::MotionBlur;
  // Everything before the upscale works on the drawn share, everything after on the whole rectangle.
  const bool scaled = drawn.size != rect.size;
  if (scaled) {
    stages[count++] = Stage::Upscale;
    // The edge-adaptive pass leaves its colour squashed; the sharpening pass
    // (even at sharpness 0) brings it back to HDR.
    if (post.render_scale->method == UpscaleMethod::EdgeAdaptive) stages[count++] = Stage::RobustSharpen;
  }
  std::pair<GpuImage*, float> bloom{nullptr, 0.0f};
  if (post.bloom) {
    bloom = TW_TRY(run_bloom(cmd, cam, lit, drawn));
    if (bloom.first) stages[count++] = Stage::Bloom;
  }
  // Exposure alone is enough to need this stage, because the loop hands the exposure image to no
  // other.
  if (post.tonemapping || post.color_grading || post.deband_dither == DebandDither::Enabled || exposure)
    stages[count++] = Stage::Tonemap;
  if (post.screen_grade && !post.screen_grade->shader.empty()) stages[count++] = Stage::Grade;
  if (post.fxaa && post.fxaa->enabled) stages[count++] = Stage::Fxaa;
  if (post.smaa) stages[count++] = Stage::Smaa;
  if (post.cas && post.cas->enabled) stages[count++] = Stage::Cas;
  if (post.chromatic_aberration) stages[count++] = Stage::Chromatic;
  if (post.lens_distortion) stages[count++] = Stage::Lens;
  if (post.vignette) stages[count++] = Stage::Vignette;
  if (post.film_grain) stages[count++] = Stage::Grain;
  // The history image is the anti-aliased result; something still has to write the target.
  if (count == 0 || stages[count - 1] == Stage::Taa) stages[count++] = Stage::Copy;

  GpuImage* current = &lit;
  // Stages alternate between scratch slots 0 and 1. The current colour is in the other slot, in
  // lit or in a history image, so a stage does not write the scratch image it reads. Three stages
  // that are not last use slot 0, slot 1, slot 0.
  int slot = 0;
  bool upscaled = !scaled;
  for (std::size_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    GpuImage* out = &target;
    // TAA writes into the history image not read this frame and leaves slot alone. It is never
    // last, because a Copy stage is added after it in that case.
    if (stages[i] == Stage::Taa) {
      out = &taa_state->history[taa_state->history_current ^ 1];
    } else if (!last) {
      out = post_image(target.width, target.height, slot, err);
      if (!out) return err;
      slot ^= 1;
    }
    PostBlock block;
    PostPassDesc desc;
    desc.block = &block;
    desc.source_rect = upscaled ? rect : drawn;
    desc.out = out;
    // Set between the two rectangles because the upscale pass reads drawn and writes rect, and
    // later stages use rect for both. Without scaling, upscaled starts true and both are rect from
    // the start.
    if (stages[i] == Stage::Upscale) upscaled = true;
    desc.out_rect = upscaled ? rect : drawn;
    desc.order = cam.order;
    desc.add_input(current);
    switch (stages[i]) {
      case Stage::Upscale: {
        const RenderScale& rs = *post.render_scale;
        const bool edge = rs.method == UpscaleMethod::EdgeAdaptive;
        block.params[0] = {edge ? 1.0f : 0.0f, edge ? 0.0f : std::clamp(rs.sharpness, 0.0f, 1.0f), 0, 0};
        desc.fragment = "embedded://eng/render/post/upscale.frag";
        desc.span = "upscale";
        break;
      }
      case Stage::RobustSharpen:
        block.params[0] = {std::clamp(post.render_scale->sharpness, 0.0f, 1.0f), 0, 0, 0};
        desc.fragment = "embedded://eng/render/post/robust_sharpen.frag";
        desc.span = "upscale_sharpen";
        break;
      case Stage::Ssao: {
        static constexpr float samples[] = {4, 8, 16, 32};
        const ViewBlock vb = pack_view(cam, rect.size);
        const glm::mat4 view_from_clip = glm::inverse(vb.clip_from_view);
        for (int c = 0; c < 4; ++c) {
          // Inverse projection in params[0..3], projection in params[4..7], then the first three
          // columns of the view; its translation column is left out, which is enough for turning
          // directions such as normals.
          block.params[c] = view_from_clip[c];
          block.params[4 + c] = vb.clip_from_view[c];
        }
        for (int c = 0; c < 3; ++c) block.params[8 + c] = vb.view_from_world[c];
        block.params[11] = {samples[std::min<int>(int(post.ssao->quality_level), 3)], post.ssao->radius,
                            std::max(post.ssao->constant_object_thickness, 0.01f), 0};
        block.params[12] = {post.ssao->power, post.ssao->min_visibility, 0, 0};
        desc.fragment = "embedded://eng/render/post/ssao.frag";
        desc.add_input(depth);
        desc.add_input(prepass_normal_);
        desc.nearest_inputs = 6;
        desc.span = "ssao";
        break;
      }
      case Stage::Contact: {
        const ContactShadows& cs = *post.contact_shadows;
        const ViewBlock vb = pack_view(cam, rect.size);
        const glm::mat4 view_from_clip = glm::inverse(vb.clip_from_view);
        for (int c = 0; c < 4; ++c) {
          block.params[c] = view_from_clip[c];
          block.params[4 + c] = vb.clip_from_view[c];
        }
        // mat3 drops the view's translation, which must not affect a direction; the sun then lies
        // in the same space as positions rebuilt with view_from_clip.
        const glm::vec3 sun = glm::normalize(glm::mat3(vb.view_from_world) * *post_sun_direction_);
        block.params[8] = {sun, 0};
        block.params[9] = {float(std::min<std::uint32_t>(cs.linear_steps, 64)), std::max(cs.length, 0.0f),
                           std::max(cs.thickness, 0.001f), std::clamp(cs.intensity, 0.0f, 1.0f)};
        desc.fragment = "embedded://eng/render/post/contact_shadows.frag";
        desc.add_input(depth);
        desc.nearest_inputs = 2;
        desc.span = "contact_shadows";
        break;
      }
      case Stage::Fog: {
        // fog_volume_pass makes its own two post_pass calls, so the shared call after the switch
        // is skipped; that is why current is moved on by hand here. A Fog entry takes the next
        // volume in the list.
        TW_TRY_VOID(
            fog_volume_pass(cmd, cam, post_fog_volumes_[fog_volume++], *current, *depth, *out, desc.source_rect));
        current = out;
        continue;
      }
      case Stage::GodRays: {
        const GodRays& gr = *post.god_rays;
        const ViewRect& area = desc.source_rect;
        const glm::uvec2 half = glm::max(area.size / 2u, glm::uvec2(1));
        GpuImage* mask = post_image(half.x, half.y, kSlotGodRaysMask, err);
        GpuImage* rays = mask ? post_image(half.x, half.y, kSlotGodRays, err) : nullptr;
        if (!rays) return err;
        block.params[0] = {gr.sun_uv.x, gr.sun_uv.y, gr.strength, gr.cap};
        block.params[1] = {gr.color, gr.density};
        block.params[2] = {float(area.position.x), float(area.position.y), float(area.size.x), float(area.size.y)};
        const ViewRect whole{{0, 0}, half};
        PostPassDesc pass;
        pass.order = cam.order;
        pass.block = &block;
        pass.fragment = "embedded://eng/render/post/god_rays_mask.frag";
        pass.add_input(current);
        pass.add_input(depth);
        pass.nearest_inputs = 2;
        pass.source_rect = area;
        pass.out = mask;
        pass.out_rect = whole;
        pass.span = "god_rays";
        TW_TRY_VOID(post_pass(cmd, pass));
        pass = {};
        pass.order = cam.order;
        pass.block = &block;
        pass.fragment = "embedded://eng/render/post/god_rays_blur.frag";
        pass.add_input(mask);
        pass.source_rect = whole;
        pass.out = rays;
        pass.out_rect = whole;
        TW_TRY_VOID(post_pass(cmd, pass));
        desc.fragment = "embedded://eng/render/post/god_rays_add.frag";
        desc.add_input(rays);
        desc.span = "god_rays_add";
        break;
      }
      case Stage::Taa: {
        GpuImage& previous = taa_state->history[taa_state->history_current];
        const bool valid = taa_state->history_valid && !post.taa->reset;
        block.params[0] = {valid ? 1.0f : 0.0f, 0.1f, 0, 0};
        desc.fragment = "embedded://eng/render/post/taa.frag";
        // Without usable history the current colour fills the binding, so undefined or outdated
        // pixels are not sampled.
        desc.add_input(valid ? &previous : current);
        desc.add_input(prepass_motion_);
        desc.nearest_inputs = 4;
        desc.span = "taa";
        taa_state->history_current ^= 1;
        taa_state->history_valid = true;
        break;
      }
      case Stage::Smaa: {
        static constexpr float threshold[] = {0.15f, 0.1f, 0.1f, 0.05f};
        static constexpr float steps[] = {4, 8, 16, 32};
        const int preset = std::min<int>(int(post.smaa->preset), 3);
        GpuImage* edges = post_image(target.width, target.height, kSlotSmaaEdges, err);
        GpuImage* weights = post_image(target.width, target.height, kSlotSmaaWeights, err);
        if (!edges || !weights) return err;
        PostBlock edge_block;
        edge_block.params[0] = {threshold[preset], 0, 0, 0};
        // Copied from desc while that holds just the current colour as input, so the rectangles
        // and input 0 are right for the edge pass; the weights pass swaps input 0 for the edges.
        PostPassDesc pass = desc;
        pass.block = &edge_block;
        pass.fragment = "embedded://eng/render/post/smaa_edges.frag";
        pass.out = edges;
        pass.span = "smaa";
        TW_TRY_VOID(post_pass(cmd, pass));
        PostBlock weight_block;
        weight_block.params[0] = {steps[preset], 0, 0, 0};
        pass = desc;
        pass.block = &weight_block;
        pass.inputs[0] = edges;
        pass.nearest_inputs = 1;
        pass.fragment = "embedded://eng/render/post/smaa_weights.frag";
        pass.out = weights;
        TW_TRY_VOID(post_pass(cmd, pass));
        desc.fragment = "embedded://eng/render/post/smaa_blend.frag";
        desc.add_input(weights);
        desc.nearest_inputs = 2;
        break;
      }
      case Stage::DofCoc: {
        const DepthOfField& dof = *post.depth_of_field;
        const ViewBlock vb = pack_view(cam, rect.size);
        const float sensor = std::max(dof.sensor_height, 1e-5f);
        // A pinhole lens: with sensor 0.024 and a 90 degree fov_y, tan is 1 and the focal length
        // 0.012; f/2 gives an aperture of 0.006. A height of 1080 pixels makes the last parameter
        // 45000 pixels per unit of sensor height. The lower limits avoid division by zero.
        const float focal_length = sensor / (2.0f * std::tan(std::max(cam.fov_y, 1e-3f) * 0.5f));
        const float aperture = focal_length / std::max(dof.aperture_f_stops, 1e-3f);
        block.params[0] = {std::max(dof.focal_distance, 1e-3f), aperture, focal_length, float(rect.size.y) / sensor};
        const float max_depth = std::isfinite(dof.max_depth) ? std::max(dof.max_depth, 1e-3f) : 3.0e38f;
        // View distance = P[3][2] / (depth + P[2][2]) for the camera's perspective projection.
        block.params[1] = {std::max(dof.max_circle_of_confusion_diameter, 0.0f), max_depth, 0,
                           vb.clip_from_view[3][2]};
        block.params[2] = {vb.clip_from_view[2][2], 0, 0, 0};
        desc.fragment = "embedded://eng/render/post/depth_of_field_coc.frag";
        desc.add_input(depth);
        desc.nearest_inputs = 2;
        desc.span = "depth_of_field";
        break;
      }
      case Stage::DofHorizontal:
      case Stage::DofVertical:
      case Stage::DofBokeh:
        // One shader serves three stages, told apart by 0 for horizontal, 1 for vertical and 2 for
        // the single bokeh pass. Horizontal is listed before vertical, which reads the first one's
        // output.
        block.params[0] = {stages[i] == Stage::DofHorizontal ? 0.0f : stages[i] == Stage::DofVertical ? 1.0f : 2.0f,
                           0, 0, 0};
        desc.fragment = "embedded://eng/render/post/depth_of_field.frag";
        desc.nearest_inputs = 1;
        desc.span = "depth_of_field_blur";
        break;
      case Stage::MotionBlur:
        block.params[0] = {std::max(post.motion_blur->shutter_angle, 0.0f),
                           float(std::clamp<std::uint32_t>(post.motion_blur->samples, 1, 32)), 0, 0};
        desc.fragment = "embedded://eng/render/post/motion_blur.frag";
        desc.add_input(prepass_motion_);
        desc.nearest_inputs = 2;
        desc.span = "motion_blur";
        break;
      case Stage::Bloom:
        // The reciprocal evens out the summed mip weights, so a long chain does not come out
        // brighter than a short one; the lower limit avoids division by zero.
        block.params[0] = {post.bloom->composite_mode == BloomCompositeMode::Additive ? 1.0f : 0.0f,
                           std::max(post.bloom->intensity, 0.0f), 1.0f / std::max(bloom.second, 1e-4f), 0};
        desc.fragment = "embedded://eng/render/post/bloom_composite.frag";
        desc.add_input(bloom.first);
        break;
      case Stage::Tonemap:
        pack_tonemap_params(post, exposure != nullptr, block);
        // Needs params[0] filled in, so pack_tonemap_params has to come first. The second binding
        // gets the current colour as a filler when there is no exposure image, and the flag passed
        // to the packing tells the two cases apart.
        desc.fragment = tonemap_stage(block.params[0]);
        desc.add_input(exposure ? exposure : current);
        desc.span = "tonemapping";
        break;
      case Stage::Grade: {
        const ScreenGrade& sg = *post.screen_grade;
        for (int v = 0; v < 9; ++v) block.params[v] = sg.values[v];
        GpuImage* glow = current;
        if (sg.glow && !sg.glow_setup.empty() && !sg.glow_blur.empty()) {
          const ViewRect& area = desc.source_rect;
          const glm::uvec2 quarter = glm::max(area.size / 4u, glm::uvec2(1));
          GpuImage* a = post_image(quarter.x, quarter.y, kSlotGlowA, err);
          GpuImage* b = a ? post_image(quarter.x, quarter.y, kSlotGlowB, err) : nullptr;
          if (!b) return err;
          const ViewRect whole{{0, 0}, quarter};
          PostPassDesc pass;
          pass.order = cam.order;
          pass.block = &block;
          pass.fragment = sg.glow_setup.c_str();
          pass.add_input(current);
          pass.source_rect = area;
          pass.out = a;
          pass.out_rect = whole;
          pass.span = "glow";
          TW_TRY_VOID(post_pass(cmd, pass));
          // params[0..8] hold the grade's values, which leaves params[9] free for the blur
          // direction, 0 across and 1 down. The blur goes from a to b and back to a, so two images
          // are enough and the glow ends in a.
          PostBlock across = block, down = block;
          across.params[9] = {0, 0, 0, 0};
          down.params[9] = {1, 0, 0, 0};
          pass = {};
          pass.order = cam.order;
          pass.block = &across;
          pass.fragment = sg.glow_blur.c_str();
          pass.add_input(a);
          pass.source_rect = whole;
          pass.out = b;
          pass.out_rect = whole;
          TW_TRY_VOID(post_pass(cmd, pass));
          pass.block = &down;
          pass.inputs[0] = b;
          pass.out = a;
          TW_TRY_VOID(post_pass(cmd, pass));
          glow = a;
        }
        desc.fragment = sg.shader.c_str();
        desc.add_input(glow);
        desc.span = "film";
        break;
      }
      case Stage::Fxaa: {
        static constexpr float edge[] = {0.25f, 0.166f, 0.125f, 0.063f, 0.031f};
        static constexpr float edge_min[] = {0.0833f, 0.0625f, 0.0312f, 0.0156f, 0.0078f};
        // Two independent levels pick the two thresholds, each capped at index 4: level 0 gives
        // 0.25 and 0.0833, level 4 gives 0.031 and 0.0078.
        block.params[0] = {edge[std::min<int>(int(post.fxaa->edge_threshold), 4)],
                           edge_min[std::min<int>(int(post.fxaa->edge_threshold_min), 4)], 0, 0};
        desc.fragment = "embedded://eng/render/post/fxaa.frag";
        desc.span = "fxaa";
        break;
      }
      case Stage::Cas:
        block.params[0] = {std::clamp(post.cas->sharpening_strength, 0.0f, 1.0f), post.cas->denoise ? 1.0f : 0.0f, 0, 0};
        desc.fragment = "embedded://eng/render/post/cas.frag";
        desc.span = "sharpening";
        break;
      case Stage::Chromatic: {
        const ChromaticAberration& ca = *post.chromatic_aberration;
        GpuImage* lut = ca.color_lut ? image(ImageId{ca.color_lut}) : nullptr;
        // An unusable lookup image is treated as none: a cube map, one not in the readable layout,
        // or the target itself, which cannot be sampled while it is written. The current colour
        // then fills the binding and the flag is 0.
        if (lut && (lut->cube || lut->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL || lut == &target)) lut = nullptr;
        block.params[0] = {ca.intensity, float(std::clamp<std::uint32_t>(ca.max_samples, 2, 64)), lut ? 1.0f : 0.0f, 0};
        desc.fragment = "embedded://eng/render/post/chromatic_aberration.frag";
        desc.add_input(lut ? lut : current);
        desc.span = "chromatic_aberration";
        break;
      }
      case Stage::Lens: {
        const LensDistortion& l = *post.lens_distortion;
        block.params[0] = {l.intensity, l.scale, l.edge_curvature, 0};
        block.params[1] = {l.multiplier.x, l.multiplier.y, l.center.x, l.center.y};
        desc.fragment = "embedded://eng/render/post/lens_distortion.frag";
        desc.span = "lens_distortion";
        break;
      }
      case Stage::Vignette: {
        const Vignette& v = *post.vignette;
        block.params[0] = {v.intensity, v.radius, v.smoothness, v.roundness};
        block.params[1] = {v.center.x, v.center.y, v.edge_compensation, 0};
        block.params[2] = v.color;
        desc.fragment = "embedded://eng/render/post/vignette.frag";
        desc.span = "vignette";
        break;
      }
      case Stage::Grain: {
        const FilmGrain& g = *post.film_grain;
        // The frame number lets the pattern change from frame to frame, wrapping after 4096
        // frames. A grain size below 1 is raised to 1.
        block.params[0] = {std::max(g.intensity, 0.0f), g.response, std::max(g.grain_size, 1.0f),
                           float(stats_.frames % 4096)};
        desc.fragment = "embedded://eng/render/post/film_grain.frag";
        desc.span = "film_grain";
        break;
      }
      case Stage::Copy:
        desc.fragment = "embedded://eng/render/post/copy.frag";
        break;
    }
    // The shared pass for the stages that did not continue above. Its output becomes the next
    // input, and after the last stage target holds the picture.
    TW_TRY_VOID(post_pass(cmd, desc));
    current = out;
  }
  return {};
}

}  // namespace eng::render::vulkan
