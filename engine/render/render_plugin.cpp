#include "engine/render/render_plugin.hpp"

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <spdlog/spdlog.h>

#include "engine/core/world.hpp"
#include "engine/render/renderer.hpp"
#include "engine/window/window.hpp"

namespace eng {

// ---------------------------------------------------------------------------
// RenderAssets: queued uploads.

struct RenderAssets::Op {
  enum class Kind : std::uint8_t { SetMesh, RemoveMesh, SetImage, AddTarget, RemoveImage, Material, RemoveMaterial, Shader };
  Op(Kind k, std::uint32_t i = 0) : kind(k), id(i) {}
  Kind kind;
  std::uint32_t id = 0;
  Mesh mesh;
  Image image;
  glm::uvec2 size{0};
  std::string path, source;
};

struct RenderAssets::State {
  std::uint32_t next_id = 1;
  std::unordered_map<std::uint32_t, StandardMaterial> standard;
  std::unordered_map<std::uint32_t, CustomMaterial> custom;
  std::vector<Op> ops;
};

RenderAssets::RenderAssets() : state_(std::make_unique<State>()) {}
RenderAssets::~RenderAssets() = default;
RenderAssets::RenderAssets(RenderAssets&&) noexcept = default;
RenderAssets& RenderAssets::operator=(RenderAssets&&) noexcept = default;
std::vector<RenderAssets::Op>& RenderAssets::pending() { return state_->ops; }

MeshId RenderAssets::add_mesh(Mesh mesh) {
  MeshId id{state_->next_id++};
  set_mesh(id, std::move(mesh));
  return id;
}
void RenderAssets::set_mesh(MeshId id, Mesh mesh) {
  Op op{Op::Kind::SetMesh, id.value};
  op.mesh = std::move(mesh);
  state_->ops.push_back(std::move(op));
}
void RenderAssets::remove_mesh(MeshId id) { state_->ops.push_back(Op{Op::Kind::RemoveMesh, id.value}); }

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

// ---------------------------------------------------------------------------
// The renderer's side.

namespace {

constexpr float kFourPi = 12.566370614f;

struct RendererState {
  bool validation = false;
  bool failed = false;
  std::unique_ptr<render::Renderer> renderer;
  Entity window;  // the window whose surface the renderer presents to
  std::unordered_map<std::uint32_t, MeshId> meshes;
  std::unordered_map<std::uint32_t, ImageId> images;
  std::unordered_map<std::uint32_t, MaterialId> materials;
  std::unordered_map<std::uint32_t, bool> material_custom;
};

template <class Id>
Id mapped(const std::unordered_map<std::uint32_t, Id>& map, Id app_id) {
  if (!app_id) return Id{};
  auto it = map.find(app_id.value);
  return it == map.end() ? Id{~0u} : it->second;  // an id the renderer does not know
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

RendererState& state_of(World& world);

// Hands an error to the handler; a stop answer ends rendering for good.
void report(World& world, std::string message,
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
  if (answer == RenderErrorAnswer::StopRendering) state_of(world).failed = true;
  world.send(std::move(error));
}

// Asset errors (a bad mesh, an image the device cannot take) are the
// caller's: reported as Internal but rendering goes on.
void report_asset(World& world, std::string message) {
  spdlog::error("render: {}", message);
  world.send(RenderError{render::RenderErrorKind::Internal, std::move(message)});
}

bool create_renderer(World& world, RendererState& st) {
  render::RendererConfig config;
  config.validation = st.validation;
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
  auto r = render::Renderer::create(config);
  if (!r) {
    report(world, r.error().to_string());
    st.failed = true;
    return false;
  }
  st.renderer = std::move(*r);
  st.window = primary;
  world.resource<RenderStats>().device = st.renderer->device().name;
  return true;
}

render::StandardMaterialDesc map_textures(const RendererState& st, StandardMaterial m) {
  for (ImageId* t : {&m.base_color_texture, &m.metallic_roughness_texture, &m.normal_map_texture,
                     &m.emissive_texture, &m.occlusion_texture, &m.lightmap_texture})
    *t = mapped(st.images, *t);
  return m;
}

void flush_assets(World& world, RendererState& st) {
  auto& assets = world.resource<RenderAssets>();
  std::vector<RenderAssets::Op> ops = std::move(assets.pending());
  assets.pending().clear();
  render::Renderer& r = *st.renderer;
  using Kind = RenderAssets::Op::Kind;
  // Shaders and images first: materials made in the same frame name them.
  for (auto& op : ops) {
    if (op.kind == Kind::Shader) {
      if (auto ok = r.shaders().add(op.path, std::move(op.source)); !ok) report_asset(world, ok.error().to_string());
    }
  }
  std::unordered_set<std::uint32_t> materials_done;
  for (auto& op : ops) {
    switch (op.kind) {
      case Kind::SetMesh: {
        auto id = r.create_mesh(op.mesh);
        if (!id) {
          report_asset(world, id.error().to_string());
          break;
        }
        if (auto it = st.meshes.find(op.id); it != st.meshes.end()) r.destroy_mesh(it->second);
        st.meshes[op.id] = *id;
        break;
      }
      case Kind::RemoveMesh:
        if (auto it = st.meshes.find(op.id); it != st.meshes.end()) {
          r.destroy_mesh(it->second);
          st.meshes.erase(it);
        }
        break;
      case Kind::SetImage:
      case Kind::AddTarget: {
        auto id = op.kind == Kind::SetImage ? r.create_image(op.image) : r.create_render_target(op.size.x, op.size.y);
        if (!id) {
          report_asset(world, id.error().to_string());
          break;
        }
        auto it = st.images.find(op.id);
        const bool replaced = it != st.images.end();
        const ImageId old = replaced ? it->second : ImageId{};
        st.images[op.id] = *id;
        if (replaced) {
          // Materials sampling the old image point at the new one first.
          for (auto& [mid, gpu] : st.materials) {
            if (const StandardMaterial* m = assets.standard_material(MaterialId{mid}))
              (void)r.update_material(gpu, map_textures(st, *m));
            else if (const CustomMaterial* c = assets.custom_material(MaterialId{mid})) {
              CustomMaterial desc = *c;
              for (ImageId& t : desc.textures) t = mapped(st.images, t);
              (void)r.update_material(gpu, desc);
            }
          }
          r.destroy_image(old);
        }
        break;
      }
      case Kind::RemoveImage:
        if (auto it = st.images.find(op.id); it != st.images.end()) {
          r.destroy_image(it->second);
          st.images.erase(it);
        }
        break;
      case Kind::Material: {
        if (!materials_done.insert(op.id).second) break;  // the latest value is used once
        const RenderAssets& a = assets;
        auto existing = st.materials.find(op.id);
        if (const StandardMaterial* m = a.standard_material(MaterialId{op.id})) {
          auto desc = map_textures(st, *m);
          if (existing != st.materials.end() && !st.material_custom[op.id]) {
            if (auto ok = r.update_material(existing->second, desc); !ok) report_asset(world, ok.error().to_string());
          } else {
            if (existing != st.materials.end()) r.destroy_material(existing->second);
            auto id = r.create_material(desc);
            if (!id) {
              report_asset(world, id.error().to_string());
              st.materials.erase(op.id);
              break;
            }
            st.materials[op.id] = *id;
            st.material_custom[op.id] = false;
          }
        } else if (const CustomMaterial* c = a.custom_material(MaterialId{op.id})) {
          CustomMaterial desc = *c;
          for (ImageId& t : desc.textures) t = mapped(st.images, t);
          bool updated = false;
          if (existing != st.materials.end() && st.material_custom[op.id])
            updated = r.update_material(existing->second, desc).has_value();
          if (!updated) {
            if (existing != st.materials.end()) r.destroy_material(existing->second);
            auto id = r.create_material(desc);
            if (!id) {
              report_asset(world, id.error().to_string());
              st.materials.erase(op.id);
              break;
            }
            st.materials[op.id] = *id;
            st.material_custom[op.id] = true;
          }
        }
        break;
      }
      case Kind::RemoveMaterial:
        if (auto it = st.materials.find(op.id); it != st.materials.end()) {
          r.destroy_material(it->second);
          st.materials.erase(it);
        }
        materials_done.insert(op.id);
        break;
      case Kind::Shader:
        break;
    }
  }
}

void extract_render_world(World& world) {
  const auto start = std::chrono::steady_clock::now();
  render::Frame& f = world.resource<ExtractedFrame>().frame;
  f = {};
  const glm::vec4 default_clear = world.resource<const ClearColor>().color;
  for (auto [e, cam, gt, proj, exposure, layers, fog, sky] :
       world.query<const Camera, const GlobalTransform, const PerspectiveProjection, const Exposure,
                   const RenderLayers*, const DistanceFog*, const Skybox*>()) {
    if (!cam.is_active) continue;
    render::CameraView v;
    v.world_from_view = gt.matrix;
    v.fov_y = proj.fov_y;
    v.near = proj.near;
    v.far = proj.far;
    v.order = cam.order;
    v.viewport = cam.viewport;
    v.window_target = cam.target.window;
    v.target_image = cam.target.image;
    switch (cam.clear_color.kind) {
      case ClearColorKind::Default: v.clear_color = default_clear; break;
      case ClearColorKind::Custom: v.clear_color = cam.clear_color.color; break;
      case ClearColorKind::None: break;
    }
    v.hdr = cam.hdr;
    v.render_layers = layers ? layers->mask : 1;
    v.exposure = exposure.multiplier();
    if (fog) v.fog = fog->settings;
    if (sky) {
      v.skybox = sky->image;
      v.skybox_brightness = sky->brightness;
    }
    f.cameras.push_back(v);
  }
  for (auto [e, mesh, material, gt, visible, layers] :
       world.query<const Mesh3d, const MeshMaterial3d, const GlobalTransform, const InheritedVisibility*,
                   const RenderLayers*>()) {
    if (visible && !visible->visible) continue;
    f.draws.push_back({mesh.mesh, material.material, gt.matrix, layers ? layers->mask : 1ull});
  }
  for (auto [e, light, gt, layers] : world.query<const DirectionalLight, const GlobalTransform, const RenderLayers*>()) {
    render::LightData l;
    l.kind = render::LightKind::Directional;
    l.color = light.color;
    l.intensity = light.illuminance;
    l.direction = gt.forward();
    if (layers) l.render_layers = layers->mask;
    f.lights.push_back(l);
  }
  for (auto [e, light, gt, layers] : world.query<const PointLight, const GlobalTransform, const RenderLayers*>()) {
    render::LightData l;
    l.kind = render::LightKind::Point;
    l.color = light.color;
    l.intensity = light.intensity / kFourPi;
    l.position = gt.translation();
    l.range = light.range;
    if (layers) l.render_layers = layers->mask;
    f.lights.push_back(l);
  }
  for (auto [e, light, gt, layers] : world.query<const SpotLight, const GlobalTransform, const RenderLayers*>()) {
    render::LightData l;
    l.kind = render::LightKind::Spot;
    l.color = light.color;
    l.intensity = light.intensity / kFourPi;
    l.position = gt.translation();
    l.direction = gt.forward();
    l.range = light.range;
    l.inner_angle = light.inner_angle;
    l.outer_angle = light.outer_angle;
    if (layers) l.render_layers = layers->mask;
    f.lights.push_back(l);
  }
  const AmbientLight& ambient = world.resource<const AmbientLight>();
  f.ambient_color = ambient.color;
  f.ambient_brightness = ambient.brightness;
  world.resource<RenderStats>().extract_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void render_frame(World& world) {
  auto& st = world.resource<RendererState>();
  std::vector<ScreenshotRequest> shots;
  for (const ScreenshotRequest& s : world.read<ScreenshotRequest>()) shots.push_back(s);
  if (st.failed) return;
  if (!st.renderer && !create_renderer(world, st)) return;
  render::Renderer& r = *st.renderer;
  flush_assets(world, st);

  const bool window_alive = r.has_window() && world.is_alive(st.window) && world.has<Window>(st.window);
  if (window_alive) {
    if (auto size = window_drawable_size(world, st.window)) r.resize_window(size->x, size->y);
    const Window& win = *world.get<const Window>(st.window);
    r.set_present_mode(to_render(win.present_mode));
    r.set_frame_latency(win.desired_maximum_frame_latency.value_or(0));
  }
  // The renderer's ids for what the main world named.
  render::Frame frame = world.resource<const ExtractedFrame>().frame;
  std::erase_if(frame.cameras, [&](const render::CameraView& c) { return c.window_target && !window_alive; });
  for (render::CameraView& c : frame.cameras) {
    c.target_image = mapped(st.images, c.target_image);
    c.skybox = mapped(st.images, c.skybox);
  }
  for (render::DrawItem& d : frame.draws) {
    d.mesh = mapped(st.meshes, d.mesh);
    d.material = mapped(st.materials, d.material);
  }
  std::erase_if(frame.overlays, [&](const render::Overlay& o) { return o.window_target && !window_alive; });
  for (render::Overlay& o : frame.overlays) {
    o.target_image = mapped(st.images, o.target_image);
    for (render::OverlayBatch& b : o.batches) {
      b.texture = mapped(st.images, b.texture);
      b.material = mapped(st.materials, b.material);
    }
  }
  if (auto ok = r.render(frame); !ok) report(world, ok.error().to_string(), r.last_error_kind());
  for (std::string& m : r.take_validation_messages()) {
    if (st.failed) break;
    report(world, std::move(m), render::RenderErrorKind::Validation);
  }
  auto& stats = world.resource<RenderStats>();
  stats.frames = r.stats().frames;
  stats.record_seconds = r.stats().record_seconds;
  stats.draws = r.stats().draws;
  stats.validation_errors = r.stats().validation_errors;

  for (const ScreenshotRequest& s : shots) {
    auto pixels = s.image ? r.read_target(mapped(st.images, s.image)) : r.read_window();
    ScreenshotSaved saved{s.path, false, {}};
    if (pixels) {
      if (s.path.empty()) {
        world.send(ScreenshotCaptured{s.path, std::move(*pixels)});
        continue;
      }
      auto written = write_png(s.path, pixels->width, pixels->height, pixels->data);
      saved.ok = written.has_value();
      if (!written) saved.error = written.error().to_string();
      world.send(ScreenshotCaptured{s.path, std::move(*pixels)});
    } else {
      saved.error = pixels.error().to_string();
    }
    if (saved.ok)
      spdlog::info("render: screenshot saved to {}", s.path.string());
    else
      spdlog::warn("render: screenshot {} failed: {}", s.path.string(), saved.error);
    world.send(std::move(saved));
  }
}

RendererState& state_of(World& world) { return world.resource<RendererState>(); }

}  // namespace

std::optional<glm::vec2> world_to_viewport(const Camera& camera, const GlobalTransform& camera_transform,
                                           const PerspectiveProjection& projection, glm::uvec2 target_size,
                                           glm::vec3 world_position) {
  glm::vec2 origin{0, 0}, size(target_size);
  if (camera.viewport) {
    origin = glm::vec2(camera.viewport->position);
    size = glm::vec2(camera.viewport->size);
  }
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  const glm::vec4 v = glm::inverse(camera_transform.matrix) * glm::vec4(world_position, 1.0f);
  const float depth = -v.z;  // the camera looks down -z
  if (depth < projection.near || depth > projection.far) return std::nullopt;
  const float f = 1.0f / std::tan(projection.fov_y / 2);
  const float aspect = size.x / size.y;
  const glm::vec2 ndc{v.x * f / aspect / depth, v.y * f / depth};
  return origin + glm::vec2((ndc.x + 1) * 0.5f * size.x, (1 - ndc.y) * 0.5f * size.y);
}

void destroy_render_device(World& world) {
  auto* st = world.try_resource<RendererState>();
  if (st && st->renderer) st->renderer->destroy_device();
}

base::Result<Image> read_render_target(World& world, ImageId id) {
  auto* st = world.try_resource<RendererState>();
  if (!st || !st->renderer) return base::fail("render: the renderer has not started");
  return st->renderer->read_target(mapped(st->images, id));
}

void RenderPlugin::build(App& app) {
  app.init_resource<RenderAssets>();
  app.init_resource<ClearColor>();
  app.init_resource<AmbientLight>();
  app.init_resource<ExtractedFrame>();
  app.init_resource<RenderStats>();
  RendererState state;
  state.validation = validation;
  app.insert_resource(std::move(state));
  app.add_message<ScreenshotRequest>();
  app.add_message<ScreenshotSaved>();
  app.add_message<ScreenshotCaptured>();
  app.add_message<RenderError>();
  app.add_systems(Extract, extract_render_world).in_set(RenderSystems::Extract);
  app.add_systems(Extract, render_frame).in_set(RenderSystems::Render).after(RenderSystems::Extract);
}

}  // namespace eng
