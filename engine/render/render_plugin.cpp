#include "engine/render/render_plugin.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/cells.hpp"
#include "engine/render/compute_world.hpp"
#include "engine/render/extract.hpp"
#include "engine/render/gpu_span_times.hpp"
#include "engine/window/window.hpp"

namespace eng {

// RenderAssets: queued uploads.

struct RenderAssets::Op {
  enum class Kind : std::uint8_t { SetImage, AddTarget, RemoveImage, Material, RemoveMaterial, Shader };
  Op(Kind k, std::uint32_t i = 0) : kind(k), id(i) {}
  Kind kind;
  std::uint32_t id = 0;
  Image image;
  glm::uvec2 size{0};
  std::string path, source;
  bool give_back = false;  // SetImage: the data returns through take_spent_data
};

struct RenderAssets::State {
  std::uint32_t next_id = 1;
  std::unordered_map<std::uint32_t, StandardMaterial> standard;
  std::unordered_map<std::uint32_t, CustomMaterial> custom;
  std::vector<Op> ops;
  std::unordered_map<std::uint32_t, std::vector<std::vector<std::uint8_t>>> spent;
};

RenderAssets::RenderAssets() : state_(std::make_unique<State>()) {}
RenderAssets::~RenderAssets() = default;
RenderAssets::RenderAssets(RenderAssets&&) noexcept = default;
RenderAssets& RenderAssets::operator=(RenderAssets&&) noexcept = default;
std::vector<RenderAssets::Op>& RenderAssets::pending() { return state_->ops; }


ImageId RenderAssets::add_image(Image image) {
  ImageId id{state_->next_id++};
  set_image(id, std::move(image));
  return id;
}
void RenderAssets::set_image(ImageId id, Image image) {
  Op op{Op::Kind::SetImage, id.value};
  op.image = std::move(image);
  state_->ops.push_back(std::move(op));
}
void RenderAssets::set_image_reusing(ImageId id, Image image) {
  Op op{Op::Kind::SetImage, id.value};
  op.image = std::move(image);
  op.give_back = true;
  state_->ops.push_back(std::move(op));
}
std::optional<std::vector<std::uint8_t>> RenderAssets::take_spent_data(ImageId id) {
  auto it = state_->spent.find(id.value);
  if (it == state_->spent.end() || it->second.empty()) return std::nullopt;
  std::vector<std::uint8_t> data = std::move(it->second.back());
  it->second.pop_back();
  return data;
}
void RenderAssets::give_back(std::uint32_t id, std::vector<std::uint8_t> data) {
  auto& waiting = state_->spent[id];
  if (waiting.size() < 2) waiting.push_back(std::move(data));
}
void RenderAssets::drop_spent(std::uint32_t id) { state_->spent.erase(id); }
ImageId RenderAssets::add_render_target(glm::uvec2 size) {
  ImageId id{state_->next_id++};
  Op op{Op::Kind::AddTarget, id.value};
  op.size = size;
  state_->ops.push_back(std::move(op));
  return id;
}
void RenderAssets::remove_image(ImageId id) { state_->ops.push_back(Op{Op::Kind::RemoveImage, id.value}); }

MaterialId RenderAssets::add_material(StandardMaterial material) {
  MaterialId id{state_->next_id++};
  set_material(id, std::move(material));
  return id;
}
MaterialId RenderAssets::add_material(CustomMaterial material) {
  MaterialId id{state_->next_id++};
  set_material(id, std::move(material));
  return id;
}
const StandardMaterial* RenderAssets::standard_material(MaterialId id) const {
  auto it = state_->standard.find(id.value);
  return it == state_->standard.end() ? nullptr : &it->second;
}
const CustomMaterial* RenderAssets::custom_material(MaterialId id) const {
  auto it = state_->custom.find(id.value);
  return it == state_->custom.end() ? nullptr : &it->second;
}
void RenderAssets::set_material(MaterialId id, StandardMaterial material) {
  state_->custom.erase(id.value);
  state_->standard[id.value] = std::move(material);
  state_->ops.push_back(Op{Op::Kind::Material, id.value});
}
void RenderAssets::set_material(MaterialId id, CustomMaterial material) {
  state_->standard.erase(id.value);
  state_->custom[id.value] = std::move(material);
  state_->ops.push_back(Op{Op::Kind::Material, id.value});
}
void RenderAssets::remove_material(MaterialId id) {
  state_->standard.erase(id.value);
  state_->custom.erase(id.value);
  state_->ops.push_back(Op{Op::Kind::RemoveMaterial, id.value});
}
void RenderAssets::add_shader(std::string path, std::string source) {
  Op op{Op::Kind::Shader};
  op.path = std::move(path);
  op.source = std::move(source);
  state_->ops.push_back(std::move(op));
}


float Exposure::multiplier() const { return 1.0f / (1.2f * std::exp2(ev100)); }
Exposure Exposure::from_multiplier(float m) { return {-std::log2(1.2f * m)}; }

namespace {


std::uint64_t key_of(AssetId id) { return (std::uint64_t{id.generation} << 32) | id.index; }

// GPU copies of assets, made when first drawn.
struct GpuMaterial {
  MaterialId id;
  std::vector<ImageId> textures;  // the GPU images it was written with
  bool dirty = false;
  // The images' generation its textures were looked up at: while neither it
  // nor the material changes, the copy is used without looking again.
  std::uint64_t images = 0;
};

// The render thread: records and submits one frame while the main thread
// goes on with the next. The main thread waits for it before it uses the
// renderer again (uploads, destroys, reads, the next frame), so the renderer
// is only ever used by one thread at a time.
class RenderWorker {
 public:
  RenderWorker() : thread_([this] { run(); }) {}
  ~RenderWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();  // after the frame in flight
  }
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  // The renderer and the frame are the thread's until wait() returns.
  void submit(render::Renderer& renderer, const render::Frame& frame) {
    {
      std::lock_guard lock(mutex_);
      renderer_ = &renderer;
      frame_ = &frame;
      busy_ = true;
    }
    wake_.notify_all();
  }
  // Waits for the frame handed over last; its render call's result (none
  // when no frame was handed over since the last wait).
  std::optional<base::Result<void>> wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !busy_; });
    return std::exchange(result_, std::nullopt);
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return busy_ || stop_; });
      if (!busy_) return;
      lock.unlock();
      base::Result<void> ok = renderer_->render(*frame_);
      lock.lock();
      result_ = std::move(ok);
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  render::Renderer* renderer_ = nullptr;
  const render::Frame* frame_ = nullptr;
  bool busy_ = false, stop_ = false;
  std::optional<base::Result<void>> result_;
  std::thread thread_;  // last: started once the rest is made
};

