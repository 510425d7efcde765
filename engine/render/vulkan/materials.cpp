// Shaders, programs, pipelines and materials.
#include "engine/render/vulkan/vulkan_renderer.hpp"
#include "engine/render/uniform_branches.hpp"

#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace eng::render::vulkan {

namespace {
// Turns a feature mask into the preprocessor defines that shaders_.compose gets. Two polarities
// are mixed: a missing lighting bit adds a TW_NO_ define, while a set surface, shadow or table bit
// adds its own. A wrong polarity on a new bit would change the source built for the full mask.
std::vector<std::string> lighting_defines(std::uint32_t features) {
  std::vector<std::string> defines;
  if (!(features & kLocalLighting)) defines.push_back("TW_NO_LOCAL_LIGHTS");
  if (!(features & kShadowLighting)) defines.push_back("TW_NO_SHADOWS");
  if (!(features & kProbeLighting)) defines.push_back("TW_NO_PROBES");
  if (!(features & kVolumeLighting)) defines.push_back("TW_NO_VOLUMES");
  if (features & kOpaqueSurface) defines.push_back("TW_OPAQUE_SURFACE");
  if (features & kNoLocalShadows) defines.push_back("TW_NO_LOCAL_SHADOWS");
  if (features & kNoDirectionalLight) defines.push_back("TW_NO_DIRECTIONAL_LIGHT");
  if (features & kMaterialTable) defines.push_back("TW_MATERIAL_TABLE");
  // The field stores the filter plus one, so that zero can mean "not chosen" and leave the
  // shader's own default. A field value of 3 gives "TW_SHADOW_FILTER 2", and a value of 1 gives
  // "TW_SHADOW_FILTER 0".
  if (const std::uint32_t filter = (features & kShadowFilterBits) >> kShadowFilterShift; filter != 0)
    defines.push_back(fmt::format("TW_SHADOW_FILTER {}", filter - 1));
  // Stored plus one in the same way: zero adds no define, and a field value of 2 gives
  // "TW_SOFT_DIRECTIONAL 1".
  if (const std::uint32_t soft = (features & kSoftDirectionalBits) >> kSoftDirectionalShift; soft != 0)
    defines.push_back(fmt::format("TW_SOFT_DIRECTIONAL {}", soft - 1));
  return defines;
}

// The full mask maps to the bare path, so a stage asked for with default features and one asked
// for with exactly kAllLighting share an entry. Another mask is appended as a number, as in
// "a.frag#5". modules_, module_sources_ and module_jobs_ use the same keys, so they must be built
// here.
std::string module_key(const std::string& path, std::uint32_t features) {
  return features == kAllLighting ? path : fmt::format("{}#{}", path, features);
}
}  // namespace

// Returns the module for a stage path and feature mask, composing and compiling it on the calling
// thread when modules_ has no entry. A cached module is returned without comparing its source;
// callers that care about sources added later ask module_current first.
base::Result<VkShaderModule> VulkanRenderer::shader_module(const std::string& path, std::uint32_t features) {
  const std::string key = module_key(path, features);
  if (auto it = modules_.find(key); it != modules_.end()) return it->second;
  auto stage = shader_stage_of(path);
  if (!stage) return base::fail("render: not a shader stage path: " + path);
  // Read before composing, so that the generation stored below belongs to the source that was
  // really compiled.
  const std::uint64_t generation = shaders_.generation();
  std::string source = TW_TRY(shaders_.compose(path, lighting_defines(features)));
  // Cameras drawing this stage give it their prepass depth (prepass_depth.glsl's declaration).
  if (source.find("uniform texture2D prepass_depth;") != std::string::npos) depth_reading_modules_.insert(path);
  // The driver-specific rewrite comes after the compile, so words_cache_ deals in words as
  // compiled and the rewritten ones go to this module alone.
  std::vector<std::uint32_t> words = driver_words(TW_TRY(words_cache_.compile(source, *stage, path)), *stage);
  VkShaderModuleCreateInfo smci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  // codeSize is in bytes while the vector counts 32-bit words, so 300 words give 1200.
  smci.codeSize = words.size() * 4;
  smci.pCode = words.data();
  VkShaderModule module;
  TW_VK(vkCreateShaderModule(device_, &smci, nullptr, &module));
  modules_[key] = module;
  // The hash and generation let module_current tell later whether this module still matches its
  // sources without keeping the text.
  module_sources_[key] = {std::hash<std::string>{}(source), generation};
  return module;
}

// Applies hide_uniform_branch_values when hidden_branch_stages_ names the stage, and otherwise
// passes the words through. A stage that is neither fragment nor compute is tested against the
// vertex bit.
std::vector<std::uint32_t> VulkanRenderer::driver_words(std::vector<std::uint32_t> words, ShaderStage stage) const {
  const VkShaderStageFlags bit = stage == ShaderStage::Fragment  ? VK_SHADER_STAGE_FRAGMENT_BIT
                                 : stage == ShaderStage::Compute ? VK_SHADER_STAGE_COMPUTE_BIT
                                                                 : VK_SHADER_STAGE_VERTEX_BIT;
  if (!(hidden_branch_stages_ & bit)) return words;
  return hide_uniform_branch_values(words);
}

// Tells whether the module recorded under the key still matches what its path composes to now. An
// equal generation settles it cheaply; otherwise the source is composed again and its hash
// compared. A key with no record, or a source that no longer composes, counts as not current.
bool VulkanRenderer::module_current(const std::string& key, std::string_view path, std::uint32_t features) {
  auto it = module_sources_.find(key);
  if (it == module_sources_.end()) return false;
  if (it->second.generation == shaders_.generation()) return true;
  auto source = shaders_.compose(path, lighting_defines(features));
  if (!source || std::hash<std::string>{}(*source) != it->second.hash) return false;
  // Moving the generation forward makes the next call take the cheap path above instead of
  // composing again.
  it->second.generation = shaders_.generation();  // sources added since do not reach it
  return true;
}

// Queues a background compile for a key that has neither a module nor a job. It gives no result:
// program_variant looks in module_jobs_ afterwards, and finding no job there falls through to
// shader_module.
void VulkanRenderer::start_module(const std::string& key, const std::string& path, std::uint32_t features) {
  if (modules_.contains(key) || module_jobs_.contains(key)) return;
  const auto stage = shader_stage_of(path);
  auto source = shaders_.compose(path, lighting_defines(features));  // the registry is read on this thread only
  if (!stage || !source) return;                                     // compiled here, which reports it
  ModuleJob job;
  // The hash has to be taken here, because the source is moved into the worker's closure just
  // below.
  job.source_hash = std::hash<std::string>{}(*source);
  job.generation = shaders_.generation();
  // The closure owns copies of the cache object, the stage and the path, plus the moved source, so
  // the worker does not touch the renderer's members. The module itself is made later, in
  // program_variant.
  job.words = std::async(std::launch::async, [cache = words_cache_, source = std::move(*source), stage = *stage, path] {
    return cache.compile(source, stage, path);
  });
  module_jobs_.emplace(key, std::move(job));
}

