// Instance, device and their shutdown.
#include "engine/render/vulkan/vulkan_renderer.hpp"

#include "engine/render/post/post_shaders.hpp"

#include <array>
#include <chrono>
#include <cstring>

#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

namespace {

// Brings up the Vulkan instance, device and the resources shared by all cameras, and tears them
// down again. Creation runs in one direction: instance, optional validation messenger, optional
// window surface, choice of GPU, logical device with set 0, then default textures, programs and
// first pipelines. Choosing the GPU fills in the capabilities that device creation then enables,
// so the two cannot be swapped. Teardown waits for the GPU and the worker jobs before releasing
// anything, and clears the main handles so that a repeated call finds nothing to do. Validation
// messages arrive through a callback that counts and keeps the errors.
VKAPI_ATTR VkBool32 VKAPI_CALL debug_callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
  // Every mesh carries the whole vertex layout; shaders that read less are fine.
  if (data->pMessageIdName && std::strstr(data->pMessageIdName, "OutputNotConsumed")) return VK_FALSE;
  if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
    // Vulkan may call this from whichever thread made the offending call, pipeline workers
    // included, so the counter and the message list change only under the sink's mutex. The text
    // is copied into the list because the callback data lives only for the duration of the call.
    auto* sink = static_cast<DebugSink*>(user);
    std::lock_guard lock(sink->mutex);
    sink->stats->validation_errors++;
    sink->messages.emplace_back(data->pMessage);
    spdlog::error("render: validation: {}", data->pMessage);
  } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
    spdlog::warn("render: validation: {}", data->pMessage);
  }
  // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would ask the layer to
  // abort it.
  return VK_FALSE;
}

}  // namespace