struct RendererState {
  // The frame handed to the renderer and the materials resolved for it, kept
  // from frame to frame so their storage is reused.
  render::Frame frame;
  std::unordered_map<std::uint64_t, MaterialId> frame_standard, frame_custom, frame_extended;
  // What each place of frame.draws was resolved from: a place written again
  // with the same assets keeps its GPU mesh and material while no asset
  // event names them.
  std::vector<ExtractedFrame::DrawAssets> resolved_assets;
  bool validation = false;
  std::optional<std::filesystem::path> shader_cache;
  bool failed = false;
  std::unique_ptr<render::Renderer> renderer;
  Entity window;  // the window whose surface the renderer presents to
  std::uint64_t spans_frame = 0;
  std::unordered_map<std::uint64_t, MeshId> meshes;
  std::unordered_map<std::uint64_t, ImageId> images;
  std::unordered_map<std::uint64_t, GpuMaterial> materials;
  std::unordered_map<std::uint64_t, GpuMaterial> custom_materials;
  std::unordered_map<std::uint64_t, GpuMaterial> extended_materials;
  std::unordered_map<std::uint64_t, render::StorageBufferId> storage_buffers;
  // What RenderAssets named, by its ids.
  std::unordered_map<std::uint32_t, ImageId> direct_images;
  std::unordered_map<std::uint64_t, GpuMaterial> direct_materials_by_key;
  // Assets that failed to upload, by kind: not tried again until they change.
  enum Kind { kMesh, kImage, kStandard, kCustom, kDirect, kDirectImage, kExtended };
  std::set<std::pair<int, std::uint64_t>> broken;
  // Counts changes of what a material's textures may resolve to: an image
  // asset loaded, changed or removed, a GPU image made or destroyed.
  std::uint64_t images_generation = 1;
  // The mesh and material assets with events since the draws were last
  // resolved (materials by kind: standard, custom, extended), and the
  // images' generation then: only the draws naming them are resolved again.
  std::unordered_set<std::uint64_t> changed_meshes;
  std::array<std::unordered_set<std::uint64_t>, 3> changed_materials;
  std::uint64_t draws_images_generation = 0;
  // Rendering on the render thread (RenderPlugin::render_thread). Declared
  // after the renderer and the frame: it is stopped before they go.
  bool threaded = false;
  std::unique_ptr<RenderWorker> worker;
  bool in_flight = false;
  // A frame waited for before the main world could hear of it (a window
  // closing), with the seconds waited: passed on at the next chance.
  std::optional<base::Result<void>> waited;
  double waited_seconds = 0;
};

// The GPU copy under `key` when nothing it was written from has changed since.
std::optional<MaterialId> unchanged_material(const RendererState& st,
                                             const std::unordered_map<std::uint64_t, GpuMaterial>& map,
                                             std::uint64_t key) {
  auto it = map.find(key);
  if (it == map.end() || it->second.dirty || it->second.images != st.images_generation) return std::nullopt;
  return it->second.id;
}

// Notes the images' generation a GPU copy was resolved at.
MaterialId resolved_at(const RendererState& st, std::unordered_map<std::uint64_t, GpuMaterial>& map,
                       std::uint64_t key, MaterialId id) {
  if (auto it = map.find(key); id && it != map.end()) it->second.images = st.images_generation;
  return id;
}

render::PresentMode to_render(PresentMode m) {
  switch (m) {
    case PresentMode::AutoVsync: return render::PresentMode::AutoVsync;
    case PresentMode::AutoNoVsync: return render::PresentMode::AutoNoVsync;
    case PresentMode::Fifo: return render::PresentMode::Fifo;
    case PresentMode::FifoRelaxed: return render::PresentMode::FifoRelaxed;
    case PresentMode::Immediate: return render::PresentMode::Immediate;
    case PresentMode::Mailbox: return render::PresentMode::Mailbox;
  }
  return render::PresentMode::AutoVsync;
}

// Hands an error to the handler; a stop answer ends rendering for good.
void report(World& world, RendererState& st, std::string message,
            render::RenderErrorKind kind = render::RenderErrorKind::Internal) {
  RenderError error{kind, std::move(message)};
  RenderErrorAnswer answer = kind == render::RenderErrorKind::Validation ? RenderErrorAnswer::KeepRendering
                                                                         : RenderErrorAnswer::StopRendering;
  const auto* handler = world.try_resource<const RenderErrorHandler>();
  if (handler && handler->handle) {
    answer = handler->handle(world, error);
  } else {
    spdlog::error("render: {} render error: {}", render::render_error_kind_name(kind), error.message);
  }
  if (answer == RenderErrorAnswer::StopRendering) st.failed = true;
  world.send(std::move(error));
}

void report_asset(World& world, RendererState& st, int kind, std::uint64_t key, std::string message) {
  spdlog::error("render: {}", message);
  st.broken.insert({kind, key});
  world.send(RenderError{render::RenderErrorKind::Internal, std::move(message)});
}

