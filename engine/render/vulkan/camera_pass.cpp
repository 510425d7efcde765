// A camera's pass: its attachments, then the shadow maps, prepass, sky and
// draws it asks for.
#include "engine/render/vulkan/culling.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

namespace {

// The names of the colour formats cameras draw into.
std::string format_name(VkFormat f) {
  switch (f) {
    case VK_FORMAT_R8G8B8A8_SRGB: return "Rgba8UnormSrgb";
    case VK_FORMAT_R8G8B8A8_UNORM: return "Rgba8Unorm";
    case VK_FORMAT_B8G8R8A8_SRGB: return "Bgra8UnormSrgb";
    case VK_FORMAT_B8G8R8A8_UNORM: return "Bgra8Unorm";
    case VK_FORMAT_R16G16B16A16_SFLOAT: return "Rgba16Float";
    default: return fmt::format("VkFormat({})", static_cast<int>(f));
  }
}

}  // namespace

// Copies the camera's rectangle from one colour image to another of the same size.
void VulkanRenderer::blit_rect(VkCommandBuffer cmd, GpuImage& from, GpuImage& to, const ViewRect& rect) {
  transition(cmd, from, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  transition(cmd, to, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkImageBlit blit{};
  blit.srcSubresource = blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.srcOffsets[0] = blit.dstOffsets[0] = {int(rect.position.x), int(rect.position.y), 0};
  blit.srcOffsets[1] = blit.dstOffsets[1] = {int(rect.position.x + rect.size.x), int(rect.position.y + rect.size.y), 1};
  vkCmdBlitImage(cmd, from.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, to.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                 1, &blit, VK_FILTER_NEAREST);
}

// Starts dynamic rendering for a camera: its colour attachment is the target,
// or the HDR intermediate for HDR cameras (holding the target's pixels when
// the camera does not clear); depth is always cleared.
base::Result<GpuImage*> VulkanRenderer::begin_camera_pass(VkCommandBuffer cmd, const CameraView& cam,
                                                          GpuImage& target, const ViewRect& rect, bool depth_loaded) {
  base::Result<void> err;
  GpuImage* color = &target;
  // Camera effects read the lit colour from the intermediate.
  // A camera filled from a low-resolution world draws over the upscaled picture.
  GpuImage* upscale = upscale_source(cam, target);
  const bool clear = cam.clear_color && !upscale;
  const bool intermediate = (cam.hdr && target.format != kHdrFormat) || cam.post.any() || upscale;
  // Without a clear colour (and no upscale) the camera goes on from what is
  // there: the picture an earlier camera held back for this target, else the
  // target's pixels.
  GpuImage* held = clear || upscale ? nullptr : take_held(target, rect);
  if (intermediate) {
    color = hdr_for(target.width, target.height, err);
    if (!color) return std::unexpected(err.error());
    if (upscale) TW_TRY_VOID(upscale_into(cmd, cam, *upscale, *color, rect));
    else if (!clear) blit_rect(cmd, held ? *held : target, *color, rect);
  } else if (held) {
    blit_rect(cmd, *held, target, rect);
  }
  GpuImage* depth = depth_for(target.width, target.height, err);
  if (!depth) return std::unexpected(err.error());
  // Multisampled, the pass draws into images of the camera's samples and
  // resolves them at its end: the colour averaged into `color`, the depth
  // (first sample) into `depth` when the effects read it.
  const std::uint32_t samples = camera_samples_;
  GpuImage* draw_color = color;
  GpuImage* draw_depth = depth;
  GpuImage* load_from = nullptr;
  if (samples > 1) {
    draw_color = msaa_image(target.width, target.height, color->format, samples, MsaaUse::Color, err);
    draw_depth = draw_color ? msaa_image(target.width, target.height, kDepthFormat, samples, MsaaUse::Depth, err)
                            : nullptr;
    if (!draw_color || !draw_depth) return std::unexpected(err.error());
    // A camera drawing over what is there starts from a copy of it.
    if (!clear) {
      load_from = msaa_image(target.width, target.height, color->format, 1, MsaaUse::LoadCopy, err);
      if (!load_from) return std::unexpected(err.error());
      blit_rect(cmd, *color, *load_from, rect);
      transition(cmd, *load_from, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    }
    attachment_barrier(cmd, *draw_color, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    attachment_barrier(cmd, *draw_depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  }
  attachment_barrier(cmd, *color, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  attachment_barrier(cmd, *depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);

  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = draw_color->view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = clear         ? VK_ATTACHMENT_LOAD_OP_CLEAR
              : samples > 1 ? VK_ATTACHMENT_LOAD_OP_DONT_CARE
                            : VK_ATTACHMENT_LOAD_OP_LOAD;
  ca.storeOp = samples > 1 ? VK_ATTACHMENT_STORE_OP_DONT_CARE : VK_ATTACHMENT_STORE_OP_STORE;
  if (samples > 1) {
    ca.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
    ca.resolveImageView = color->view;
    ca.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  }
  if (clear) {
    const glm::vec4 c = *cam.clear_color;
    ca.clearValue.color = {{c.r, c.g, c.b, c.a}};
  }
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = draw_depth->view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  da.loadOp = depth_loaded ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_CLEAR;
  da.storeOp = cam.post.needs_depth() && samples == 1 ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
  if (samples > 1 && cam.post.needs_depth()) {
    da.resolveMode = VK_RESOLVE_MODE_SAMPLE_ZERO_BIT;
    da.resolveImageView = depth->view;
    da.resolveImageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  }
  da.clearValue.depthStencil = {1.0f, 0};
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  if (load_from) TW_TRY_VOID(load_into_msaa(cmd, *load_from, color->format, rect));

  set_camera_viewport(cmd, rect);
  return color;
}

void VulkanRenderer::set_camera_viewport(VkCommandBuffer cmd, const ViewRect& rect) {
  // Negative height keeps y up in clip space and counter-clockwise front faces.
  VkViewport viewport{float(rect.position.x), float(rect.position.y + rect.size.y), float(rect.size.x),
                      -float(rect.size.y), rect.min_depth, rect.max_depth};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  VkRect2D scissor{{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  vkCmdSetScissor(cmd, 0, 1, &scissor);
}

void VulkanRenderer::resume_camera_pass(VkCommandBuffer cmd, GpuImage& color, GpuImage& depth, const ViewRect& rect) {
  attachment_barrier(cmd, color, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  attachment_barrier(cmd, depth, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL);
  VkRenderingAttachmentInfo ca{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  ca.imageView = color.view;
  ca.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  ca.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  ca.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  VkRenderingAttachmentInfo da{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  da.imageView = depth.view;
  da.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  da.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  da.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  VkRenderingInfo ri{VK_STRUCTURE_TYPE_RENDERING_INFO};
  ri.renderArea = {{int(rect.position.x), int(rect.position.y)}, {rect.size.x, rect.size.y}};
  ri.layerCount = 1;
  ri.colorAttachmentCount = 1;
  ri.pColorAttachments = &ca;
  ri.pDepthAttachment = &da;
  vkCmdBeginRendering(cmd, &ri);
  set_camera_viewport(cmd, rect);
}

// The low-resolution world a camera upscales: an HDR render target drawn
// earlier (its layout says it was written), not the camera's own target.
GpuImage* VulkanRenderer::upscale_source(const CameraView& cam, const GpuImage& target) {
  if (!cam.upscale_from) return nullptr;
  GpuImage* low = image(cam.upscale_from);
  if (!low || low == &target || !low->render_target || low->cube || low->format != kHdrFormat ||
      low->layout == VK_IMAGE_LAYOUT_UNDEFINED)
    return nullptr;
  return low;
}

// The edge-adaptive pass (squashed HDR out) and the robust sharpening (which
// brings it back to HDR even at sharpness 0), from the whole of `low`.
base::Result<void> VulkanRenderer::upscale_into(VkCommandBuffer cmd, const CameraView& cam, GpuImage& low,
                                                GpuImage& color, const ViewRect& rect) {
  base::Result<void> err;
  GpuImage* squashed = post_image(color.width, color.height, 0, err);
  if (!squashed) return err;
  PostBlock edge;
  edge.params[0] = {1.0f, 0.0f, 0.0f, 0.0f};
  PostPassDesc pass;
  pass.order = cam.order;
  pass.block = &edge;
  pass.fragment = "embedded://eng/render/post/upscale.frag";
  pass.add_input(&low);
  pass.source_rect = {{0, 0}, {low.width, low.height}};
  pass.out = squashed;
  pass.out_rect = rect;
  pass.span = "upscale_from";
  TW_TRY_VOID(post_pass(cmd, pass));
  PostBlock sharpen;
  sharpen.params[0] = {std::clamp(cam.upscale_sharpness, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f};
  pass.block = &sharpen;
  pass.fragment = "embedded://eng/render/post/robust_sharpen.frag";
  pass.inputs[0] = squashed;
  pass.source_rect = rect;
  pass.out = &color;
  pass.span = "upscale_from_sharpen";
  return post_pass(cmd, pass);
}

// Each fog volume laid over the opaque draws and sky (ping-ponging through
// two effect images), the result copied back into the lit colour.
base::Result<void> VulkanRenderer::lay_fog_before_transparents(VkCommandBuffer cmd, const CameraView& cam,
                                                               GpuImage& color, GpuImage& target,
                                                               const ViewRect& rect) {
  base::Result<void> err;
  GpuImage* depth = depth_for(target.width, target.height, err);
  if (!depth) return err;
  GpuImage* current = &color;
  int slot = 0;
  for (std::size_t v = 0; v < std::min<std::size_t>(post_fog_volumes_.size(), kMaxFogVolumes); ++v) {
    GpuImage* out = post_image(color.width, color.height, slot, err);
    if (!out) return err;
    slot ^= 1;
    TW_TRY_VOID(fog_volume_pass(cmd, cam, post_fog_volumes_[v], *current, *depth, *out, rect));
    current = out;
  }
  if (current != &color) blit_rect(cmd, *current, color, rect);
  fog_laid_ = true;
  return {};
}

// Whether a camera without a prepass of its own draws one for the materials
// it sees that read the prepass depth: single-sampled cameras do; a
// multisampled one gives them the depth only of a prepass it draws anyway.
bool VulkanRenderer::draws_read_prepass_depth(const CameraView& cam) const {
  if (!any_depth_reading_program_ || supported_samples(cam.msaa_samples) != 1) return false;
  for (const std::vector<DrawRef>* list : {opaque_, transparent_})
    for (const DrawRef& d : *list)
      if (programs_[d.material->program].reads_prepass_depth) return true;
  return false;
}

// The light a camera's materials take contact shadows towards: the first
// directional light of its layers carrying the flag, while the camera has
// contact shadows and a prepass whose depth the march reads: a
// single-sampled camera draws one for it, a multisampled one marches only
// the (resolved) depth of a prepass it draws anyway; else none.
const LightData* VulkanRenderer::contact_light(const CameraView& cam, std::span<const LightData> lights) {
  const auto& c = cam.post.contact_shadows;
  if (!c || c->linear_steps == 0) return nullptr;
  if (supported_samples(cam.msaa_samples) != 1 && !own_prepass(cam)) return nullptr;
  for (const LightData& l : lights)
    if (l.kind == LightKind::Directional && l.contact_shadows && (l.render_layers & cam.render_layers) != 0) return &l;
  return nullptr;
}

// The contact march over the prepass depth of the camera's rectangle, its
// result (1 lit, less in a contact shadow) into the mask at the same pixels.
base::Result<void> VulkanRenderer::draw_contact_mask(VkCommandBuffer cmd, const CameraView& cam, const LightData& sun,
                                                     GpuImage& depth, const ViewRect& rect) {
  const ContactShadows& cs = *cam.post.contact_shadows;
  PostBlock block;
  const ViewBlock vb = pack_view(cam, rect.size);
  const glm::mat4 view_from_clip = glm::inverse(vb.clip_from_view);
  for (int c = 0; c < 4; ++c) {
    block.params[c] = view_from_clip[c];
    block.params[4 + c] = vb.clip_from_view[c];
  }
  block.params[8] = {glm::normalize(glm::mat3(vb.view_from_world) * -glm::normalize(sun.direction)), 0};
  block.params[9] = {float(std::min<std::uint32_t>(cs.linear_steps, 64)), std::max(cs.length, 0.0f),
                     std::max(cs.thickness, 0.001f), std::clamp(cs.intensity, 0.0f, 1.0f)};
  PostPassDesc pass;
  pass.order = cam.order;
  pass.block = &block;
  pass.fragment = "embedded://eng/render/post/contact_mask.frag";
  pass.add_input(&depth);
  pass.nearest_inputs = 1;
  pass.source_rect = rect;
  pass.out = &contact_mask_;
  pass.out_rect = rect;
  pass.span = "contact_mask";
  TW_TRY_VOID(post_pass(cmd, pass));
  transition(cmd, contact_mask_, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  return {};
}

// Whether a camera draws a prepass for what it asks of its own (the depth,
// the normals or motion its effects read).
bool VulkanRenderer::own_prepass(const CameraView& cam) {
  return cam.depth_prepass || cam.normal_prepass_target || cam.motion_prepass_target || cam.post.needs_motion() ||
         cam.post.needs_normals();
}

// Whether a camera's materials get its prepass depth: it draws a prepass (a
// multisampled one resolves its first sample for them).
bool VulkanRenderer::copies_prepass_depth(const CameraView& cam) const { return own_prepass(cam); }

base::Result<void> VulkanRenderer::copy_prepass_depth(VkCommandBuffer cmd, const CameraView& cam, GpuImage& depth,
                                                      const ViewRect& rect) {
  PostBlock block;
  PostPassDesc pass;
  pass.order = cam.order;
  pass.block = &block;
  pass.fragment = "embedded://eng/render/post/prepass_depth.frag";
  pass.add_input(&depth);
  pass.nearest_inputs = 1;
  pass.source_rect = rect;
  pass.out = &prepass_depth_;
  pass.out_rect = rect;
  pass.span = "prepass_depth";
  TW_TRY_VOID(post_pass(cmd, pass));
  transition(cmd, prepass_depth_, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  return {};
}

base::Result<void> VulkanRenderer::draw_camera(VkCommandBuffer cmd, const Frame& frame, const CameraView& cam,
                                               GpuImage& target) {
  const ViewRect full = camera_rect(cam, {target.width, target.height});
  if (full.size.x == 0 || full.size.y == 0) return {};
  // Under a render scale the passes draw the rectangle's top-left share; the effects stretch it back.
  ViewRect rect = full;
  rect.size = scaled_size(full.size, cam.post.render_scale);

  ViewBlock vb = pack_view(cam, rect.size);
  vb.clock = {float(std::fmod(frame.elapsed_seconds, 3600.0)), frame.delta_seconds, 0, 0};
  vb.viewport = {float(rect.position.x), float(rect.position.y), float(rect.size.x), float(rect.size.y)};
  camera_samples_ = supported_samples(cam.msaa_samples);
  // The contact mask is marched on the prepass depth; without it the view
  // block carries no contact settings, and the materials take 1.
  const LightData* contact_sun = contact_light(cam, frame.lights);
  if (!contact_sun) vb.contact = glm::vec4(0.0f);
  bool depth_input = copies_prepass_depth(cam);
  vb.prepass = {depth_input ? 1.0f : 0.0f, rect.min_depth, rect.max_depth, 0.0f};
  vb.sampling = {cam.mip_bias, float(static_cast<int>(cam.shadow_filter)), 0.0f, 0.0f};
  camera_view_ = recording_views_.size();
  if (view_stats_) {
    ViewDraws v;
    std::uint32_t cameras = 0;
    for (const ViewDraws& o : recording_views_) cameras += o.shadow ? 0 : 1;
    v.camera = cameras;
    v.camera_order = cam.order;
    v.size = rect.size;
    v.hdr = cam.hdr;
    if (!cam.window_target) v.target_image = cam.target_image.value;
    v.target_size = {target.width, target.height};
    v.passes[static_cast<std::size_t>(DrawPass::Opaque)].emplace();
    v.passes[static_cast<std::size_t>(DrawPass::Alpha)].emplace();
    v.transparent = 0;
    recording_views_.push_back(std::move(v));
    distinct_ = {};
  }
  // Temporal anti-aliasing moves the projection by a sub-pixel step each frame.
  if (cam.post.taa) jitter_view(vb, taa_jitter(stats_.frames), rect.size);
  const VkDeviceSize view_offset = TW_TRY(push_uniform(&vb, sizeof vb));
  // What this camera slot worked out last frame is reused while the camera,
  // its view and the frame's lights are as then.
  const std::uint32_t slot = cluster_cursor_;
  if (view_caches_.size() <= slot) view_caches_.resize(slot + 1);
  ViewCache& cache = view_caches_[slot];
  ViewKey key;
  key.layers = cam.render_layers;
  key.lights_version = lights_version_;
  key.vb = vb;
  key.vb.clock = {};  // the clock alone changes nothing worked out here
  key.world_from_view = cam.world_from_view;
  key.fov_y = cam.fov_y;
  key.near = cam.near;
  key.far = cam.far;
  key.max_cascades = cam.max_cascades;
  key.shadow_map_size = directional_shadow_maps_.size;
  key.rect_position = rect.position;
  key.rect_size = rect.size;
  key.min_depth = rect.min_depth;
  key.max_depth = rect.max_depth;
  const bool same_view = cache.lights_valid && std::memcmp(&cache.key, &key, sizeof key) == 0;
  const bool lights_kept = same_view && cache.cluster_epoch == cluster_epoch_;
  if (!lights_kept) {
    cache.lights_valid = false;
    cache.shadow_views.clear();
    const ShadowContext shadows{&cam, float(rect.size.x) / float(rect.size.y), directional_shadow_maps_.size,
                                cam.max_cascades};
    cache.lights = pack_lights(frame.lights, cam.render_layers, glm::vec3(vb.camera_position),
                               frame.ambient_color * frame.ambient_brightness, &shadows, &cache.shadow_views);
    if (cache.lights.unshadowed > 0 && !std::exchange(local_shadow_overflow_warned_, true))
      spdlog::warn("render: {} shadowed point or spot lights in view past the {} of each kind with shadow maps; "
                   "the farthest cast no shadow",
                   cache.lights.unshadowed, kMaxShadowedPoint);
  }
  shadow_views_ = cache.shadow_views;
  LightsBlock& block = block_scratch_;
  block = cache.lights.block;
  for (std::uint32_t i = 0; i < kMaxReflectionProbes && i < frame.reflection_probes.size(); ++i) {
    const ReflectionProbe& p = frame.reflection_probes[i];
    const GpuImage* img = image(probe_images_[i]);
    block.probes[i] = {glm::inverse(p.world_from_local), glm::vec4(glm::vec3(p.world_from_local[3]), 1),
                       glm::vec4(p.intensity, float(img->mips - 1), p.box_projection ? 1 : 0, 0)};
    block.counts.z = i + 1;
  }
  for (std::uint32_t i = 0; i < kMaxIrradianceVolumes && i < frame.irradiance_volumes.size(); ++i) {
    const IrradianceVolume& v = frame.irradiance_volumes[i];
    block.volumes[i] = {glm::inverse(v.world_from_local), glm::vec4(v.intensity, v.ambient_cube ? 1 : 0, 0, 0)};
    block.counts.w = i + 1;
  }
  const VkDeviceSize lights_offset = TW_TRY(push_uniform(&block, sizeof block));
  const std::uint32_t clusters_offset = TW_TRY(push_clusters(cmd, cache.lights, vb, cam, rect, lights_kept));
  if (!lights_kept) {
    cache.key = key;
    cache.cluster_epoch = cluster_epoch_;
    cache.lights_valid = true;
  }
  ViewOffsets offsets = {static_cast<std::uint32_t>(view_offset), static_cast<std::uint32_t>(lights_offset),
                         clusters_offset};
  camera_features_ = (cache.lights.local.empty() ? 0u : kLocalLighting) |
                     (shadow_views_.empty() ? 0u : kShadowLighting) | (block.counts.z ? kProbeLighting : 0u) |
                     (block.counts.w ? kVolumeLighting : 0u);
  // Shadow lookups compiled for the camera's filter alone, and for soft or
  // hard directional shadows alone when its shadowed suns are all one kind.
  if (!shadow_views_.empty()) {
    camera_features_ |= (static_cast<std::uint32_t>(cam.shadow_filter) + 1) << kShadowFilterShift;
    bool soft = false, hard = false;
    for (std::uint32_t i = 0; i < block.counts.x; ++i)
      if (block.directional[i].shadow.x != 0) (block.directional[i].direction_to_light.w > 0.0f ? soft : hard) = true;
    if (soft != hard) camera_features_ |= (soft ? 2u : 1u) << kSoftDirectionalShift;
  }
  if (std::none_of(cache.lights.local.begin(), cache.lights.local.end(),
                   [](const LocalBlock& l) { return l.shadow.x != 0; }))
    camera_features_ |= kNoLocalShadows;
  bool directional_light = false;
  for (std::uint32_t i = 0; i < block.counts.x; ++i)
    directional_light = directional_light || glm::any(glm::notEqual(glm::vec3(block.directional[i].color), glm::vec3(0.0f)));
  if (!directional_light) camera_features_ |= kNoDirectionalLight;
  // The draws culled last, while the view and the kept orders are as then.
  ViewKey cull_key = key;
  cull_key.lights_version = 0;
  cull_key.shadow_map_size = 0;
  cull_key.cells_version = cells_version_;
  // What the camera sees of the world's cells (a perspective camera in one of them).
  camera_cells_ = cells_ && cam.ortho_height <= 0
                      ? see_cells(*cells_, frustum_planes(vb.clip_from_world), glm::vec3(cam.world_from_view[3]))
                      : CellVisibility{};
  // Opaque draws moved since are looked at again; blended ones, sorted by
  // depth, are culled afresh when any of them changed.
  const bool same_cull = cache.culled && std::memcmp(&cache.cull_key, &cull_key, sizeof cull_key) == 0;
  const culling::CameraSees sees = culling::camera_sees(frame, infos_, cam, vb, camera_cells_, draw_cells_);
  // Untouched: the opaque draws are last frame's as they stand.
  const bool opaque_untouched =
      same_cull && cache.opaque_epoch == order_epochs_[0] && cache.opaque_seen == order_logs_[0].size();
  if (!opaque_untouched) cache.opaque_tape.valid = false;
  const bool opaque_kept = same_cull && patch_culled(cache.opaque, 0, cache.opaque_epoch, cache.opaque_seen, sees);
  const bool transparent_kept = same_cull && cache.transparent_epoch == order_epochs_[1] &&
                                cache.transparent_seen == order_logs_[1].size();
  if (!opaque_kept || !transparent_kept) {
    cache.culled = false;
    if (!opaque_kept) cache.opaque.clear();
    if (!transparent_kept) cache.transparent.clear();
    collect_draws(frame, cam, vb, opaque_kept ? nullptr : &cache.opaque,
                  transparent_kept ? nullptr : &cache.transparent);
    cache.cull_key = cull_key;
    cache.culled = true;
  }
  cache.opaque_epoch = order_epochs_[0];
  cache.opaque_seen = order_logs_[0].size();
  cache.transparent_epoch = order_epochs_[1];
  cache.transparent_seen = order_logs_[1].size();
  opaque_ = &cache.opaque;
  transparent_ = &cache.transparent;
  // The shadow passes, timed as a span inside the camera's own ("cam0/shadows"),
  // for a camera that draws something to receive them or marches its fog
  // through them: one that sees nothing (a gun camera before the gun is
  // out) would draw its shadow maps for nothing.
  if (!cache.opaque.empty() || !cache.transparent.empty() || cam.post.volumetric_fog) {
    const auto shadow_span =
        shadow_views_.empty() ? std::nullopt : open_span(cmd, fmt::format("cam{}/shadows", cam.order));
    shadow_eye_ = glm::vec3(cam.world_from_view[3]);
    TW_TRY_VOID(draw_shadow_maps(cmd, frame, offsets, cache));
    close_span(cmd, shadow_span);
  }
  // A camera seeing a material that reads its prepass depth (soft sprite
  // edges) draws the prepass for it; one that sees none pays nothing.
  if (!depth_input && draws_read_prepass_depth(cam)) {
    depth_input = true;
    vb.prepass.x = 1.0f;
    offsets[0] = static_cast<std::uint32_t>(TW_TRY(push_uniform(&vb, sizeof vb)));
  }
  // Motion blur and temporal anti-aliasing read the prepass's motion
  // vectors, contact shadows and depth-reading materials its depth.
  const bool prepass = own_prepass(cam) || contact_sun || depth_input;
  prepass_motion_ = prepass_normal_ = nullptr;
  if (prepass && view_stats_ && camera_view_ < recording_views_.size()) {
    recording_views_[camera_view_].passes[static_cast<std::size_t>(DrawPass::Prepass)].emplace();
    recording_views_[camera_view_].passes[static_cast<std::size_t>(DrawPass::PrepassAlpha)].emplace();
  }
  counting_ = Counting::Prepass;
  if (prepass) {
    const auto span = open_span(cmd, fmt::format("cam{}/prepass", cam.order));
    TW_TRY_VOID(run_prepass(cmd, cam, target, rect, offsets));
    close_span(cmd, span);
  }
  if (prepass && (contact_sun || depth_input)) {
    base::Result<void> err;
    GpuImage* depth = depth_for(target.width, target.height, err);
    if (!depth) return err;
    if (contact_sun) TW_TRY_VOID(draw_contact_mask(cmd, cam, *contact_sun, *depth, rect));
    if (depth_input) TW_TRY_VOID(copy_prepass_depth(cmd, cam, *depth, rect));
  }
  // The main pass's parts, each timed inside the camera's span: the opaque
  // draws with the pass's clear, the sky and the blended draws.
  auto main_span = open_span(cmd, fmt::format("cam{}/opaque", cam.order));
  GpuImage* color = TW_TRY(begin_camera_pass(cmd, cam, target, rect, prepass));
  BoundState bound;
  counting_ = Counting::Main;
  if (tape_replays(cache.opaque_tape, color->format, false, prepass))
    replay_draws(cmd, cache.opaque_tape, offsets, bound);
  else
    TW_TRY_VOID(record_draws(cmd, *opaque_, color->format, offsets, bound, false, prepass, &cache.opaque_tape));
  counting_ = Counting::None;
  close_span(cmd, main_span);
  main_span = open_span(cmd, fmt::format("cam{}/sky", cam.order));
  TW_TRY_VOID(draw_skybox(cmd, cam, color->format, offsets, bound));
  close_span(cmd, main_span);
  // The sun shafts go in before the blended draws, which then stay clear of them.
  fog_laid_ = false;
  if (frame.fog_before_transparents && cam.post.volumetric_fog && !frame.fog_volumes.empty() && camera_samples_ == 1 &&
      color != &target) {
    vkCmdEndRendering(cmd);
    post_view_offsets_ = offsets;
    post_fog_volumes_ = frame.fog_volumes;
    TW_TRY_VOID(lay_fog_before_transparents(cmd, cam, *color, target, rect));
    base::Result<void> err;
    GpuImage* depth = depth_for(target.width, target.height, err);
    if (!depth) return err;
    resume_camera_pass(cmd, *color, *depth, rect);
    bound = BoundState{};
  }
  counting_ = Counting::Transparent;
  main_span = open_span(cmd, fmt::format("cam{}/transparent", cam.order));
  TW_TRY_VOID(record_draws(cmd, *transparent_, color->format, offsets, bound, false, prepass));
  close_span(cmd, main_span);
  counting_ = Counting::None;
  if (view_stats_ && camera_view_ < recording_views_.size()) {
    ViewDraws& v = recording_views_[camera_view_];
    v.format = format_name(color->format);
    v.pipelines = static_cast<std::uint32_t>(distinct_.pipelines.size());
    v.materials = static_cast<std::uint32_t>(distinct_.materials.size());
    v.meshes = static_cast<std::uint32_t>(distinct_.meshes.size());
    v.lightmaps = static_cast<std::uint32_t>(distinct_.lightmaps.size());
  }
  vkCmdEndRendering(cmd);
  // A camera skipping its output writes its picture where the next camera
  // into this target takes it up (a camera drawing into the target itself
  // has written it already).
  GpuImage* out = &target;
  if (!cam.write_output && color != &target) {
    base::Result<void> err;
    out = held_for(target.width, target.height, err);
    if (!out) return err;
    held_pictures_[&target] = {out, full};
  }
  if (view_stats_ && camera_view_ < recording_views_.size())
    recording_views_[camera_view_].writes_output = out == &target;
  if (color != &target) {
    if (cam.post.any()) {
      post_sun_direction_.reset();
      post_sun_contact_ = false;
      for (const LightData& l : frame.lights) {
        if (l.kind != LightKind::Directional || !(l.render_layers & cam.render_layers)) continue;
        if (!post_sun_direction_ || l.shadows) {
          post_sun_direction_ = -glm::normalize(l.direction);
          post_sun_contact_ = l.contact_shadows;
        }
        if (l.shadows) break;
      }
      post_view_offsets_ = offsets;
      post_fog_volumes_ = frame.fog_volumes;
      TW_TRY_VOID(run_post(cmd, cam, *color, *out, full, rect));
    } else blit_rect(cmd, *color, *out, rect);
  }
  return {};
}

}  // namespace eng::render::vulkan