// Each step that fails returns its error at once, leaving the handles made so far in the members,
// where shutdown looks for them. Shader sources are registered first because the programs built
// further down are looked up by those paths.
base::Result<void> VulkanRenderer::init(const RendererConfig& config) {
  create_surface_ = config.create_surface;
  window_width_ = config.window_width;
  window_height_ = config.window_height;
  present_mode_ = config.present_mode;
  words_cache_ = ShaderWordsCache(config.shader_cache);
  register_builtin_shaders(shaders_);
  register_overlay_shaders(shaders_);
  register_post_shaders(shaders_);
  for (const auto& [path, source] : config.shaders) TW_TRY_VOID(shaders_.add(path, source));

  std::uint32_t layer_count = 0;
  vkEnumerateInstanceLayerProperties(&layer_count, nullptr);
  std::vector<VkLayerProperties> layers(layer_count);
  vkEnumerateInstanceLayerProperties(&layer_count, layers.data());
  const bool want_validation = config.validation;
  bool validation = false;
  // Validation is a wish, not a requirement: if the layer is not installed, the flag stays false
  // and the renderer starts without it. Everything below tests this flag rather than the config,
  // since asking for an absent layer would make instance creation fail.
  for (const auto& l : layers)
    if (want_validation && std::strcmp(l.layerName, "VK_LAYER_KHRONOS_validation") == 0) validation = true;

  std::vector<const char*> extensions;
  // These pointers borrow the strings inside config, which must stay unchanged until
  // vkCreateInstance has returned.
  for (const std::string& e : config.surface_extensions) extensions.push_back(e.c_str());
  if (validation) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  if (validation && config.sync_validation) extensions.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
  const char* validation_layer = "VK_LAYER_KHRONOS_validation";

  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = config.application_name.c_str();
  app.pEngineName = "tarnwick";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  ici.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  ici.ppEnabledExtensionNames = extensions.data();
  if (validation) {
    ici.enabledLayerCount = 1;
    ici.ppEnabledLayerNames = &validation_layer;
  }
  const VkValidationFeatureEnableEXT sync_check = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = &sync_check;
  // Synchronization checking is chained in only when the layer was found and its extension was
  // requested above; otherwise the filled-in struct is simply left unused.
  if (validation && config.sync_validation) ici.pNext = &features;
  TW_VK(vkCreateInstance(&ici, nullptr, &instance_));
  if (validation) {
    VkDebugUtilsMessengerCreateInfoEXT mci{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    mci.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    mci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    mci.pfnUserCallback = debug_callback;
    // The messenger keeps a raw pointer to debug_, and through it to stats_, so both members must
    // stay at the same address for as long as the messenger exists.
    debug_.stats = &stats_;
    mci.pUserData = &debug_;
    // Extension functions have to be fetched through the instance. If the lookup yields null,
    // messenger_ is not created and start-up continues without callbacks.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(instance_, &mci, nullptr, &messenger_);
  }
  // The surface needs the instance and must precede pick_device, which asks each queue family
  // whether it can present to it. With no create_surface_ the renderer runs without a window: the
  // presentation test and the swapchain extension are both left out.
  if (create_surface_) {
    surface_ = reinterpret_cast<VkSurfaceKHR>(create_surface_(instance_));
    if (surface_ == VK_NULL_HANDLE) return base::fail("render: window surface could not be created");
  }
  TW_TRY_VOID(pick_device());
  TW_TRY_VOID(create_device());

  // Neutral textures for unset material slots.
  white_ = TW_TRY(create_image(Image::solid(1, 1, {255, 255, 255, 255}, ImageFormat::Rgba8Unorm)));
  flat_normal_ = TW_TRY(create_image(Image::solid(1, 1, {128, 128, 255, 255}, ImageFormat::Rgba8Unorm)));
  const std::array<glm::u8vec4, 6> black{};
  black_cube_ = TW_TRY(create_image(Image::solid_cube(1, black, ImageFormat::Rgba8Unorm)));
  standard_program_ =
      TW_TRY(program_for("embedded://eng/render/mesh.vert", "embedded://eng/render/standard.frag", true, 6, 0, true));
  {
    // The shadow passes' program: the standard vertex stage with set 0 alone.
    Program p;
    p.vert = TW_TRY(shader_module("embedded://eng/render/mesh.vert"));
    p.standard_vertex = true;
    // The push range names both stages although the program has only a vertex shader. Vulkan
    // requires each push through this layout to name every stage of the range it touches, so the
    // stage flags at the push calls have to agree with these.
    VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(MeshPush)};
    VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    plci.setLayoutCount = 1;
    plci.pSetLayouts = &view_layout_;
    plci.pushConstantRangeCount = 1;
    plci.pPushConstantRanges = &push;
    TW_VK(vkCreatePipelineLayout(device_, &plci, nullptr, &p.layout));
    programs_.push_back(p);
    // Programs are referred to by index, so this has to be taken right after the push, before
    // another program is appended.
    shadow_program_ = static_cast<std::uint32_t>(programs_.size() - 1);
  }
  prepass_program_ =
      TW_TRY(program_for("embedded://eng/render/mesh.vert", "embedded://eng/render/prepass.frag", true, 6, 0, true));
  // A variant borrows the layouts of the program it is made from, which is why prepass_program_
  // has to exist first and why shutdown skips variants when it destroys layouts.
  opaque_prepass_program_ = program_variant(prepass_program_, kAllLighting | kOpaqueSurface, true);
  // The pipelines nearly every scene draws with are made on worker threads
  // meanwhile, so that the first frame finds them made rather than making them.
  start_pipeline({shadow_program_, AlphaModeKind::Opaque, VK_FORMAT_UNDEFINED, false, true});
  for (const VkFormat format : {kTargetFormat, kHdrFormat})
    start_pipeline({standard_program_, AlphaModeKind::Opaque, format, false});
  probe_images_.fill(ImageId{~0u});
  write_probe_bindings({});
  {
    // The volume unused slots read: two black slices (3-D images have at least two).
    Image black = Image::solid(1, 1, {0, 0, 0, 255}, ImageFormat::Rgba8Unorm);
    black.depth = 2;
    // Two 1x1 slices of four bytes each need 8 bytes. The resize keeps the first slice's 0, 0, 0,
    // 255 and appends four zeros as the second slice.
    black.data.resize(8, 0);
    black_volume_ = TW_TRY(create_image(black));
  }
  volume_images_.fill(ImageId{~0u});
  // Has to follow the creation of black_volume_, because an empty list leaves every slot unused
  // and unused slots read that image.
  write_volume_bindings({});
  skybox_program_ =
      TW_TRY(program_for("embedded://eng/render/skybox.vert", "embedded://eng/render/skybox.frag", false, 1));
  // Start-up waits for them (they were made beside the work above), so that
  // no frame does.
  for (auto& [_, job] : pipeline_jobs_) job.wait();
  spdlog::info("render: using {} ({})", info_.name, info_.kind);
  return {};
}