bool create_renderer(World& world, RendererState& st) {
  render::RendererConfig config;
  config.validation = st.validation;
  config.shader_cache = st.shader_cache;
  Entity primary{};
  const Window* window = nullptr;
  if (window_system_available(world)) {
    for (auto [e, w] : world.query<const Window>(With<PrimaryWindow>{})) {
      if (window_drawable_size(world, e)) {
        primary = e;
        window = &w;
      }
    }
  }
  if (window != nullptr) {
    config.surface_extensions = vulkan_surface_extensions(world);
    config.create_surface = [&world, primary](void* instance) { return create_vulkan_surface(world, primary, instance); };
    const glm::uvec2 size = *window_drawable_size(world, primary);
    config.window_width = size.x;
    config.window_height = size.y;
    config.present_mode = to_render(window->present_mode);
  }
  // Shaders the program registered before the first frame reach the
  // renderer's own programs, which are compiled as it starts.
  if (auto* assets = world.try_resource_mut<RenderAssets>()) {
    // (A path the registry refuses stays queued, to be reported as any later one is.)
    const auto early = [](const RenderAssets::Op& op) {
      constexpr std::string_view prefix = "embedded://";
      return op.kind == RenderAssets::Op::Kind::Shader && op.path.starts_with(prefix) && op.path.size() > prefix.size();
    };
    std::vector<RenderAssets::Op> rest;
    for (auto& op : assets->pending()) {
      if (early(op)) config.shaders.emplace_back(std::move(op.path), std::move(op.source));
      else rest.push_back(std::move(op));
    }
    assets->pending() = std::move(rest);
  }
  auto r = render::Renderer::create(config);
  if (!r) {
    report(world, st, r.error().to_string());
    st.failed = true;
    return false;
  }
  st.renderer = std::move(*r);
  st.window = primary;
  // Custom materials may name shaders the program registered as embedded files.
  st.renderer->shaders().set_fallback([](std::string_view path) -> std::optional<std::string> {
    auto bytes = find_embedded(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  });
  world.resource_mut<RenderStats>().device = st.renderer->device().name;
  return true;
}

// Asset events: changed or removed assets lose their GPU copies (made again
// when next drawn); materials are rewritten in place.
template <class T, class Map, class Destroy>
void follow_events(World& world, RendererState& st, int kind, Map& map, Destroy destroy) {
  for (const AssetEvent<T>& ev : world.read<AssetEvent<T>>()) {
    const std::uint64_t key = key_of(ev.id);
    st.broken.erase({kind, key});
    if (kind == RendererState::kMesh) st.changed_meshes.insert(key);
    if (kind == RendererState::kImage) ++st.images_generation;
    if (ev.kind == AssetEvent<T>::Kind::Added) continue;
    auto it = map.find(key);
    if (it == map.end()) continue;
    destroy(it->second);
    map.erase(it);
  }
}

// Material asset events: a removed material's GPU copy goes, a changed one
// is rewritten in place when next drawn; either way the draws naming it are
// resolved again (`slot` is its kind in changed_materials).
template <class T>
void follow_material_events(World& world, RendererState& st, int kind, std::size_t slot,
                            std::unordered_map<std::uint64_t, GpuMaterial>& map) {
  for (const AssetEvent<T>& ev : world.read<AssetEvent<T>>()) {
    const std::uint64_t key = key_of(ev.id);
    st.broken.erase({kind, key});
    st.changed_materials[slot].insert(key);
    auto it = map.find(key);
    if (it == map.end()) continue;
    if (ev.kind == AssetEvent<T>::Kind::Removed) {
      st.renderer->destroy_material(it->second.id);
      map.erase(it);
    } else {
      it->second.dirty = true;
    }
  }
}

ImageId gpu_image(World& world, RendererState& st, AssetId id) {
  if (!id.valid()) return ImageId{};
  const std::uint64_t key = key_of(id);
  if (auto it = st.images.find(key); it != st.images.end()) return it->second;
  if (st.broken.count({RendererState::kImage, key})) return ImageId{};
  const Image* image = world.resource<const Assets<Image>>().get(id);
  if (image == nullptr) return ImageId{};  // still loading
  base::Result<ImageId> made = ImageId{};
  made = st.renderer->create_image(*image);  // render targets too
  if (!made) {
    report_asset(world, st, RendererState::kImage, key, made.error().to_string());
    return ImageId{};
  }
  st.images[key] = *made;
  ++st.images_generation;
  return *made;
}

ImageId resolve_image(World& world, RendererState& st, const ImageRef& ref) {
  if (ref.asset.valid()) return gpu_image(world, st, ref.asset.id());
  if (!ref.direct) return ImageId{};
  auto it = st.direct_images.find(ref.direct.value);
  return it == st.direct_images.end() ? ImageId{} : it->second;
}

// The GPU image an ImageRef names now, without making one.
ImageId existing_image(const RendererState& st, const ImageRef& ref) {
  if (ref.asset.valid()) {
    auto it = st.images.find(key_of(ref.asset.id()));
    return it == st.images.end() ? ImageId{} : it->second;
  }
  auto it = st.direct_images.find(ref.direct.value);
  return it == st.direct_images.end() ? ImageId{} : it->second;
}

MeshId gpu_mesh(World& world, RendererState& st, AssetId id) {
  const std::uint64_t key = key_of(id);
  if (auto it = st.meshes.find(key); it != st.meshes.end()) return it->second;
  if (st.broken.count({RendererState::kMesh, key})) return MeshId{};
  const Mesh* mesh = world.resource<const Assets<Mesh>>().get(id);
  if (mesh == nullptr) return MeshId{};
  auto made = st.renderer->create_mesh(*mesh);
  if (!made) {
    report_asset(world, st, RendererState::kMesh, key, made.error().to_string());
    return MeshId{};
  }
  st.meshes[key] = *made;
  return *made;
}

// Makes or rewrites a standard material's GPU copy in `map` under `key`.
MaterialId upload_standard(World& world, RendererState& st, const StandardMaterial& m,
                           std::unordered_map<std::uint64_t, GpuMaterial>& map, std::uint64_t key,
                           const std::function<void(std::string)>& fail) {
  render::StandardMaterialDesc desc;
  desc.params = m;
  desc.base_color_texture = resolve_image(world, st, m.base_color_texture);
  desc.metallic_roughness_texture = resolve_image(world, st, m.metallic_roughness_texture);
  desc.normal_map_texture = resolve_image(world, st, m.normal_map_texture);
  desc.emissive_texture = resolve_image(world, st, m.emissive_texture);
  desc.occlusion_texture = resolve_image(world, st, m.occlusion_texture);
  desc.lightmap_texture = resolve_image(world, st, m.lightmap_texture);
  const std::vector<ImageId> textures = {desc.base_color_texture, desc.metallic_roughness_texture,
                                         desc.normal_map_texture, desc.emissive_texture,
                                         desc.occlusion_texture,  desc.lightmap_texture};
  auto it = map.find(key);
  if (it != map.end() && !it->second.dirty && it->second.textures == textures) return it->second.id;
  if (it != map.end()) {
    if (auto ok = st.renderer->update_material(it->second.id, desc); !ok) {
      fail(ok.error().to_string());
      return MaterialId{};
    }
    it->second.textures = textures;
    it->second.dirty = false;
    return it->second.id;
  }
  auto made = st.renderer->create_material(desc);
  if (!made) {
    fail(made.error().to_string());
    return MaterialId{};
  }
  map[key] = GpuMaterial{*made, textures, false};
  return *made;
}

// Keeps the GPU copy under `key` while it was written with the same images,
// rewrites it in place when the renderer can, and makes it anew when the new
// description has another shape (other shaders, block size or slots).
template <class Desc>
MaterialId keep_or_remake(RendererState& st, std::unordered_map<std::uint64_t, GpuMaterial>& map,
                          std::uint64_t key, const Desc& desc, const std::vector<ImageId>& textures,
                          const std::function<void(std::string)>& fail) {
  auto it = map.find(key);
  if (it != map.end() && !it->second.dirty && it->second.textures == textures) return it->second.id;
  if (it != map.end()) {
    if (st.renderer->update_material(it->second.id, desc)) {
      it->second.textures = textures;
      it->second.dirty = false;
      return it->second.id;
    }
    st.renderer->destroy_material(it->second.id);
    map.erase(it);
  }
  auto made = st.renderer->create_material(desc);
  if (!made) {
    fail(made.error().to_string());
    return MaterialId{};
  }
  map[key] = GpuMaterial{*made, textures, false};
  return *made;
}

// Storage buffers: made when first named; a change of the same size is
// written in place, any other change or a removal drops the GPU copy.
render::StorageBufferId gpu_storage_buffer(World& world, RendererState& st, const Handle<StorageBuffer>& handle) {
  if (!handle.valid()) return {};
  const std::uint64_t key = key_of(handle.id());
  if (auto it = st.storage_buffers.find(key); it != st.storage_buffers.end()) return it->second;
  const auto* assets = world.try_resource<const Assets<StorageBuffer>>();
  const StorageBuffer* buffer = assets ? assets->get(handle.id()) : nullptr;
  if (buffer == nullptr) return {};
  auto made = st.renderer->create_storage_buffer(buffer->data);
  if (!made) {
    spdlog::warn("render: storage buffer: {}", made.error().to_string());
    return {};
  }
  ++st.images_generation;  // materials naming it resolve again
  return st.storage_buffers[key] = *made;
}

MaterialId upload_custom(World& world, RendererState& st, const CustomMaterial& m,
                         std::unordered_map<std::uint64_t, GpuMaterial>& map, std::uint64_t key,
                         const std::function<void(std::string)>& fail) {
  render::CustomMaterialDesc desc;
  desc.vertex_shader = m.vertex_shader;
  desc.fragment_shader = m.fragment_shader;
  desc.uniform_data = m.uniform_data;
  desc.alpha_mode = m.alpha_mode;
  desc.cull_mode = m.cull_mode;
  desc.depth_bias = m.depth_bias;
  for (const ImageRef& t : m.textures) desc.textures.push_back(resolve_image(world, st, t));
  if (m.storage_buffers.empty()) return keep_or_remake(st, map, key, desc, desc.textures, fail);
  // The buffers' ids join the images' in what the GPU copy is kept by (the
  // renderer gives both kinds ids from one count).
  std::vector<ImageId> named = desc.textures;
  for (const auto& b : m.storage_buffers) {
    desc.storage_buffers.push_back(gpu_storage_buffer(world, st, b));
    named.push_back(ImageId{desc.storage_buffers.back().value});
  }
  return keep_or_remake(st, map, key, desc, named, fail);
}

MaterialId gpu_standard(World& world, RendererState& st, AssetId id) {
  const std::uint64_t key = key_of(id);
  if (auto kept = unchanged_material(st, st.materials, key)) return *kept;
  if (st.broken.count({RendererState::kStandard, key})) return MaterialId{};
  const StandardMaterial* m = world.resource<const Assets<StandardMaterial>>().get(id);
  if (m == nullptr) return MaterialId{};
  return resolved_at(st, st.materials, key, upload_standard(world, st, *m, st.materials, key, [&](std::string e) {
    report_asset(world, st, RendererState::kStandard, key, std::move(e));
  }));
}

MaterialId upload_extended(World& world, RendererState& st, const ExtendedMaterial& m,
                           std::unordered_map<std::uint64_t, GpuMaterial>& map, std::uint64_t key,
                           const std::function<void(std::string)>& fail) {
  render::ExtendedMaterialDesc desc;
  desc.standard.params = m.standard;
  const StandardMaterial& s = m.standard;
  desc.standard.base_color_texture = resolve_image(world, st, s.base_color_texture);
  desc.standard.metallic_roughness_texture = resolve_image(world, st, s.metallic_roughness_texture);
  desc.standard.normal_map_texture = resolve_image(world, st, s.normal_map_texture);
  desc.standard.emissive_texture = resolve_image(world, st, s.emissive_texture);
  desc.standard.occlusion_texture = resolve_image(world, st, s.occlusion_texture);
  desc.standard.lightmap_texture = resolve_image(world, st, s.lightmap_texture);
  desc.vertex_shader = m.vertex_shader;
  desc.fragment_shader = m.fragment_shader;
  desc.prepass_fragment_shader = m.prepass_fragment_shader;
  desc.uniform_data = m.uniform_data;
  std::vector<ImageId> textures = {desc.standard.base_color_texture, desc.standard.metallic_roughness_texture,
                                   desc.standard.normal_map_texture, desc.standard.emissive_texture,
                                   desc.standard.occlusion_texture,  desc.standard.lightmap_texture};
  for (const ExtendedMaterial::Texture& t : m.textures) {
    desc.textures.push_back({t.kind, resolve_image(world, st, t.image)});
    textures.push_back(desc.textures.back().image);
  }
  return keep_or_remake(st, map, key, desc, textures, fail);
}

MaterialId gpu_extended(World& world, RendererState& st, AssetId id) {
  const std::uint64_t key = key_of(id);
  if (auto kept = unchanged_material(st, st.extended_materials, key)) return *kept;
  if (st.broken.count({RendererState::kExtended, key})) return MaterialId{};
  const ExtendedMaterial* m = world.resource<const Assets<ExtendedMaterial>>().get(id);
  if (m == nullptr) return MaterialId{};
  return resolved_at(st, st.extended_materials, key,
                     upload_extended(world, st, *m, st.extended_materials, key, [&](std::string e) {
                       report_asset(world, st, RendererState::kExtended, key, std::move(e));
                     }));
}

MaterialId gpu_custom(World& world, RendererState& st, AssetId id) {
  const std::uint64_t key = key_of(id);
  if (auto kept = unchanged_material(st, st.custom_materials, key)) return *kept;
  if (st.broken.count({RendererState::kCustom, key})) return MaterialId{};
  const CustomMaterial* m = world.resource<const Assets<CustomMaterial>>().get(id);
  if (m == nullptr) return MaterialId{};
  return resolved_at(st, st.custom_materials, key,
                     upload_custom(world, st, *m, st.custom_materials, key, [&](std::string e) {
                       report_asset(world, st, RendererState::kCustom, key, std::move(e));
                     }));
}

// A RenderAssets material, made or rewritten when used.
MaterialId gpu_direct_material(World& world, RendererState& st, MaterialId id) {
  if (!id) return MaterialId{};
  const std::uint64_t key = id.value;
  if (st.broken.count({RendererState::kDirect, key})) return MaterialId{};
  const RenderAssets& assets = world.resource<const RenderAssets>();
  auto fail = [&](std::string e) { report_asset(world, st, RendererState::kDirect, key, std::move(e)); };
  if (const StandardMaterial* m = assets.standard_material(id))
    return upload_standard(world, st, *m, st.direct_materials_by_key, key, fail);
  if (const CustomMaterial* m = assets.custom_material(id))
    return upload_custom(world, st, *m, st.direct_materials_by_key, key, fail);
  return MaterialId{};
}

// RenderAssets' queued uploads, in the order they were asked for.
void flush_direct(World& world, RendererState& st) {
  auto& assets = world.resource_mut<RenderAssets>();
  std::vector<RenderAssets::Op> ops = std::move(assets.pending());
  assets.pending().clear();
  render::Renderer& r = *st.renderer;
  using Kind = RenderAssets::Op::Kind;
  for (auto& op : ops) {
    switch (op.kind) {
      case Kind::Shader:
        if (auto ok = r.shaders().add(op.path, std::move(op.source)); !ok) {
          spdlog::error("render: {}", ok.error().to_string());
          world.send(RenderError{render::RenderErrorKind::Internal, ok.error().to_string()});
        }
        break;
      case Kind::SetImage:
      case Kind::AddTarget: {
        st.broken.erase({RendererState::kDirectImage, op.id});
        auto made = op.kind == Kind::SetImage ? r.create_image(op.image) : r.create_render_target(op.size.x, op.size.y);
        // The upload copied the pixels; a caller that asked gets the buffer back.
        if (op.give_back) assets.give_back(op.id, std::move(op.image.data));
        if (!made) {
          report_asset(world, st, RendererState::kDirectImage, op.id, made.error().to_string());
          break;
        }
        // Materials sampling the old image see the new id when next used.
        if (auto it = st.direct_images.find(op.id); it != st.direct_images.end()) r.destroy_image(it->second);
        st.direct_images[op.id] = *made;
        ++st.images_generation;
        break;
      }
      case Kind::RemoveImage:
        assets.drop_spent(op.id);
        if (auto it = st.direct_images.find(op.id); it != st.direct_images.end()) {
          r.destroy_image(it->second);
          st.direct_images.erase(it);
          ++st.images_generation;
        }
        break;
      case Kind::Material:
        st.broken.erase({RendererState::kDirect, op.id});
        if (auto it = st.direct_materials_by_key.find(op.id); it != st.direct_materials_by_key.end())
          it->second.dirty = true;
        break;
      case Kind::RemoveMaterial:
        if (auto it = st.direct_materials_by_key.find(op.id); it != st.direct_materials_by_key.end()) {
          r.destroy_material(it->second.id);
          st.direct_materials_by_key.erase(it);
        }
        break;
    }
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the main world hears of a frame the renderer has drawn: its error (to
// the handler), GPU spans, shader and validation messages, statistics (with
// the seconds the main thread spent in or waiting for its render call) and
// the screenshots asked of it.
void after_render(World& world, RendererState& st, const base::Result<void>& ok, double render_seconds,
                  const std::vector<ScreenshotRequest>& shots) {
  render::Renderer& r = *st.renderer;
  auto& diagnostics = world.resource_mut<RenderDiagnostics>();
  if (!ok) report(world, st, ok.error().to_string(), r.last_error_kind());
  // Spans of the frame the GPU finished before this one was recorded.
  if (diagnostics.gpu_timing && r.stats().frames != st.spans_frame) {
    st.spans_frame = r.stats().frames;
    // Spans sharing a name (cameras named alike) add up to one value a frame.
    std::map<std::string, double> frame_spans;
    for (const render::GpuSpan& span : r.stats().gpu_spans) frame_spans[span.name] += span.milliseconds;
    world.resource_mut<GpuSpanTimes>().frames += 1;
    for (const auto& [name, ms] : frame_spans) diagnostics.series["render/" + name + "/elapsed_gpu"].add(ms);
  }
  // Material shaders that failed: each reported once; their materials draw as standard ones.
  for (std::string& m : r.take_shader_errors()) world.send(RenderError{render::RenderErrorKind::Internal, std::move(m)});
  for (std::string& m : r.take_validation_messages()) {
    if (st.failed) break;
    report(world, st, std::move(m), render::RenderErrorKind::Validation);
  }
  auto& stats = world.resource_mut<RenderStats>();
  stats.frames = r.stats().frames;
  stats.record_seconds = r.stats().record_seconds;
  stats.render_seconds = render_seconds;
  stats.draws = r.stats().draws;
  stats.overlay_pixels = r.stats().overlay_pixels;
  stats.validation_errors = r.stats().validation_errors;
  stats.pipelines = r.stats().pipelines;
  stats.pipelines_compiling = r.stats().pipelines_compiling;
  const auto& labels = r.stats().pipeline_labels;
  if (labels.size() < stats.pipeline_labels.size()) stats.pipeline_labels.clear();
  stats.pipeline_labels.insert(stats.pipeline_labels.end(),
                               labels.begin() + static_cast<std::ptrdiff_t>(stats.pipeline_labels.size()), labels.end());
  if (diagnostics.view_stats) stats.views = r.stats().views;
  else stats.views.clear();
  stats.memory = r.stats().memory;
  if (st.failed) return;

  for (const ScreenshotRequest& s : shots) {
    base::Result<Image> pixels = base::fail("render: the screenshot's image is not a render target");
    if (!s.image.valid()) {
      pixels = r.read_window();
    } else if (const ImageId id = existing_image(st, s.image)) {
      pixels = r.read_target(id);
    }
    ScreenshotSaved saved{s.path, false, {}};
    if (pixels) {
      if (!s.path.empty()) {
        auto written = write_png(s.path, pixels->width, pixels->height, pixels->data);
        saved.ok = written.has_value();
        if (!written) saved.error = written.error().to_string();
      }
      world.send(ScreenshotCaptured{s.path, std::move(*pixels)});
    } else {
      saved.error = pixels.error().to_string();
    }
    if (s.path.empty()) continue;
    if (saved.ok)
      spdlog::info("render: screenshot saved to {}", s.path.string());
    else
      spdlog::warn("render: screenshot {} failed: {}", s.path.string(), saved.error);
    world.send(std::move(saved));
  }
}


// Waits for the frame on the render thread, if one is in flight, and passes
// on what it gave. From here the renderer is the main thread's.
void finish_in_flight(World& world, RendererState& st) {
  std::optional<base::Result<void>> ok = std::move(st.waited);
  double seconds = st.waited_seconds;
  st.waited.reset();
  st.waited_seconds = 0;
  if (st.in_flight) {
    const auto start = std::chrono::steady_clock::now();
    ok = st.worker->wait();
    seconds += seconds_since(start);
    st.in_flight = false;
  }
  if (ok) after_render(world, st, *ok, seconds, {});
}

// Waits for the frame in flight without the main world (an observer's
// moment); what it gave is passed on later.
void wait_in_flight(RendererState& st) {
  if (!st.in_flight) return;
  const auto start = std::chrono::steady_clock::now();
  st.waited = st.worker->wait();
  st.waited_seconds = seconds_since(start);
  st.in_flight = false;
}

void follow_storage_buffers(World& world, RendererState& st) {
  const auto* assets = world.try_resource<const Assets<StorageBuffer>>();
  if (assets == nullptr) return;
  for (const AssetEvent<StorageBuffer>& ev : world.read<AssetEvent<StorageBuffer>>()) {
    auto it = st.storage_buffers.find(key_of(ev.id));
    if (it == st.storage_buffers.end() || ev.kind == AssetEvent<StorageBuffer>::Kind::Added) continue;
    const StorageBuffer* now = assets->get(ev.id);
    if (ev.kind == AssetEvent<StorageBuffer>::Kind::Modified && now != nullptr &&
        st.renderer->write_storage_buffer(it->second, 0, now->data))
      continue;  // written in place (a longer or shorter one is made again)
    st.renderer->destroy_storage_buffer(it->second);
    st.storage_buffers.erase(it);
    ++st.images_generation;
  }
}

// The render world's compute passes with the GPU objects they name; a
// dispatch naming an image or buffer not on the GPU yet keeps an empty id,
// and the renderer skips it.
void resolve_compute(World& world, RendererState& st, render::Frame& frame) {
  frame.compute_passes.clear();
  const auto* passes = world.try_resource<const ComputePasses>();
  if (passes == nullptr) return;
  for (const ComputePassRef& source : passes->passes) {
    render::ComputePass pass{source.gpu_span, source.camera_order, {}};
    for (const ComputeDispatchRef& d : source.dispatches) {
      render::ComputeDispatch out{d.shader, {}, d.groups};
      for (const ComputeBindingRef& b : d.bindings) {
        render::ComputeBinding r{b.kind, b.uniform_data, {}, b.sampler, {}};
        if (b.image.valid()) r.image = resolve_image(world, st, b.image);
        if (b.buffer.valid()) r.buffer = gpu_storage_buffer(world, st, b.buffer);
        out.bindings.push_back(std::move(r));
      }
      pass.dispatches.push_back(std::move(out));
    }
    for (const ComputeImageCopyRef& c : source.copies) {
      render::ComputeImageCopy out;
      if (c.source.valid()) out.source = resolve_image(world, st, c.source);
      if (c.destination.valid()) out.destination = resolve_image(world, st, c.destination);
      pass.copies.push_back(out);
    }
    frame.compute_passes.push_back(std::move(pass));
  }
}

void render_frame(World& world) {
  auto& st = world.resource_mut<RendererState>();
  std::vector<ScreenshotRequest> shots;
  for (const ScreenshotRequest& s : world.read<ScreenshotRequest>()) shots.push_back(s);
  finish_in_flight(world, st);
  if (st.failed) return;
  if (!st.renderer && !create_renderer(world, st)) return;
  render::Renderer& r = *st.renderer;

  flush_direct(world, st);
  follow_events<Mesh>(world, st, RendererState::kMesh, st.meshes, [&](MeshId id) { r.destroy_mesh(id); });
  follow_events<Image>(world, st, RendererState::kImage, st.images, [&](ImageId id) { r.destroy_image(id); });
  follow_storage_buffers(world, st);
  follow_material_events<StandardMaterial>(world, st, RendererState::kStandard, 0, st.materials);
  follow_material_events<ExtendedMaterial>(world, st, RendererState::kExtended, 2, st.extended_materials);
  follow_material_events<CustomMaterial>(world, st, RendererState::kCustom, 1, st.custom_materials);

  const bool window_alive = r.has_window() && world.is_alive(st.window) && world.has<Window>(st.window);
  if (window_alive) {
    if (auto size = window_drawable_size(world, st.window)) r.resize_window(size->x, size->y);
    const Window& win = *world.get<const Window>(st.window);
    r.set_present_mode(to_render(win.present_mode));
    r.set_frame_latency(win.desired_maximum_frame_latency.value_or(0));
  }

  // The render world, with the GPU objects of what it names.
  const ExtractedFrame& extracted = world.resource<ExtractedFrame>();
  render::Frame& frame = st.frame;
  frame.cameras.clear();
  frame.overlays.clear();
  frame.lights = extracted.frame.lights;
  frame.joint_matrices = extracted.frame.joint_matrices;
  frame.directional_shadow_map_size = extracted.frame.directional_shadow_map_size;
  frame.reflection_probes = extracted.frame.reflection_probes;
  for (std::size_t i = 0; i < frame.reflection_probes.size(); ++i)
    frame.reflection_probes[i].cube = resolve_image(world, st, extracted.probe_images[i]);
  frame.irradiance_volumes = extracted.frame.irradiance_volumes;
  for (std::size_t i = 0; i < frame.irradiance_volumes.size(); ++i)
    frame.irradiance_volumes[i].volume = resolve_image(world, st, extracted.volume_images[i]);
  frame.ambient_color = extracted.frame.ambient_color;
  frame.ambient_brightness = extracted.frame.ambient_brightness;
  frame.delta_seconds = extracted.frame.delta_seconds;
  frame.elapsed_seconds = extracted.frame.elapsed_seconds;  // the materials' clock
  frame.fog_volumes = extracted.frame.fog_volumes;
  frame.fog_before_transparents = extracted.frame.fog_before_transparents;
  frame.hidden = extracted.frame.hidden;
  for (std::size_t i = 0; i < extracted.frame.cameras.size(); ++i) {
    render::CameraView c = extracted.frame.cameras[i];
    if (c.window_target && !window_alive) continue;
    if (!c.window_target) {
      c.target_image = resolve_image(world, st, extracted.camera_targets[i]);
      if (!c.target_image) continue;
    }
    c.skybox = resolve_image(world, st, extracted.camera_skyboxes[i]);
    c.cube_copy_target = resolve_image(world, st, extracted.camera_cube_copies[i]);
    c.normal_prepass_target = resolve_image(world, st, extracted.camera_normal_targets[i]);
    c.motion_prepass_target = resolve_image(world, st, extracted.camera_motion_targets[i]);
    c.post.lit_copy_target = resolve_image(world, st, extracted.camera_lit_copy_targets[i]).value;
    c.upscale_from = resolve_image(world, st, extracted.camera_upscale_sources[i]);
    frame.cameras.push_back(c);
  }
  // The draws follow the extracted ones place for place. Only the places
  // written this frame are resolved again, and those naming a mesh or
  // material with asset events since the last frame (every place when an
  // image changed, as any material's images may resolve otherwise); the
  // renderer hears of those whose GPU mesh or material changed. Each
  // material is resolved (its images looked up, its GPU copy checked) once a
  // frame, not once a draw.
  st.frame_standard.clear();
  st.frame_custom.clear();
  st.frame_extended.clear();
  const bool every_draw = extracted.all_draws_changed || frame.draws.size() != extracted.frame.draws.size();
  const bool images_changed = st.images_generation != st.draws_images_generation;
  frame.draws.resize(extracted.frame.draws.size());
  st.resolved_assets.resize(frame.draws.size());
  auto resolve_draw = [&](std::size_t i) {
    const auto& a = extracted.draw_assets[i];
    render::DrawItem& d = frame.draws[i];
    d = extracted.frame.draws[i];
    st.resolved_assets[i] = a;
    d.mesh = a.mesh.valid() ? gpu_mesh(world, st, a.mesh) : MeshId{};
    d.material = MaterialId{};
    if (!d.mesh) return;
    auto& resolved = a.extended ? st.frame_extended : a.custom ? st.frame_custom : st.frame_standard;
    auto [it, added] = resolved.try_emplace(key_of(a.material));
    if (added)
      it->second = a.extended ? gpu_extended(world, st, a.material)
                   : a.custom ? gpu_custom(world, st, a.material)
                              : gpu_standard(world, st, a.material);
    d.material = it->second;
    if (!d.material) d.mesh = MeshId{};  // not drawn
  };
  frame.draws_listed = !every_draw;
  frame.changed_draws.clear();
  if (every_draw) {
    for (std::size_t i = 0; i < frame.draws.size(); ++i) resolve_draw(i);
  } else {
    // A place written with the assets it was resolved from keeps their GPU
    // copies (those with events are resolved again below).
    for (std::uint32_t i : extracted.changed_draws) {
      if (i >= frame.draws.size()) continue;
      const auto& a = extracted.draw_assets[i];
      const auto& was = st.resolved_assets[i];
      if (a.mesh.valid() && a.mesh == was.mesh && a.material == was.material && a.custom == was.custom &&
          a.extended == was.extended) {
        render::DrawItem& d = frame.draws[i];
        const MeshId mesh = d.mesh;
        const MaterialId material = d.material;
        d = extracted.frame.draws[i];
        d.mesh = mesh;
        d.material = material;
      } else {
        resolve_draw(i);
      }
    }
    frame.changed_draws = extracted.changed_draws;
    const bool materials_changed = std::any_of(st.changed_materials.begin(), st.changed_materials.end(),
                                               [](const auto& keys) { return !keys.empty(); });
    if (images_changed || materials_changed || !st.changed_meshes.empty()) {
      for (std::uint32_t i = 0; i < frame.draws.size(); ++i) {
        const auto& a = extracted.draw_assets[i];
        const int kind = a.extended ? 2 : a.custom ? 1 : 0;
        if (!images_changed && !st.changed_meshes.contains(key_of(a.mesh)) &&
            !st.changed_materials[kind].contains(key_of(a.material)))
          continue;
        const MeshId mesh = frame.draws[i].mesh;
        const MaterialId material = frame.draws[i].material;
        resolve_draw(i);
        if (frame.draws[i].mesh != mesh || frame.draws[i].material != material) frame.changed_draws.push_back(i);
      }
    }
  }
  st.changed_meshes.clear();
  for (auto& keys : st.changed_materials) keys.clear();
  st.draws_images_generation = st.images_generation;
  for (const render::Overlay& source : extracted.frame.overlays) {
    if (source.window_target && !window_alive) continue;
    render::Overlay o = source;
    if (!o.window_target) {
      o.target_image = existing_image(st, ImageRef(source.target_image));
      if (!o.target_image) continue;
    }
    for (render::OverlayBatch& b : o.batches) {
      if (b.texture) {
        const ImageId mapped = existing_image(st, ImageRef(b.texture));
        b.texture = mapped ? mapped : ImageId{~0u};  // unknown: the renderer skips the batch
      }
      if (b.material) {
        const MaterialId mapped = gpu_direct_material(world, st, b.material);
        b.material = mapped ? mapped : MaterialId{~0u};
      }
    }
    frame.overlays.push_back(std::move(o));
  }
  resolve_compute(world, st, frame);
  auto& diagnostics = world.resource_mut<RenderDiagnostics>();
  r.set_gpu_timing(diagnostics.gpu_timing);
  r.set_view_stats(diagnostics.view_stats);
  if (const auto* clustering = world.try_resource<LightClustering>()) r.set_gpu_clustering(clustering->gpu);
  if (auto* culling = dynamic_cast<render::CellCulling*>(&r)) {
    const MapCells* cells = world.try_resource<MapCells>();
    culling->set_cells(cells ? cells->cells : nullptr);
  }
  if (st.threaded && shots.empty()) {
    if (!st.worker) st.worker = std::make_unique<RenderWorker>();
    st.worker->submit(r, frame);
    st.in_flight = true;
    return;
  }
  // A frame with screenshots is waited for, so they are taken this frame.
  const auto render_start = std::chrono::steady_clock::now();
  const base::Result<void> ok = r.render(frame);
  after_render(world, st, ok, seconds_since(render_start), shots);
}

}  // namespace

namespace {

// The camera's viewport on its target (origin and size in pixels), none
// when it is empty.
std::optional<std::pair<glm::vec2, glm::vec2>> viewport_area(const Camera& camera, glm::uvec2 target_size) {
  glm::vec2 origin{0, 0}, size(target_size);
  if (camera.viewport) {
    origin = glm::vec2(camera.viewport->position);
    size = glm::vec2(camera.viewport->size);
  }
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  return std::pair{origin, size};
}

glm::vec2 ndc_to_pixels(glm::vec2 ndc, glm::vec2 origin, glm::vec2 size) {
  return origin + glm::vec2((ndc.x + 1) * 0.5f * size.x, (1 - ndc.y) * 0.5f * size.y);
}

}  // namespace

std::optional<glm::vec2> world_to_viewport(const Camera& camera, const GlobalTransform& camera_transform,
                                           const PerspectiveProjection& projection, glm::uvec2 target_size,
                                           glm::vec3 world_position) {
  const auto area = viewport_area(camera, target_size);
  if (!area) return std::nullopt;
  const auto [origin, size] = *area;
  const glm::vec4 v = glm::inverse(camera_transform.matrix) * glm::vec4(world_position, 1.0f);
  const float depth = -v.z;  // the camera looks down -z
  if (depth < projection.near || depth > projection.far) return std::nullopt;
  const float f = 1.0f / std::tan(projection.fov_y / 2);
  const float aspect = size.x / size.y;
  return ndc_to_pixels({v.x * f / aspect / depth, v.y * f / depth}, origin, size);
}

std::optional<glm::vec2> world_to_viewport(const Camera& camera, const GlobalTransform& camera_transform,
                                           const OrthographicProjection& projection, glm::uvec2 target_size,
                                           glm::vec3 world_position) {
  const auto area = viewport_area(camera, target_size);
  const float height = projection.height * projection.scale;
  if (!area || !(height > 0)) return std::nullopt;
  const auto [origin, size] = *area;
  const glm::vec4 v = glm::inverse(camera_transform.matrix) * glm::vec4(world_position, 1.0f);
  const float depth = -v.z;
  if (depth < projection.near || depth > projection.far) return std::nullopt;
  const float aspect = size.x / size.y;
  return ndc_to_pixels({v.x * 2 / (height * aspect), v.y * 2 / height}, origin, size);
}

void destroy_render_device(World& world) {
  auto* st = world.try_resource_mut<RendererState>();
  if (st) finish_in_flight(world, *st);
  if (st && st->renderer) st->renderer->destroy_device();
}

base::Result<Image> read_render_target(World& world, const ImageRef& image) {
  auto* st = world.try_resource_mut<RendererState>();
  if (st) finish_in_flight(world, *st);
  if (!st || !st->renderer) return base::fail("render: the renderer has not started");
  const ImageId id = existing_image(*st, image);
  if (!id) return base::fail("render: not a render target on the GPU");
  return st->renderer->read_target(id);
}

base::Result<std::vector<std::uint8_t>> read_storage_buffer(World& world, const Handle<StorageBuffer>& buffer) {
  auto* st = world.try_resource_mut<RendererState>();
  if (st) finish_in_flight(world, *st);
  if (!st || !st->renderer) return base::fail("render: the renderer has not started");
  auto it = buffer.valid() ? st->storage_buffers.find(key_of(buffer.id())) : st->storage_buffers.end();
  if (it == st->storage_buffers.end()) return base::fail("render: not a storage buffer on the GPU");
  return st->renderer->read_storage_buffer(it->second);
}

base::Result<std::vector<std::uint8_t>> read_storage_image(World& world, const ImageRef& image, std::uint32_t layer) {
  auto* st = world.try_resource_mut<RendererState>();
  if (st) finish_in_flight(world, *st);
  if (!st || !st->renderer) return base::fail("render: the renderer has not started");
  const ImageId id = existing_image(*st, image);
  if (!id) return base::fail("render: not an image on the GPU");
  return st->renderer->read_image_layer(id, layer);
}

void RenderPlugin::build(App& app) {
  app.init_resource<RenderAssets>();
  init_asset<Mesh>(app);
  init_asset<Image>(app);
  init_asset<StandardMaterial>(app);
  init_asset<CustomMaterial>(app);
  init_asset<ExtendedMaterial>(app);
  init_asset<SkinnedMeshInverseBindposes>(app);
  init_asset<StorageBuffer>(app);
  app.init_resource<ComputePasses>();
  app.init_resource<ClearColor>();
  app.init_resource<AmbientLight>();
  app.init_resource<DirectionalLightShadowMap>();
  app.init_resource<ExtractedFrame>();
  track_draw_changes(app);
  app.init_resource<RenderStats>();
  app.init_resource<HiddenFrames>();
  app.init_resource<RenderDiagnostics>();
  app.init_resource<GpuSpanTimes>();
  app.init_resource<LightClustering>();
  RendererState state;
  state.validation = validation;
  state.shader_cache = shader_cache;
  state.threaded = render_thread;
  app.insert_resource(std::move(state));
  app.add_message<ScreenshotRequest>();
  app.add_message<ScreenshotSaved>();
  app.add_message<ScreenshotCaptured>();
  app.add_message<RenderError>();
  // A window closing waits for the frame that may be presenting to it.
  app.add_observer([](World& w, const OnRemove<Window>&) {
    if (auto* st = w.try_resource_mut<RendererState>()) wait_in_flight(*st);
  });
  declare_extraction_access(app.add_systems(Extract, extract_render_world).in_set(RenderSystems::Extract));
  app.add_systems(Extract, render_frame)
      .in_set(RenderSystems::Render)
      .after(RenderSystems::Extract)
      .reads<Assets<CustomMaterial>, Assets<ExtendedMaterial>, Assets<Image>, Assets<Mesh>, Assets<StandardMaterial>,
             Assets<StorageBuffer>, ComputePasses, ExtractedFrame, LightClustering, MapCells, SdlState, Window>()
      .writes<RenderAssets, RenderDiagnostics, RenderStats, RendererState>()
      .reads<eng::Messages<eng::AssetEvent<eng::CustomMaterial>>, eng::Messages<eng::AssetEvent<eng::ExtendedMaterial>>,
             eng::Messages<eng::AssetEvent<eng::Image>>, eng::Messages<eng::AssetEvent<eng::Mesh>>,
             eng::Messages<eng::AssetEvent<eng::StandardMaterial>>, eng::Messages<eng::AssetEvent<eng::StorageBuffer>>,
             eng::Messages<eng::ScreenshotRequest>>();
}

void RenderPlugin::finish(App& app) {
  if (auto* server = app.world().try_resource_mut<AssetServer>())
    server->register_loader<Image>({"png"}, [](std::span<const std::uint8_t> bytes, const LoadContext&) {
      return decode_png(bytes);
    });
}

}  // namespace eng