// The program compiled without the lighting features a camera does not use.
// It is compiled on a worker thread; meanwhile the whole program draws (the
// same picture, more slowly), unless sources were added since the whole
// program was compiled that would change it, or `wait` asks for the variant
// at once: then it is waited for.
std::uint32_t VulkanRenderer::program_variant(std::uint32_t program, std::uint32_t features, bool wait) {
  if (features == kAllLighting || programs_[program].frag_path.empty()) return program;
  // The key holds the mask as the caller gave it, before the program's own bits are added below,
  // so the lookup on the next call finds the same entry.
  const auto key = std::make_pair(program, features);
  if (auto it = variants_.find(key); it != variants_.end()) return it->second;
  const std::string path = programs_[program].frag_path;
  // The mask program_for and extended_program_for built the whole fragment stage with; it has to
  // match for module_current to find that stage's record.
  const std::uint32_t whole = kAllLighting | programs_[program].frag_features;
  // Bits such as kMaterialTable belong to the program and not to the camera. Without them the
  // variant would be compiled for a different way of reading the material than its layout and
  // draws expect.
  features |= programs_[program].frag_features;
  const std::string mkey = module_key(path, features);
  if (!modules_.contains(mkey)) {
    start_module(mkey, path, features);
    if (auto job = module_jobs_.find(mkey); job != module_jobs_.end()) {
      // A zero wait only polls the future. The whole program is returned for now and nothing goes
      // into variants_, so the next call polls again until the job is done.
      if (job->second.words.wait_for(std::chrono::seconds(0)) != std::future_status::ready && !wait &&
          module_current(module_key(path, whole), path, whole))
        return program;
      auto words = job->second.words.get();
      // Copied out before the job is erased, since it describes the source the worker compiled and
      // not the present one.
      const ModuleSource made{job->second.source_hash, job->second.generation};
      module_jobs_.erase(job);
      if (!words) {
        spdlog::warn("render: {}", words.error().to_string());
        // The failure is remembered as "use the whole program", so later calls neither compile nor
        // warn again for this pair.
        return variants_[key] = program;
      }
      // The record goes in before the check below, because module_current reads module_sources_.
      // The null handle is a placeholder: it must be replaced or erased before shader_module runs,
      // which would otherwise return it as a finished module.
      modules_[mkey] = VK_NULL_HANDLE;
      module_sources_[mkey] = made;
      // Compiled from sources changed since: compiled again below.
      if (!module_current(mkey, path, features)) {
        // With both entries gone, shader_module below finds no module and compiles the present
        // source on this thread.
        modules_.erase(mkey);
        module_sources_.erase(mkey);
      } else {
        *words = driver_words(std::move(*words), ShaderStage::Fragment);
        VkShaderModuleCreateInfo smci{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        smci.codeSize = words->size() * 4;
        smci.pCode = words->data();
        if (vkCreateShaderModule(device_, &smci, nullptr, &modules_[mkey]) != VK_SUCCESS) {
          // Removing the entry lets shader_module try once more and report the error, instead of
          // handing out a null handle.
          modules_.erase(mkey);
          module_sources_.erase(mkey);
        }
      }
    }
  }
  // Finds the module made just above or on an earlier call; if there is none, because no job was
  // started or its result was dropped, it compiles now.
  auto frag = shader_module(path, features);
  if (!frag) {  // the whole stage built: this one should too; if not, use the whole one
    spdlog::warn("render: {}", frag.error().to_string());
    return variants_[key] = program;
  }
  // A variant is a copy that differs in its fragment module and keeps the same layout handles, so
  // descriptor sets made for the base program bind to it unchanged. The copy also keeps the values
  // apart from programs_, which may move its storage when it grows.
  Program v = programs_[program];
  v.variant = true;
  v.base = program;
  v.frag = *frag;
  programs_.push_back(v);
  return variants_[key] = static_cast<std::uint32_t>(programs_.size() - 1);
}

// Compiles each registered path that names a shader stage, with no feature defines, and drops the
// words; the point is the error. It stops at the first stage that fails to compose or compile.
// Other paths, such as shared includes, are skipped.
base::Result<void> VulkanRenderer::compile_all_shaders() {
  for (const std::string& path : shaders_.paths()) {
    auto stage = shader_stage_of(path);
    if (!stage) continue;
    std::string source = TW_TRY(shaders_.compose(path));
    TW_TRY(compile_glsl(source, *stage, path));
  }
  return {};
}

// Rebuilds the key the whole fragment stage was compiled under, so the mask must be put together
// as in program_for.
bool VulkanRenderer::whole_module_current(const Program& p) {
  const std::uint32_t whole = kAllLighting | p.frag_features;
  return module_current(module_key(p.frag_path, whole), p.frag_path, whole);
}

// Finds or makes the program for a shader pair and binding shape. Equal arguments give the same
// index, which update_material relies on to see that a custom material's shaders have not changed.
base::Result<std::uint32_t> VulkanRenderer::program_for(const std::string& vert, const std::string& frag, bool has_ubo,
                                                        std::uint32_t textures, std::uint32_t storage_buffers,
                                                        bool table) {
  // Counts of at most 16 textures and 8 buffers share the key's last field with the table switch.
  auto key = std::make_tuple(vert, frag, has_ubo, textures | (storage_buffers << 8) | (table ? 1u << 16 : 0u));
  if (auto it = program_index_.find(key); it != program_index_.end()) return it->second;
  if (textures > 16) return base::fail("render: a material has at most 16 textures");
  if (storage_buffers > 8) return base::fail("render: a material has at most 8 storage buffers");
  Program p;
  p.has_ubo = has_ubo;
  p.textures = textures;
  p.storage_buffers = storage_buffers;
  p.standard_vertex = vert == "embedded://eng/render/mesh.vert";
  // The table bit needs the standard mesh vertex stage as well as the caller's request; with
  // another vertex stage the fragment stage is built without it.
  p.frag_features = table && p.standard_vertex ? kMaterialTable : 0u;
  p.vert = TW_TRY(shader_module(vert));
  p.frag = TW_TRY(shader_module(frag, kAllLighting | p.frag_features));
  p.frag_path = frag;
  // Has to follow the shader_module call, which is what fills depth_reading_modules_. The set is
  // keyed by plain path, so the answer does not depend on the feature mask.
  p.reads_prepass_depth = depth_reading_modules_.contains(frag);
  any_depth_reading_program_ = any_depth_reading_program_ || p.reads_prepass_depth;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  // Binding 0 is kept for the uniform block and stays empty without one. Textures follow from 1
  // and storage buffers after them: 3 textures and 2 buffers use bindings 1 to 3 and 4 to 5.
  // write_material_set and write_material_buffers compute the same numbers, so the three must
  // change together.
  if (has_ubo)
    bindings.push_back({0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  for (std::uint32_t i = 0; i < textures; ++i)
    bindings.push_back({i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  for (std::uint32_t i = 0; i < storage_buffers; ++i)
    bindings.push_back({textures + 1 + i, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
  VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  lci.bindingCount = static_cast<std::uint32_t>(bindings.size());
  lci.pBindings = bindings.data();
  TW_VK(vkCreateDescriptorSetLayout(device_, &lci, nullptr, &p.set_layout));
  // The order fixes the set numbers the shaders use: the shared view set is 0 and the material's
  // own is 1.
  VkDescriptorSetLayout sets[2] = {view_layout_, p.set_layout};
  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(MeshPush)};
  VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  plci.setLayoutCount = 2;
  plci.pSetLayouts = sets;
  plci.pushConstantRangeCount = 1;
  plci.pPushConstantRanges = &push;
  TW_VK(vkCreatePipelineLayout(device_, &plci, nullptr, &p.layout));
  programs_.push_back(p);
  const auto index = static_cast<std::uint32_t>(programs_.size() - 1);
  program_index_[key] = index;
  return index;
}

namespace {

// Makes the pipeline of `key` for program `p`; reads nothing else, so it
// also runs on a worker thread.
VkResult build_pipeline(VkDevice device, const Program& p, const PipelineKey& key, VkPipeline& pipeline) {
  GraphicsPipelineDesc desc;
  desc.layout = p.layout;
  desc.vert = p.vert;
  desc.frag = key.depth_only ? VK_NULL_HANDLE : p.frag;
  desc.vertices = key.skybox ? PipelineVertices::None : PipelineVertices::Mesh;
  desc.samples = key.samples;
  desc.depth_test = true;
  const bool transparent = AlphaMode{key.blend}.transparent();
  // The sky and transparent surfaces are tested against depth but leave it alone, so that what is
  // drawn after them is not hidden by them.
  desc.depth_write = !(key.skybox || transparent);
  // When depth is already loaded, the surface being drawn has usually written its own depth there;
  // a strict less-than would then reject the very fragments that should be shaded.
  desc.depth_compare = (key.skybox || key.depth_loaded) ? VK_COMPARE_OP_LESS_OR_EQUAL : VK_COMPARE_OP_LESS;
  desc.dynamic_cull = true;
  desc.depth_bias = !key.skybox;
  switch (key.blend) {
    case AlphaModeKind::Opaque:
    case AlphaModeKind::Mask:
    case AlphaModeKind::AlphaToCoverage: desc.blend = blend_off(); break;
    // Colour is weighted by source alpha: with alpha 0.25 the result is 0.25 of the source plus
    // 0.75 of the target. The alpha channel uses a source factor of one, so coverage accumulates
    // instead of being multiplied by itself.
    case AlphaModeKind::Blend:
      desc.blend = blend_added(VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                               VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
      break;
    // The colour already carries its alpha, so its factor is one; scaling it again would darken
    // it.
    case AlphaModeKind::Premultiplied:
      desc.blend = blend_added(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA, VK_BLEND_FACTOR_ONE,
                               VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
      break;
    // Colours are summed, while the target's alpha is kept through the factors zero and one.
    case AlphaModeKind::Add:
      desc.blend = blend_added(VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ONE, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE);
      break;
    // Source colour times target colour, with nothing added from the target: 0.5 over 0.8 gives
    // 0.4. The target's alpha is kept.
    case AlphaModeKind::Multiply:
      desc.blend = blend_added(VK_BLEND_FACTOR_DST_COLOR, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ZERO, VK_BLEND_FACTOR_ONE);
      break;
  }
  // The description only refers to its colour formats, so this array and the key must live until
  // make_graphics_pipeline returns. The array stands outside the branch for that reason.
  const VkFormat prepass_formats[2] = {kHdrFormat, kHdrFormat};
  if (key.prepass)
    desc.color_formats = prepass_formats;
  else if (!key.depth_only)
    desc.color_formats = {&key.color_format, 1};
  desc.depth_format = kDepthFormat;
  return make_graphics_pipeline(device, desc, pipeline);
}

}  // namespace

// Returns the pipeline at once if it is made, waits for it if a worker is making it, and builds it
// here otherwise. This is where a worker's result enters pipelines_, so it must be called even
// after pipeline_ready has said yes.
base::Result<VkPipeline> VulkanRenderer::pipeline_for(const PipelineKey& key) {
  if (auto it = pipelines_.find(key); it != pipelines_.end()) return it->second;
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (auto job = pipeline_jobs_.find(key); job != pipeline_jobs_.end()) {
    pipeline = job->second.get();  // being made on a worker already: waited for
    pipeline_jobs_.erase(job);
  }
  // A null handle means either that there was no job or that the worker failed. Building again on
  // this thread gives TW_VK a result code to report, which the worker did not pass on.
  if (pipeline == VK_NULL_HANDLE) TW_VK(build_pipeline(device_, programs_[key.program], key, pipeline));
  add_pipeline(key, pipeline);
  return pipeline;
}

// Records a finished pipeline and refreshes the statistics. The label joins the program's name
// with its passes and sample count: a depth-only pipeline without a fragment path at 4 samples
// reads "standard depth x4".
void VulkanRenderer::add_pipeline(const PipelineKey& key, VkPipeline pipeline) {
  const Program& p = programs_[key.program];
  pipelines_[key] = pipeline;
  stats_.pipelines = static_cast<std::uint32_t>(pipelines_.size());
  stats_.pipeline_labels.push_back(fmt::format("{}{}{}{} x{}", p.frag_path.empty() ? "standard" : p.frag_path,
                                               key.depth_only ? " depth" : "", key.prepass ? " prepass" : "",
                                               key.skybox ? " sky" : "", key.samples));
}

// Asks without blocking, and starts the work on the first call for a key, so a caller can draw
// something else and ask again. A finished job counts as ready even if its build failed;
// pipeline_for then tries again and reports.
bool VulkanRenderer::pipeline_ready(const PipelineKey& key) {
  if (pipelines_.contains(key)) return true;
  if (auto job = pipeline_jobs_.find(key); job != pipeline_jobs_.end())
    return job->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  start_pipeline(key);
  return false;
}

// Starts making `key`'s pipeline on a worker thread, unless it is made or being made.
void VulkanRenderer::start_pipeline(const PipelineKey& key) {
  if (pipelines_.contains(key) || pipeline_jobs_.contains(key)) return;
  // The worker gets its own copy of the program, since programs_ may grow and move its elements
  // while the job runs.
  pipeline_jobs_[key] = std::async(std::launch::async, [device = device_, p = programs_[key.program], key] {
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (build_pipeline(device, p, key, pipeline) != VK_SUCCESS) pipeline = VK_NULL_HANDLE;
    return pipeline;
  });
}

// Allocates from the newest pool and adds a pool when there is none or it is full, then tries a
// second time. pool_out receives the pool used; the caller must keep it, because a set can be
// freed only through its own pool.
base::Result<VkDescriptorSet> VulkanRenderer::allocate_material_set(VkDescriptorSetLayout layout,
                                                                    VkDescriptorPool& pool_out) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!material_pools_.empty()) {
      VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
      ai.descriptorPool = material_pools_.back();
      ai.descriptorSetCount = 1;
      ai.pSetLayouts = &layout;
      VkDescriptorSet set;
      VkResult r = vkAllocateDescriptorSets(device_, &ai, &set);
      if (r == VK_SUCCESS) {
        pool_out = material_pools_.back();
        return set;
      }
      // These two results mean that the pool is used up and a new one may help. Another error
      // would come back with a new pool too, so it is returned at once.
      if (r != VK_ERROR_OUT_OF_POOL_MEMORY && r != VK_ERROR_FRAGMENTED_POOL) return fail_vk("vkAllocateDescriptorSets", r);
    }
    // The counts are for the whole pool and not per set. 256 times 8 is 2048 images, so materials
    // with 16 textures use them up after 128 sets, well before maxSets; the next allocation then
    // moves on to a new pool.
    VkDescriptorPoolSize sizes[] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 256},
                                    {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 256 * 8},
                                    {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 256}};
    VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // Needed because free_material_parts returns sets one by one with vkFreeDescriptorSets, which
    // Vulkan allows only for pools made with this flag.
    pci.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    pci.maxSets = 256;
    pci.poolSizeCount = 3;
    pci.pPoolSizes = sizes;
    VkDescriptorPool pool;
    TW_VK(vkCreateDescriptorPool(device_, &pci, nullptr, &pool));
    material_pools_.push_back(pool);
  }
  return base::fail("render: descriptor set allocation failed");
}

// Writes a material's set 1: the uniform block and as many textures as the program declares. A
// null or absent id takes its fallback, or white where no fallback is given, while an id that
// names no image is an error. Callers run check_material_images first, so that error does not come
// up halfway through a change.
base::Result<void> VulkanRenderer::write_material_set(GpuMaterial& m, std::span<const ImageId> textures,
                                                      std::span<const ImageId> fallbacks) {
  const Program& p = programs_[m.program];
  // Sized once up front, because each write keeps a pointer into this vector until
  // vkUpdateDescriptorSets; growing it in the loop would leave those pointers dangling.
  std::vector<VkDescriptorImageInfo> infos(p.textures);
  std::vector<VkWriteDescriptorSet> writes;
  VkDescriptorBufferInfo ubo{m.ubo.buffer, 0, VK_WHOLE_SIZE};
  if (p.has_ubo) {
    const VkWriteDescriptorSet w = descriptor_write(m.set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &ubo);
    writes.push_back(w);
  }
  m.textures.assign(textures.begin(), textures.end());
  for (std::uint32_t i = 0; i < p.textures; ++i) {
    ImageId id = i < textures.size() ? textures[i] : ImageId{};
    GpuImage* img = id ? image(id) : nullptr;
    if (id && img == nullptr) return base::fail(fmt::format("render: material names unknown image {}", id.value));
    if (img == nullptr) img = image(i < fallbacks.size() ? fallbacks[i] : white_);
    infos[i] = {img->sampler, img->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkWriteDescriptorSet w = descriptor_write(m.set, i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &infos[i]);
    writes.push_back(w);
  }
  vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return {};
}

// Gives a new material its descriptor set and id, then fills it from its
// description; a failure at any step leaves nothing behind.
template <class Desc>
base::Result<MaterialId> VulkanRenderer::register_material(GpuMaterial m, const Desc& desc) {
  auto set = allocate_material_set(programs_[m.program].set_layout, m.pool);
  if (!set) {
    free_buffer(m.ubo);
    return std::unexpected(set.error());
  }
  m.set = *set;
  // Only extended programs have a second layout; a material that fell back to the standard program
  // gets no set 2.
  if (const Program& p = programs_[m.program]; p.ext_layout != VK_NULL_HANDLE) {
    auto ext = allocate_material_set(p.ext_layout, m.ext_pool);
    if (!ext) {
      vkFreeDescriptorSets(device_, m.pool, 1, &m.set);
      free_buffer(m.ubo);
      free_buffer(m.ext_ubo);
      return std::unexpected(ext.error());
    }
    m.ext_set = *ext;
  }
  const MaterialId id{next_id_++};
  m.id = id.value;
  // A batch equal to the material's own id means that it shares with no other, which is the state
  // release_batch tests for and restores.
  m.batch = id.value;
  // Stored before the update, because update_material finds the material by its id.
  materials_[id.value] = m;
  note_asset(id.value);
  // No frame has read the new material: it is written in place.
  registering_ = true;
  auto r = update_material(id, desc);
  registering_ = false;
  if (!r) {
    destroy_material(id);
    return std::unexpected(r.error());
  }
  return id;
}

base::Result<MaterialId> VulkanRenderer::create_material(const StandardMaterialDesc& desc) {
  if (lost_) return fail_lost();
  GpuMaterial m;
  m.program = standard_program_;
  m.prepass_program = prepass_program_;
  // Made before registering, since write_standard_part copies the packed block straight into its
  // mapping.
  m.ubo = TW_TRY(make_buffer(sizeof(StandardBlock), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  return register_material(m, desc);
}

// The order matters: the images are checked while the material is untouched, then it is moved off
// any buffers and sets in flight, and then it is written. Writing before renew_material would
// change data a running frame reads.
base::Result<void> VulkanRenderer::update_material(MaterialId id, const StandardMaterialDesc& desc) {
  if (lost_) return fail_lost();
  auto it = materials_.find(id.value);
  if (it == materials_.end() || it->second.custom || it->second.extended)
    return base::fail("render: not a standard material");
  const ImageId textures[6] = {desc.base_color_texture, desc.metallic_roughness_texture, desc.normal_map_texture,
                               desc.emissive_texture,   desc.occlusion_texture,          desc.lightmap_texture};
  TW_TRY_VOID(check_material_images(textures, {}));
  TW_TRY_VOID(renew_material(it->second));
  note_asset(id.value);  // its alpha mode may move its draws
  return write_standard_part(it->second, desc);
}

// The standard block and set 1 of a standard or extended material (after renew_material).
base::Result<void> VulkanRenderer::write_standard_part(GpuMaterial& m, const StandardMaterialDesc& desc) {
  m.alpha = desc.params.alpha_mode;
  // Only the two shared prepass programs are exchanged as the alpha mode changes. An extension's
  // own prepass program matches neither and is left alone.
  if (m.prepass_program == prepass_program_ || m.prepass_program == opaque_prepass_program_)
    m.prepass_program = m.alpha.kind == AlphaModeKind::Opaque ? opaque_prepass_program_ : prepass_program_;
  m.cull = desc.params.cull_mode;
  m.depth_bias = desc.params.depth_bias;
  const StandardBlock block = pack_standard(desc);
  std::memcpy(m.ubo.mapped, &block, sizeof block);
  // The value ~0u means that no table slot is held yet. A slot is taken on the first write and
  // kept through later updates; slots freed by destroy_material are used again before the table
  // grows.
  if (m.slot == ~0u) {
    if (table_free_.empty()) {
      m.slot = static_cast<std::uint32_t>(table_values_.size());
      table_values_.emplace_back();
    } else {
      m.slot = table_free_.back();
      table_free_.pop_back();
    }
  }
  table_values_[m.slot] = block;
  // The GPU's copy is not touched here; upload_material_table copies the listed slots before the
  // next recording.
  table_dirty_.push_back(m.slot);
  const ImageId textures[6] = {desc.base_color_texture, desc.metallic_roughness_texture, desc.normal_map_texture,
                               desc.emissive_texture,   desc.occlusion_texture,          desc.lightmap_texture};
  // In the order of the textures above. An absent normal map needs the flat normal image, since
  // white would be read as a tilted normal.
  const ImageId fallbacks[6] = {white_, white_, flat_normal_, white_, white_, white_};
  TW_TRY_VOID(write_material_set(m, textures, fallbacks));
  // Extended materials bind their own set 2 and batch with none.
  if (m.extended || !(programs_[m.program].frag_features & kMaterialTable)) return {};
  // The key holds integers, so the bias goes in by its raw bits. A conversion would cut off
  // fractions and put materials with different biases in one batch.
  std::uint32_t bias;
  std::memcpy(&bias, &m.depth_bias, sizeof bias);
  // Holds what must be equal for materials to share a batch: programs, alpha kind, culling, bias
  // and the six images, 11 words in all. The other block values may differ, because each material
  // reads them from its own table slot.
  std::vector<std::uint32_t> key = {m.program, m.prepass_program, std::uint32_t(m.alpha.kind), std::uint32_t(m.cull),
                                    bias};
  for (const ImageId t : textures) key.push_back(t.value);
  set_batch(m, &key);
  return {};
}

// Puts `m` in the batch of `key` (none: a batch of its own), leaving the one it was in.
void VulkanRenderer::set_batch(GpuMaterial& m, const std::vector<std::uint32_t>* key) {
  release_batch(m);
  if (key == nullptr) return;
  // The pair holds the batch's number and its member count. batch_at_ leads from the number back
  // to this entry, so a material has to store only the number.
  auto [it, made] = batches_.try_emplace(*key, std::pair<std::uint32_t, std::uint32_t>{0, 0});
  if (made) {
    it->second.first = next_batch_++;
    batch_at_[it->second.first] = it;
  }
  ++it->second.second;
  m.batch = it->second.first;
}

// Drops the material from its shared batch and gives it its own id again. It does nothing for a
// material already alone, so calling it twice does not count down twice.
void VulkanRenderer::release_batch(GpuMaterial& m) {
  if (m.batch == m.id) return;
  if (auto at = batch_at_.find(m.batch); at != batch_at_.end() && --at->second->second.second == 0) {
    // The batch entry goes first, because the iterator that names it is stored in the batch_at_
    // entry erased next.
    batches_.erase(at->second);
    batch_at_.erase(at);
  }
  m.batch = m.id;
}

// The table's values before this frame's recording: a grown buffer takes them all, else the changed entries.
base::Result<void> VulkanRenderer::upload_material_table() {
  // Counts at least one entry, so that a buffer exists to bind even with no materials.
  const VkDeviceSize bytes = std::max<std::size_t>(table_values_.size(), 1) * sizeof(StandardBlock);
  if (bytes > table_.size) {
    // Doubling keeps regrowth rare: a table full at 64 entries that needs 65 becomes 128.
    Buffer grown = TW_TRY(make_buffer(std::max(bytes, 2 * table_.size), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
    free_buffer(table_);
    table_ = grown;
    // The view set still names the freed buffer until this runs, and it must come after table_ is
    // replaced because it reads that member.
    write_table_binding();
    // The new buffer holds none of the old values, so the list of changed slots is not enough.
    table_all_dirty_ = true;
  }
  auto* values = static_cast<StandardBlock*>(table_.mapped);
  if (table_all_dirty_) {
    if (!table_values_.empty()) std::memcpy(values, table_values_.data(), table_values_.size() * sizeof(StandardBlock));
  } else {
    // A slot may be listed more than once after several updates; it is then copied again with the
    // same present value.
    for (const std::uint32_t slot : table_dirty_)
      if (slot < table_values_.size()) values[slot] = table_values_[slot];
  }
  table_all_dirty_ = false;
  table_dirty_.clear();
  return {};
}

// Points the table's binding in the shared view set at the present buffer. The number has to agree
// with view_layout_ and with the shaders that read the table.
void VulkanRenderer::write_table_binding() {
  VkDescriptorBufferInfo info{table_.buffer, 0, VK_WHOLE_SIZE};
  const VkWriteDescriptorSet w = descriptor_write(view_set_, 13, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &info);
  vkUpdateDescriptorSets(device_, 1, &w, 0, nullptr);
}

base::Result<MaterialId> VulkanRenderer::create_material(const CustomMaterialDesc& desc) {
  if (lost_) return fail_lost();
  GpuMaterial m;
  m.custom = true;
  // The shape of the binding layout comes from this first description: whether it has a block, and
  // how many textures and buffers. Later updates have to keep it.
  m.program = TW_TRY(program_for(desc.vertex_shader, desc.fragment_shader, !desc.uniform_data.empty(),
                                 static_cast<std::uint32_t>(desc.textures.size()),
                                 static_cast<std::uint32_t>(desc.storage_buffers.size())));
  // Without uniform data no buffer is made, which fits a program whose layout leaves out binding
  // 0.
  if (!desc.uniform_data.empty())
    m.ubo = TW_TRY(make_buffer(desc.uniform_data.size(), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  return register_material(m, desc);
}

base::Result<void> VulkanRenderer::update_material(MaterialId id, const CustomMaterialDesc& desc) {
  if (lost_) return fail_lost();
  auto it = materials_.find(id.value);
  if (it == materials_.end() || !it->second.custom) return base::fail("render: not a custom material");
  GpuMaterial& m = it->second;
  // program_for returns the index it gave at creation when shaders and counts are the same, so
  // comparing indices compares all of them at once.
  const std::uint32_t program = TW_TRY(program_for(desc.vertex_shader, desc.fragment_shader, !desc.uniform_data.empty(),
                                                   static_cast<std::uint32_t>(desc.textures.size()),
                                                   static_cast<std::uint32_t>(desc.storage_buffers.size())));
  // The descriptor set was allocated for one layout and the block has one size, so neither can
  // follow a change. A material without a block compares zero with the size of its empty buffer.
  if (program != m.program || desc.uniform_data.size() != m.ubo.size)
    return base::fail("render: a custom material's shaders and block size are fixed at creation");
  TW_TRY_VOID(check_material_images(
      std::span(desc.textures).first(std::min<std::size_t>(desc.textures.size(), programs_[m.program].textures)), {}));
  TW_TRY_VOID(renew_material(m));
  note_asset(id.value);
  m.alpha = desc.alpha_mode;
  m.cull = desc.cull_mode;
  m.depth_bias = desc.depth_bias;
  if (!desc.uniform_data.empty()) std::memcpy(m.ubo.mapped, desc.uniform_data.data(), desc.uniform_data.size());
  TW_TRY_VOID(write_material_set(m, desc.textures, {}));
  return write_material_buffers(m, desc.storage_buffers);
}

// A custom material's storage buffers (after wait_frame).
base::Result<void> VulkanRenderer::write_material_buffers(GpuMaterial& m, std::span<const StorageBufferId> buffers) {
  const Program& p = programs_[m.program];
  if (p.storage_buffers == 0) return {};
  // One small zeroed buffer, made on first need, stands in for absent buffers in all custom
  // materials, so that each declared binding has something valid behind it.
  if (empty_storage_.buffer == VK_NULL_HANDLE) {
    empty_storage_ = TW_TRY(make_buffer(16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, true));
    std::memset(empty_storage_.mapped, 0, 16);
  }
  std::vector<VkDescriptorBufferInfo> infos(p.storage_buffers);
  std::vector<VkWriteDescriptorSet> writes;
  for (std::uint32_t i = 0; i < p.storage_buffers; ++i) {
    const StorageBufferId id = i < buffers.size() ? buffers[i] : StorageBufferId{};
    const Buffer* b = id ? storage_buffer(id) : &empty_storage_;
    if (b == nullptr) return base::fail(fmt::format("render: material names unknown storage buffer {}", id.value));
    infos[i] = {b->buffer, 0, VK_WHOLE_SIZE};
    // The bindings continue after the textures, as program_for laid them out: with 3 textures the
    // first buffer is at 4.
    writes.push_back(descriptor_write(m.set, p.textures + 1 + i, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, &infos[i]));
  }
  vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return {};
}

// Finds or makes a program that keeps the standard material as set 1 and adds the extension's
// block and textures as set 2. The slot kinds are part of the key although 2-D and cube slots have
// the same descriptor type, because write_extension_set checks images against them.
base::Result<std::uint32_t> VulkanRenderer::extended_program_for(const std::string& vert, const std::string& frag,
                                                                 bool ext_ubo,
                                                                 const std::vector<TextureSlotKind>& kinds) {
  auto key = std::make_tuple(vert, frag, ext_ubo, kinds);
  if (auto it = extended_index_.find(key); it != extended_index_.end()) return it->second;
  if (kinds.size() > 16) return base::fail("render: a material extension has at most 16 textures");
  // This reference points into programs_ and holds only until the push_back below; nothing in
  // between adds a program.
  const Program& standard = programs_[standard_program_];
  Program p;
  p.extended = true;
  p.has_ubo = standard.has_ubo;
  p.textures = standard.textures;
  // An own vertex stage takes its placement as push constants and is not culled by the mesh's bounds.
  p.standard_vertex = vert.empty();
  p.frag_features = p.standard_vertex ? kMaterialTable : 0u;
  // Sharing the standard layout handle lets an extended material use the same set 1 and the same
  // write_standard_part as a standard one.
  p.set_layout = standard.set_layout;
  p.ext_ubo = ext_ubo;
  p.ext_textures = kinds;
  p.vert = vert.empty() ? standard.vert : TW_TRY(shader_module(vert));
  p.frag = TW_TRY(shader_module(frag, kAllLighting | p.frag_features));
  p.frag_path = frag;
  p.reads_prepass_depth = depth_reading_modules_.contains(frag);
  any_depth_reading_program_ = any_depth_reading_program_ || p.reads_prepass_depth;
  std::vector<VkDescriptorSetLayoutBinding> bindings;
  const VkShaderStageFlags stages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
  // Set 2 follows the numbering of set 1: the block at 0, and slot i at i + 1 whether or not there
  // is a block.
  if (ext_ubo) bindings.push_back({0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, stages, nullptr});
  for (std::uint32_t i = 0; i < kinds.size(); ++i)
    bindings.push_back({i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, stages, nullptr});
  VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
  lci.bindingCount = static_cast<std::uint32_t>(bindings.size());
  lci.pBindings = bindings.data();
  TW_VK(vkCreateDescriptorSetLayout(device_, &lci, nullptr, &p.ext_layout));
  VkDescriptorSetLayout sets[3] = {view_layout_, p.set_layout, p.ext_layout};
  VkPushConstantRange push{stages, 0, sizeof(MeshPush)};
  VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
  plci.setLayoutCount = 3;
  plci.pSetLayouts = sets;
  plci.pushConstantRangeCount = 1;
  plci.pPushConstantRanges = &push;
  // Checked by hand instead of with TW_VK, which would return without destroying the set layout
  // made just above.
  if (VkResult r = vkCreatePipelineLayout(device_, &plci, nullptr, &p.layout); r != VK_SUCCESS) {
    vkDestroyDescriptorSetLayout(device_, p.ext_layout, nullptr);
    return fail_vk("vkCreatePipelineLayout", r);
  }
  programs_.push_back(p);
  const auto index = static_cast<std::uint32_t>(programs_.size() - 1);
  extended_index_[key] = index;
  return index;
}

// Set 2 of an extended material: its block and its texture slots, each
// checked against the kind of image it names.
base::Result<void> VulkanRenderer::write_extension_set(GpuMaterial& m, std::span<const ExtensionTexture> textures) {
  const Program& p = programs_[m.program];
  std::vector<VkDescriptorImageInfo> infos(p.ext_textures.size());
  std::vector<VkWriteDescriptorSet> writes;
  VkDescriptorBufferInfo ubo{m.ext_ubo.buffer, 0, VK_WHOLE_SIZE};
  if (p.ext_ubo) {
    const VkWriteDescriptorSet w = descriptor_write(m.ext_set, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, &ubo);
    writes.push_back(w);
  }
  for (std::uint32_t i = 0; i < p.ext_textures.size(); ++i) {
    const bool cube = p.ext_textures[i] == TextureSlotKind::Cube;
    const ImageId id = textures[i].image;
    GpuImage* img = id ? image(id) : nullptr;
    if (id && img == nullptr) return base::fail(fmt::format("render: material names unknown image {}", id.value));
    if (img == nullptr) img = image(cube ? black_cube_ : white_);
    if (img->cube != cube)
      return base::fail(fmt::format("render: extension texture {} wants a {} image", i + 1, cube ? "cube" : "2-D"));
    infos[i] = {img->sampler, img->view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    const VkWriteDescriptorSet w = descriptor_write(m.ext_set, i + 1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, &infos[i]);
    writes.push_back(w);
  }
  vkUpdateDescriptorSets(device_, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
  return {};
}

namespace {
// Keeps the order of the slots, since position decides the binding and the list is compared
// element by element with the program's.
std::vector<TextureSlotKind> slot_kinds(const ExtendedMaterialDesc& desc) {
  std::vector<TextureSlotKind> kinds;
  for (const ExtensionTexture& t : desc.textures) kinds.push_back(t.kind);
  return kinds;
}
// What a failed build of the material's main stages is remembered by.
std::string stages_key(const ExtendedMaterialDesc& desc) {
  return desc.vertex_shader.empty() ? desc.fragment_shader : desc.vertex_shader + " + " + desc.fragment_shader;
}
}  // namespace

// A fragment stage that fails is reported once, with the compiler's message;
// its materials (this one and later ones naming it) draw as their standard part.
base::Result<MaterialId> VulkanRenderer::create_material(const ExtendedMaterialDesc& desc) {
  if (lost_) return fail_lost();
  GpuMaterial m;
  m.extended = true;
  const std::string stages = stages_key(desc);
  // A pair that failed before is not compiled again, which is also what keeps its error from being
  // logged for each material.
  if (shader_failures_.contains(stages)) {
    m.fallback = true;
  } else if (auto program = extended_program_for(desc.vertex_shader, desc.fragment_shader, !desc.uniform_data.empty(),
                                                 slot_kinds(desc));
             program) {
    m.program = *program;
  } else {
    const std::string message = program.error().to_string();
    spdlog::error("render: material shader {} failed, drawing the standard material: {}", stages, message);
    shader_failures_[stages] = message;
    shader_errors_.push_back(message);
    m.fallback = true;
  }
  // The standard program has no set 2, so the later steps skip the extension's block, set and
  // images for this material.
  if (m.fallback) m.program = standard_program_;
  // The prepass: the extension's own stage when it has one that builds, else
  // the standard one (behind the extension's own vertex stage when it has one,
  // so the prepass sees the vertices where the main pass draws them).
  m.prepass_program = prepass_program_;
  const std::string prepass_frag = !desc.prepass_fragment_shader.empty() ? desc.prepass_fragment_shader
                                   : desc.vertex_shader.empty()          ? std::string()
                                                                         : "embedded://eng/render/prepass.frag";
  if (!m.fallback && !prepass_frag.empty() && !shader_failures_.contains(prepass_frag)) {
    // Built with the same block and slot kinds as the main program, so its set 2 layout has the
    // same bindings and the material's one extension set serves both passes.
    auto prepass = extended_program_for(desc.vertex_shader, prepass_frag, !desc.uniform_data.empty(), slot_kinds(desc));
    if (prepass) {
      m.prepass_program = *prepass;
    } else {
      const std::string message = prepass.error().to_string();
      spdlog::error("render: material shader {} failed, the prepass draws the standard material: {}", prepass_frag,
                    message);
      // Remembered by the prepass path. The material is not marked as a fallback: its main pass
      // keeps the extension, and its prepass stays on the standard program chosen above.
      shader_failures_[prepass_frag] = message;
      shader_errors_.push_back(message);
    }
  }
  m.ubo = TW_TRY(make_buffer(sizeof(StandardBlock), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true));
  if (!m.fallback && !desc.uniform_data.empty()) {
    auto ext = make_buffer(desc.uniform_data.size(), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
    if (!ext) {
      free_buffer(m.ubo);
      return std::unexpected(ext.error());
    }
    m.ext_ubo = *ext;
  }
  return register_material(m, desc);
}

base::Result<void> VulkanRenderer::update_material(MaterialId id, const ExtendedMaterialDesc& desc) {
  if (lost_) return fail_lost();
  auto it = materials_.find(id.value);
  if (it == materials_.end() || !it->second.extended) return base::fail("render: not an extended material");
  GpuMaterial& m = it->second;
  // A material drawn as its standard part takes a new shader only by being made anew.
  if (m.fallback && !shader_failures_.contains(stages_key(desc)))
    return base::fail("render: an extended material's shader, block size and texture slots are fixed at creation");
  if (!m.fallback) {
    const Program& p = programs_[m.program];
    // A block size, slot kinds or shaders other than the program's are refused. The index is
    // searched directly and not through extended_program_for, so a wrong description compiles
    // nothing. The size must be zero when the program has no block.
    if (desc.uniform_data.size() != (p.ext_ubo ? m.ext_ubo.size : 0) || slot_kinds(desc) != p.ext_textures ||
        extended_index_.find(std::make_tuple(desc.vertex_shader, desc.fragment_shader, p.ext_ubo, p.ext_textures)) ==
            extended_index_.end() ||
        extended_index_.at(std::make_tuple(desc.vertex_shader, desc.fragment_shader, p.ext_ubo, p.ext_textures)) !=
            m.program)
      return base::fail("render: an extended material's shader, block size and texture slots are fixed at creation");
  }
  const StandardMaterialDesc& sd = desc.standard;
  const ImageId textures[6] = {sd.base_color_texture, sd.metallic_roughness_texture, sd.normal_map_texture,
                               sd.emissive_texture,   sd.occlusion_texture,          sd.lightmap_texture};
  // A fallback material does not bind its extension images, so a bad one among them is no reason
  // to refuse the change.
  TW_TRY_VOID(check_material_images(textures, m.fallback ? std::span<const ExtensionTexture>() : desc.textures));
  TW_TRY_VOID(renew_material(m));
  note_asset(id.value);
  TW_TRY_VOID(write_standard_part(m, desc.standard));
  if (m.fallback) return {};
  // Written after renew_material, so the mapping is of a block that no frame in flight reads.
  if (!desc.uniform_data.empty()) std::memcpy(m.ext_ubo.mapped, desc.uniform_data.data(), desc.uniform_data.size());
  return write_extension_set(m, desc.textures);
}

// Takes the material out of the maps at once, while its GPU objects may live on in
// retired_materials_. An unknown id is ignored, and so is a call after the device is lost.
void VulkanRenderer::destroy_material(MaterialId id) {
  if (lost_) return;
  auto it = materials_.find(id.value);
  if (it == materials_.end()) return;
  GpuMaterial& m = it->second;
  // The handles are copied out first, because the map entry that holds them is erased below.
  RetiredMaterial parts{m.ubo, m.ext_ubo, m.set, m.ext_set, m.pool, m.ext_pool};
  // The frame in flight may still draw it: its block and sets go when that frame has finished.
  if (frame_pending_) retired_materials_.push_back(parts);
  else free_material_parts(parts);
  // The frame in flight reads the GPU's copy, which changes only before the next frame's recording.
  if (m.slot != ~0u) table_free_.push_back(m.slot);
  // Must come before the erase: the shared batch's count is reached through the material, and the
  // reference is dead afterwards.
  release_batch(m);
  materials_.erase(it);
  note_asset(id.value);
}

// The images a material change names, checked before anything is written,
// so a change that fails leaves the material as it was.
base::Result<void> VulkanRenderer::check_material_images(std::span<const ImageId> textures,
                                                         std::span<const ExtensionTexture> extension) {
  for (const ImageId id : textures)
    if (id && image(id) == nullptr) return base::fail(fmt::format("render: material names unknown image {}", id.value));
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const ImageId id = extension[i].image;
    if (!id) continue;
    const GpuImage* img = image(id);
    if (img == nullptr) return base::fail(fmt::format("render: material names unknown image {}", id.value));
    const bool cube = extension[i].kind == TextureSlotKind::Cube;
    if (img->cube != cube)
      return base::fail(fmt::format("render: extension texture {} wants a {} image", i + 1, cube ? "cube" : "2-D"));
  }
  return {};
}

// Accepts a partly filled record, skipping sets that were not allocated, so renew_material can use
// it to undo. It clears the record at the end, and so a second call finds no handles to free
// again.
void VulkanRenderer::free_material_parts(RetiredMaterial& m) {
  if (m.set) vkFreeDescriptorSets(device_, m.pool, 1, &m.set);
  if (m.ext_set) vkFreeDescriptorSets(device_, m.ext_pool, 1, &m.ext_set);
  free_buffer(m.ext_ubo);
  free_buffer(m.ubo);
  m = {};
}

// Frees what was replaced or destroyed while a frame was in flight. It may run only once that
// frame has finished, since the frame's commands still refer to these objects.
void VulkanRenderer::release_retired() {
  for (const GpuMesh& gm : retired_meshes_) free_mesh_places(gm);
  retired_meshes_.clear();
  for (RetiredMaterial& m : retired_materials_) free_material_parts(m);
  retired_materials_.clear();
}

// A change to a material waits for no frame: while one is in flight the
// material moves to a new block (its values copied) and new sets, which the
// change then writes whole (its images were checked first, so no write fails
// part way), and the old ones are retired until that frame has finished.
// The old sets are not copied: they may point at images destroyed since.
base::Result<void> VulkanRenderer::renew_material(GpuMaterial& m) {
  // With no frame in flight, or for a material just being registered, nothing on the GPU reads the
  // present objects and they can be written in place.
  if (!frame_pending_ || registering_) return {};
  const Program& p = programs_[m.program];
  RetiredMaterial fresh;
  // The new parts gather in their own record, so a failure at any step frees just those and leaves
  // the material with its old ones.
  const auto fail = [&](base::Error e) {
    free_material_parts(fresh);
    return std::unexpected(std::move(e));
  };
  if (m.ubo.buffer) {
    auto ubo = make_buffer(m.ubo.size, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
    if (!ubo) return fail(ubo.error());
    fresh.ubo = *ubo;
    // Copied so that the new block starts with the present values; the caller then overwrites what
    // the change brings.
    std::memcpy(fresh.ubo.mapped, m.ubo.mapped, m.ubo.size);
  }
  if (m.ext_ubo.buffer) {
    auto ubo = make_buffer(m.ext_ubo.size, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, true);
    if (!ubo) return fail(ubo.error());
    fresh.ext_ubo = *ubo;
    std::memcpy(fresh.ext_ubo.mapped, m.ext_ubo.mapped, m.ext_ubo.size);
  }
  auto set = allocate_material_set(p.set_layout, fresh.pool);
  if (!set) return fail(set.error());
  fresh.set = *set;
  if (m.ext_set) {
    auto ext = allocate_material_set(p.ext_layout, fresh.ext_pool);
    if (!ext) return fail(ext.error());
    fresh.ext_set = *ext;
  }
  // Comes only after each allocation has succeeded. From here nothing can fail, so the old handles
  // are retired and the new ones put in place as one step.
  retired_materials_.push_back({m.ubo, m.ext_ubo, m.set, m.ext_set, m.pool, m.ext_pool});
  m.ubo = fresh.ubo;
  m.ext_ubo = fresh.ext_ubo;
  m.set = fresh.set;
  m.ext_set = fresh.ext_set;
  m.pool = fresh.pool;
  m.ext_pool = fresh.ext_pool;
  return {};
}

}  // namespace eng::render::vulkan