// Scores every device that has Vulkan 1.3 and a usable queue family, and keeps the best one's
// handle, family and properties. What it then records in info_ is what create_device reads to
// decide which features to switch on.
base::Result<void> VulkanRenderer::pick_device() {
  std::uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance_, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance_, &count, devices.data());
  int best_score = -1;
  for (VkPhysicalDevice pd : devices) {
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    if (p.apiVersion < VK_API_VERSION_1_3) continue;
    std::uint32_t qcount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qcount, nullptr);
    std::vector<VkQueueFamilyProperties> families(qcount);
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qcount, families.data());
    std::optional<std::uint32_t> family;
    // Takes the first family that can do graphics and, with a window, also present to its surface.
    // One queue serves both purposes, so a device that offers them only in separate families is
    // passed over.
    for (std::uint32_t i = 0; i < qcount; ++i) {
      if (!(families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)) continue;
      if (surface_ != VK_NULL_HANDLE) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(pd, i, surface_, &present);
        if (!present) continue;
      }
      family = i;
      break;
    }
    if (!family) continue;
    int score = 0;
    switch (p.deviceType) {
      case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: score = 4; break;
      case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: score = 3; break;
      case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: score = 2; break;
      case VK_PHYSICAL_DEVICE_TYPE_CPU: score = 1; break;
      default: score = 0; break;
    }
    // The strict comparison keeps the earlier device on a tie: with scores 3, 4, 4 in enumeration
    // order the second one wins. Starting from -1 lets a device of unknown type, scored 0, be
    // chosen when there is no other.
    if (score > best_score) {
      best_score = score;
      physical_ = pd;
      queue_family_ = *family;
      props_ = p;
    }
  }
  if (physical_ == VK_NULL_HANDLE) return base::fail("render: no Vulkan 1.3 device with a graphics queue");
  vkGetPhysicalDeviceMemoryProperties(physical_, &memory_props_);
  VkPhysicalDeviceFeatures features;
  vkGetPhysicalDeviceFeatures(physical_, &features);
  info_.name = props_.deviceName;
  switch (props_.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: info_.kind = "discrete"; break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: info_.kind = "integrated"; break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: info_.kind = "virtual"; break;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: info_.kind = "cpu"; break;
    default: info_.kind = "other"; break;
  }
  info_.api_version = props_.apiVersion;
  // A CPU device samples without anisotropic filtering: its filter walks every
  // texel of a pixel's footprint, which costs many times a plain lookup and
  // does not end where a pixel's texture-coordinate derivatives are not finite.
  const bool cpu = props_.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
  // A value of 1.0 stands for no anisotropy, and create_device enables the feature only above it.
  // Samplers must keep to this limit, since using anisotropy with the feature off is invalid.
  info_.max_anisotropy = features.samplerAnisotropy && !cpu ? props_.limits.maxSamplerAnisotropy : 1.0f;
  info_.bc_textures = features.textureCompressionBC == VK_TRUE;
  // A CPU device's driver folds the uniform-block values that branches read
  // into a stage compiled again at each bind, and keeps every copy: its
  // stages get those values hidden (hide_uniform_branch_values), so each is
  // compiled once.
  hidden_branch_stages_ =
      cpu ? VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT : 0;
  return {};
}

// Must run after pick_device. Besides the device and its queue it makes the command and sync
// objects, set 0 with its initial contents, the shadow samplers, the per-frame descriptor pool
// and, if possible, the timestamp queries.
base::Result<void> VulkanRenderer::create_device() {
  float priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = queue_family_;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;

  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  // Every Vulkan 1.3 device must support these three, so the version test in pick_device is enough
  // and they are not queried. The optional features further down are requested only where the
  // device reports them, because asking for an unsupported one makes vkCreateDevice fail.
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  f13.maintenance4 = VK_TRUE;  // compute stages compiled for 1.3 give their workgroup size by id
  VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  f2.pNext = &f13;
  f2.features.samplerAnisotropy = info_.max_anisotropy > 1.0f ? VK_TRUE : VK_FALSE;
  f2.features.textureCompressionBC = info_.bc_textures ? VK_TRUE : VK_FALSE;
  // Each draw picks its reflection probe from an array by an index the whole draw shares.
  VkPhysicalDeviceFeatures supported;
  vkGetPhysicalDeviceFeatures(physical_, &supported);
  f2.features.shaderSampledImageArrayDynamicIndexing = supported.shaderSampledImageArrayDynamicIndexing;
  // Runs of different meshes go out as one indirect multi-draw where the device has it.
  multi_draw_ = supported.multiDrawIndirect && supported.drawIndirectFirstInstance;
  f2.features.multiDrawIndirect = multi_draw_ ? VK_TRUE : VK_FALSE;
  f2.features.drawIndirectFirstInstance = multi_draw_ ? VK_TRUE : VK_FALSE;
  info_.multi_draw = multi_draw_;

  std::vector<const char*> extensions;
  if (surface_ != VK_NULL_HANDLE) extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  // Features travel through the pNext chain as f2 followed by f13. With VkPhysicalDeviceFeatures2
  // in the chain, pEnabledFeatures has to stay null.
  dci.pNext = &f2;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  dci.ppEnabledExtensionNames = extensions.data();
  TW_VK(vkCreateDevice(physical_, &dci, nullptr, &device_));
  vkGetDeviceQueue(device_, queue_family_, 0, &queue_);

  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // Lets the frame's command buffer be reset on its own instead of only through the whole pool.
  pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pci.queueFamilyIndex = queue_family_;
  TW_VK(vkCreateCommandPool(device_, &pci, nullptr, &command_pool_));
  VkCommandBufferAllocateInfo cai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  cai.commandPool = command_pool_;
  cai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  cai.commandBufferCount = 1;
  TW_VK(vkAllocateCommandBuffers(device_, &cai, &frame_cmd_));
  VkFenceCreateInfo fci{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  // The fence starts unsignalled, so a wait on it can only end after some submission has been
  // given it to signal.
  TW_VK(vkCreateFence(device_, &fci, nullptr, &frame_fence_));
  VkSemaphoreCreateInfo sci{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
  TW_VK(vkCreateSemaphore(device_, &sci, nullptr, &acquire_semaphore_));
  TW_VK(vkCreateSemaphore(device_, &sci, nullptr, &present_semaphore_));

  // Set 0: the view block and the light block, both at per-camera offsets,
  // the frame's joint matrices, the draws' instance records and (binding 9)
  // the record indices of each instanced call; binding 10 the directional
  // shadow maps again, read as depths for the soft shadows' blocker search;
  // binding 11 the camera's contact shadows marched on its prepass depth;
  // binding 12 that prepass depth itself, for materials to read texel by
  // texel (an image without a sampler: set 0 already takes as many samplers
  // as some devices allow a stage beside a material's); binding 13 the
  // standard values table (materials' blocks by slot).
  constexpr std::uint32_t kViewBindings = 14;
  VkDescriptorSetLayoutBinding bindings[kViewBindings]{};
  for (std::uint32_t i = 0; i < kViewBindings; ++i) {
    bindings[i].binding = i;
    // Read as ranges: 0-1 dynamic uniforms, 2-3 storage, 4-5 sampled images, 6 dynamic storage,
    // 7-8 the probe and volume arrays, 9 storage, 10-11 sampled images, 12 an image alone, 13
    // storage. A change here must be matched in the pool sizes below and in the shaders.
    bindings[i].descriptorType = i < 2   ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                 : i < 4 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                 : i < 6 ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER
                                 : i < 7 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                 : i < 9 ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER
                                 : i < 10 ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER
                                 : i < 12 ? VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER
                                 : i < 13 ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE
                                          : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    bindings[i].descriptorCount = i == 7 ? kMaxReflectionProbes : i == 8 ? kMaxIrradianceVolumes : 1;
    bindings[i].stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
  }
  VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  lci.bindingCount = kViewBindings;
  lci.pBindings = bindings;
  TW_VK(vkCreateDescriptorSetLayout(device_, &lci, nullptr, &view_layout_));
  // The sizes are exactly what the one set needs. Storage buffers are bindings 2, 3, 9 and 13,
  // hence 4; the single sampled images are 4, 5, 10 and 11, hence 4 plus the two arrays. A new
  // binding without its share here can make the allocation fail.
  VkDescriptorPoolSize view_sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 2},
                                       {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 4},
                                       {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                        4 + kMaxReflectionProbes + kMaxIrradianceVolumes},
                                       {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, 1},
                                       {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1}};
  VkDescriptorPoolCreateInfo dpci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  dpci.maxSets = 1;
  dpci.poolSizeCount = 5;
  dpci.pPoolSizes = view_sizes;
  TW_VK(vkCreateDescriptorPool(device_, &dpci, nullptr, &view_pool_));
  VkDescriptorSetAllocateInfo dsai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
  dsai.descriptorPool = view_pool_;
  dsai.descriptorSetCount = 1;
  dsai.pSetLayouts = &view_layout_;
  TW_VK(vkAllocateDescriptorSets(device_, &dsai, &view_set_));

  ring_ = TW_TRY(make_buffer(kFrameRingBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  // Both descriptors start at offset 0 and cover a single block. The dynamic offsets given when
  // the set is bound move them to a camera's own blocks in the ring, so these two writes need no
  // repeating per camera.
  VkDescriptorBufferInfo infos[2] = {{ring_.buffer, 0, sizeof(ViewBlock)}, {ring_.buffer, 0, sizeof(LightsBlock)}};
  VkWriteDescriptorSet writes[2]{};
  for (std::uint32_t i = 0; i < 2; ++i) {
    writes[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    writes[i].dstSet = view_set_;
    writes[i].dstBinding = i;
    writes[i].descriptorCount = 1;
    writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    writes[i].pBufferInfo = &infos[i];
  }
  vkUpdateDescriptorSets(device_, 2, writes, 0, nullptr);
  joints_ = TW_TRY(make_buffer(kMaxJoints * sizeof(glm::mat4), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  write_joints_binding();
  // Records and record indices start with room for 1024 entries each, which for the 4-byte indices
  // is 4096 bytes. Each buffer must exist before the call that binds it, and view_set_ before all
  // of them.
  records_ = TW_TRY(make_buffer(1024 * sizeof(InstanceRecord), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  write_records_binding();
  instances_ = TW_TRY(make_buffer(1024 * sizeof(std::uint32_t), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
  write_instances_binding();
  TW_TRY_VOID(upload_material_table());
  // Shadow maps are compared against with linear filtering; both arrays start
  // with one small layer so set 0 is whole before any light casts a shadow.
  VkSamplerCreateInfo ssci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  ssci.magFilter = ssci.minFilter = VK_FILTER_LINEAR;
  ssci.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  ssci.addressModeU = ssci.addressModeV = ssci.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  ssci.compareEnable = VK_TRUE;
  ssci.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
  ssci.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
  TW_VK(vkCreateSampler(device_, &ssci, nullptr, &shadow_sampler_));
  // The same create info is reused for the second sampler. Comparison is switched off and
  // filtering set to nearest, so a lookup returns one stored depth rather than a blend of pass and
  // fail results.
  ssci.magFilter = ssci.minFilter = VK_FILTER_NEAREST;
  ssci.compareEnable = VK_FALSE;
  TW_VK(vkCreateSampler(device_, &ssci, nullptr, &shadow_depth_sampler_));
  TW_TRY_VOID(reserve_clusters(1));
  TW_TRY_VOID(ensure_shadow_array(directional_shadow_maps_, 1, 1, 4));
  TW_TRY_VOID(ensure_shadow_array(local_shadow_maps_, 1, 1, 5));
  TW_TRY_VOID(ensure_contact_mask(1, 1));
  TW_TRY_VOID(ensure_prepass_depth(1, 1));

  // Skyboxes and camera effect passes take their sets from it.
  VkDescriptorPoolSize frame_sizes[] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1024},
                                        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 512}};
  VkDescriptorPoolCreateInfo fpci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
  // The pool is made without the flag for freeing single sets, so its sets can only be given back
  // together by resetting the pool. At most 512 can be live at once.
  fpci.maxSets = 512;
  fpci.poolSizeCount = 2;
  fpci.pPoolSizes = frame_sizes;
  TW_VK(vkCreateDescriptorPool(device_, &fpci, nullptr, &frame_pool_));

  // Timestamps, where the queue has them.
  std::uint32_t qcount = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &qcount, nullptr);
  std::vector<VkQueueFamilyProperties> families(qcount);
  vkGetPhysicalDeviceQueueFamilyProperties(physical_, &qcount, families.data());
  const std::uint32_t bits = families[queue_family_].timestampValidBits;
  if (bits > 0 && props_.limits.timestampPeriod > 0) {
    VkQueryPoolCreateInfo qpci{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    qpci.queryType = VK_QUERY_TYPE_TIMESTAMP;
    qpci.queryCount = 2 * kMaxSpans;
    // Failure here is tolerated: query_pool_ stays unset, the period and mask are not filled in,
    // and start-up goes on without GPU timings.
    if (vkCreateQueryPool(device_, &qpci, nullptr, &query_pool_) == VK_SUCCESS) {
      timestamp_period_ = props_.limits.timestampPeriod;
      // The mask keeps only the bits the queue really writes: 36 valid bits give 2^36 - 1. The
      // 64-bit case is separate because shifting a 64-bit value by 64 is undefined in C++.
      timestamp_mask_ = bits >= 64 ? ~0ull : ((1ull << bits) - 1);
    }
  }
  return {};
}

// Runs the full shutdown and only then marks the renderer lost. Without a device it does nothing,
// so lost_ is left as it was.
void VulkanRenderer::destroy_device() {
  if (device_ == VK_NULL_HANDLE) return;
  spdlog::warn("render: destroying the GPU device on request");
  shutdown();
  lost_ = true;
}

// Polls with a zero timeout, so it never blocks on a job. The valid test comes first because
// waiting on a future whose result was already taken is undefined.
std::uint32_t VulkanRenderer::jobs_running() const {
  std::uint32_t n = 0;
  for (const auto& [_, job] : pipeline_jobs_)
    if (job.valid() && job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) ++n;
  for (const auto& [_, job] : module_jobs_)
    if (job.words.valid() && job.words.wait_for(std::chrono::seconds(0)) != std::future_status::ready) ++n;
  return n;
}

// Blocks until every worker is done; they have to be finished before the device goes. A pipeline
// still held by its future has no other owner, so it is destroyed here, while module jobs are just
// waited for and dropped.
void VulkanRenderer::finish_jobs() {
  for (auto& [_, job] : pipeline_jobs_)
    if (const VkPipeline p = job.get(); p != VK_NULL_HANDLE) vkDestroyPipeline(device_, p, nullptr);
  pipeline_jobs_.clear();
  for (auto& [_, job] : module_jobs_) job.words.wait();
  module_jobs_.clear();
}

void VulkanRenderer::shutdown() {
  // Taken when init stopped before a device existed, or when shutdown has already run. In the
  // second case the surface and instance are null too, and nothing is done.
  if (device_ == VK_NULL_HANDLE) {
    if (surface_ && instance_) vkDestroySurfaceKHR(instance_, surface_, nullptr);
    if (instance_) vkDestroyInstance(instance_, nullptr);
    surface_ = VK_NULL_HANDLE;
    instance_ = VK_NULL_HANDLE;
    return;
  }
  // Nothing the GPU may still be using can be destroyed, so all submitted work has to end before
  // the first release below.
  vkDeviceWaitIdle(device_);
  finish_jobs();
  destroy_compute();
  for (auto& [_, m] : materials_) {
    free_buffer(m.ubo);
    free_buffer(m.ext_ubo);
  }
  // The blocks own the vertex and index buffers, so freeing them covers all meshes; the current
  // and retired mesh entries are merely forgotten.
  for (MeshBlock& b : mesh_blocks_) {
    free_buffer(b.vertices);
    free_buffer(b.indices);
  }
  mesh_blocks_.clear();
  meshes_.clear();
  retired_meshes_.clear();
  for (RetiredMaterial& m : retired_materials_) {
    free_buffer(m.ubo);
    free_buffer(m.ext_ubo);
  }
  retired_materials_.clear();
  free_buffer(indirect_);
  // Staging buffers are freed whether their copies were still queued or already submitted; the
  // idle wait above has ended the submitted ones.
  for (PendingUpload& u : pending_uploads_) free_buffer(u.staging);
  pending_uploads_.clear();
  for (PendingUpload& u : uploads_in_flight_) free_buffer(u.staging);
  uploads_in_flight_.clear();
  for (auto& [_, i] : images_) free_image(i);
  for (auto& [_, i] : depth_images_) free_image(i);
  for (auto& [_, i] : hdr_images_) free_image(i);
  for (auto& [_, i] : held_images_) free_image(i);
  for (auto& [_, i] : msaa_images_) free_image(i);
  for (auto& [_, i] : prepass_scratch_) free_image(i);
  for (auto& [_, i] : post_images_) free_image(i);
  for (auto& [_, st] : post_states_) {
    // The exposure and history slots of a post state may never have been filled, hence the test
    // before each is freed.
    for (GpuImage& i : st.exposure)
      if (i.image) free_image(i);
    for (GpuImage& i : st.history)
      if (i.image) free_image(i);
  }
  destroy_swapchain();
  for (auto& [_, p] : pipelines_) vkDestroyPipeline(device_, p, nullptr);
  for (auto& [_, p] : overlay_pipelines_) vkDestroyPipeline(device_, p, nullptr);
  for (auto& [_, p] : post_pipelines_) vkDestroyPipeline(device_, p, nullptr);
  free_buffer(overlay_vertices_);
  // Layouts are shared between programs, so each must be destroyed just once, by the program that
  // owns it: variants own none, and extended programs own their pipeline layout and extra set
  // layout.
  for (Program& p : programs_) {
    if (p.variant) continue;  // its layouts are the program's it varies
    vkDestroyPipelineLayout(device_, p.layout, nullptr);
    if (p.extended) {
      vkDestroyDescriptorSetLayout(device_, p.ext_layout, nullptr);
      continue;  // set 1 is the standard program's
    }
    vkDestroyDescriptorSetLayout(device_, p.set_layout, nullptr);
  }
  for (auto& [_, m] : modules_) vkDestroyShaderModule(device_, m, nullptr);
  for (auto& [_, s] : samplers_) vkDestroySampler(device_, s, nullptr);
  // Destroying a pool also frees the sets allocated from it, so no set is released singly here.
  // The same holds for frame_cmd_ and its command pool.
  for (VkDescriptorPool p : material_pools_) vkDestroyDescriptorPool(device_, p, nullptr);
  vkDestroyDescriptorPool(device_, frame_pool_, nullptr);
  if (query_pool_) vkDestroyQueryPool(device_, query_pool_, nullptr);
  vkDestroyDescriptorPool(device_, view_pool_, nullptr);
  vkDestroyDescriptorSetLayout(device_, view_layout_, nullptr);
  free_buffer(ring_);
  free_buffer(joints_);
  free_buffer(clusters_);
  free_buffer(cluster_boxes_);
  free_shadow_array(directional_shadow_maps_);
  free_shadow_array(local_shadow_maps_);
  if (contact_mask_.image) free_image(contact_mask_);
  if (prepass_depth_.image) free_image(prepass_depth_);
  if (shadow_sampler_) vkDestroySampler(device_, shadow_sampler_, nullptr);
  if (shadow_depth_sampler_) vkDestroySampler(device_, shadow_depth_sampler_, nullptr);
  free_buffer(instances_);
  free_buffer(records_);
  free_buffer(table_);
  vkDestroySemaphore(device_, acquire_semaphore_, nullptr);
  vkDestroySemaphore(device_, present_semaphore_, nullptr);
  vkDestroyFence(device_, frame_fence_, nullptr);
  vkDestroyCommandPool(device_, command_pool_, nullptr);
  // Comes after everything made from the device. The surface follows, its swapchain having gone
  // earlier, and the instance comes last, since the surface and messenger are destroyed through
  // it.
  vkDestroyDevice(device_, nullptr);
  device_ = VK_NULL_HANDLE;
  if (surface_) vkDestroySurfaceKHR(instance_, surface_, nullptr);
  surface_ = VK_NULL_HANDLE;
  if (messenger_) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance_, messenger_, nullptr);
  }
  vkDestroyInstance(instance_, nullptr);
  instance_ = VK_NULL_HANDLE;
}

}  // namespace eng::render::vulkan

namespace eng::render {

// A failed init returns its error and drops the partly built renderer; callers receive one only
// after every start-up step has succeeded.
base::Result<std::unique_ptr<Renderer>> Renderer::create(const RendererConfig& config) {
  auto renderer = std::make_unique<vulkan::VulkanRenderer>();
  TW_TRY_VOID(renderer->init(config));
  return std::unique_ptr<Renderer>(std::move(renderer));
}

std::string_view render_error_kind_name(RenderErrorKind kind) {
  switch (kind) {
    case RenderErrorKind::Internal: return "Internal";
    case RenderErrorKind::OutOfMemory: return "OutOfMemory";
    case RenderErrorKind::Validation: return "Validation";
    case RenderErrorKind::DeviceLost: return "DeviceLost";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, compilers
  // can warn when a new kind is left without a name.
  return "Internal";
}

}  // namespace eng::render
