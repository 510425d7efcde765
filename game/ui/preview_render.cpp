/*
 * Renders guns and posed figures into off-screen images for the UI. weapon_preview_update drains
 * the requests in WeaponPreviews, gives each id a PreviewSlot with its own camera, image, pivot
 * and render layer, and rebuilds the model under the pivot only when the spec or camo look
 * changes. The outcome goes back through the id's PreviewRecord, which also supplies the yaw and
 * pitch that turn the pivot. Nothing is built until the gun data has loaded, and figures or guns
 * that need further content wait with their earlier picture kept. All state lives in world
 * resources, so slots are looked up again after calls that change the world.
 */
#include "game/ui/preview_render.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "base/split.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/zone/zone.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/content_for.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/models/skeleton.hpp"
#include "game/ui/previews.hpp"

namespace ui {
namespace {

// Vertical angle in radians, used by the slot cameras and by figure_pose. kTanHalfFov is worked
// out from it by hand, so the two must change together.
constexpr float kFov = 0.35f;
constexpr float kTanHalfFov = 0.17680861f;  // tan 0.175
constexpr const char* kLog = "tarnwick::ui";

// The direction is the way the light shines, and spawn_lights normalises it, so it need not have
// unit length.
struct PreviewLight {
  glm::vec3 direction;
  float lux;
};
// The cameras sit on +z looking towards -z, so the first two light the side facing the viewer and
// the third shines from behind the model.
constexpr PreviewLight kLights[] = {{{-0.5f, -0.6f, -0.8f}, 5000}, {{0.8f, -0.1f, -0.5f}, 1500}, {{0.2f, -0.4f, 1.0f}, 3000}};

// The lights are shared by every slot, so they carry all the preview layers, while a slot's camera
// and model carry just their own.
eng::RenderLayers preview_layers() {
  eng::RenderLayers all = eng::RenderLayers::none();
  for (unsigned i = 0; i < kPreviewSlots; ++i) all = all.with(kFirstPreviewLayer + i);
  return all;
}

// Must run once per world, which PreviewSlots::lights ensures; a second run would double the
// brightness of every preview.
void spawn_lights(eng::World& world) {
  for (const PreviewLight& l : kLights) {
    eng::DirectionalLight light;
    light.illuminance = l.lux;
    light.shadows_enabled = false;
    light.shadow_depth_bias = 0.02f;
    light.shadow_normal_bias = 1.8f;
    world.spawn(light, eng::Name{"gun preview light"}, preview_layers(),
                eng::Transform{}.looking_at(glm::normalize(l.direction)));
  }
}

// Slot 0 gets order -12, slot 1 gets -11 and so on. The clear colour has zero alpha, so the image
// stays transparent around the model.
eng::Camera slot_camera(eng::ImageId image, std::size_t index, bool active) {
  eng::Camera cam;
  cam.order = static_cast<int>(index) - 12;
  cam.is_active = active;
  cam.target = eng::RenderTarget::to_image(eng::ImageRef(image));
  cam.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 0});
  return cam;
}

// The index chooses the render layer and camera order, so it must be the position the slot will
// take in PreviewSlots. The camera starts inactive at a provisional distance of 2;
// weapon_preview_update moves it once a model is built and switches it on.
PreviewSlot make_slot(eng::World& world, std::int32_t id, std::size_t index, PreviewImageSize size) {
  PreviewSlot slot;
  slot.id = id;
  slot.size = size;
  slot.image = world.resource_mut<eng::RenderAssets>().add_render_target({size.width, size.height});
  const eng::RenderLayers layer = eng::RenderLayers::layer(kFirstPreviewLayer + static_cast<unsigned>(index));
  eng::PerspectiveProjection projection;
  projection.fov_y = kFov;
  projection.near = 0.01f;
  projection.far = 50.0f;
  slot.camera = world.spawn(slot_camera(slot.image, index, false), projection, eng::AmbientLight{{1, 1, 1}, 250.0f},
                            layer, eng::Name{fmt::format("gun preview {}", id)},
                            eng::Transform::from_xyz(0, 0, 2).looking_at({0, 0, 0}));
  slot.pivot = world.spawn(eng::Transform{}, eng::Visibility{}, layer, eng::Name{"gun preview pivot"});
  return slot;
}

// Finds the record of an id or appends one turned 0.35 and tilted 0.2 radians. Records outlast the
// request that made them, so a preview shown again keeps its last angles.
PreviewRecord& record_for(WeaponPreviews& previews, std::int32_t id) {
  for (PreviewRecord& r : previews.records)
    if (r.id == id) return r;
  PreviewRecord r;
  r.id = id;
  r.yaw = 0.35f;
  r.pitch = 0.2f;
  previews.records.push_back(std::move(r));
  return previews.records.back();
}

// Builds the gun of `spec` under a new root hung from the slot's pivot; the
// camera distance that frames it.
std::optional<float> build_gun(eng::World& world, content::Content& content, const PreviewSlot& slot, std::size_t index,
                               const PreviewRequest& request, eng::Entity& root) {
  auto* caches = world.try_resource_mut<gunmodel::GunContentCaches>();
  if (!caches) caches = &world.insert_resource(gunmodel::GunContentCaches{});
  auto& meshes = world.resource_mut<eng::Assets<eng::Mesh>>();
  auto& materials = world.resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto& images = world.resource_mut<eng::Assets<eng::Image>>();
  auto& bindposes = world.resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  auto& camos = world.resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
  const eng::RenderLayers layer = eng::RenderLayers::layer(kFirstPreviewLayer + static_cast<unsigned>(index));
  // The root is handed out before the build can fail, so that the caller can despawn it when no
  // distance comes back.
  root = world.spawn(eng::Transform{}, eng::Visibility{}, layer, eng::ChildOf{slot.pivot});
  models::Skeleton skeleton;
  auto cmds = world.commands();
  auto gun = gunmodel::build_gun_model(
      cmds, content, *caches,
      {meshes, materials, images, bindposes, camos, gunmodel::custom_camos_of(world), models::asset_records_of(world)},
      gunmodel::GunAttach{layer, root, std::nullopt}, skeleton, request.spec,
      gunmodel::GunCamo{static_cast<std::uint32_t>(request.camo)}, "gunXModel", gunmodel::installed_catalogs());
  // The builder only queues its entities; they are applied before the failure check, so the queue
  // is emptied on both paths.
  world.apply_commands();
  if (!gun || gun->parts.empty()) return std::nullopt;
  world.insert(root, std::move(skeleton));
  // Half a turn about the vertical, the box's centre on the pivot.
  const glm::vec3 centre = 0.5f * (gun->bounds_min + gun->bounds_max);
  // A half turn about the vertical leaves the box's extents as they are, so these can be measured
  // before the rotation.
  const glm::vec3 half = 0.5f * (gun->bounds_max - gun->bounds_min);
  eng::Transform at;
  at.rotation = glm::angleAxis(std::numbers::pi_v<float>, glm::vec3(0, 1, 0));
  // The rotation acts before the translation, so the centre to cancel is the rotated one: a centre
  // of (1, 0.5, 0) turns to (-1, 0.5, 0), and the translation becomes (1, -0.5, 0).
  at.translation = -(at.rotation * centre);
  *world.get_mut<eng::Transform>(root) = at;
  return preview_camera_distance(half);
}

// Poses the figure of a "char:" spec under a new root hung from the slot's
// pivot; the camera distance that frames it.
std::optional<float> pose_figure(eng::World& world, content::Content& base, const PreviewSlot& slot, std::size_t index,
                                 const PreviewRequest& request, eng::Entity& root) {
  auto* caches = world.try_resource_mut<gunmodel::GunContentCaches>();
  if (!caches) caches = &world.insert_resource(gunmodel::GunContentCaches{});
  const auto fields = figure_spec_parse(request.spec);
  const std::string gun = fields ? std::string(gunmodel::split_weapon_spec(fields->gun).weapon) : std::string();
  // The figure's body comes from the base content and its gun from this one, which may be null; an
  // unparsable spec asks with an empty name.
  content::Content* gun_content = gunmodel::gun_content_for(world, gun, &base);
  FigureStores stores{world.resource_mut<eng::Assets<eng::Mesh>>(),
                      world.resource_mut<eng::Assets<eng::StandardMaterial>>(),
                      world.resource_mut<eng::Assets<eng::Image>>(),
                      world.resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>(),
                      world.resource_mut<eng::Assets<gunmodel::CamoMaterial>>(),
                      gunmodel::custom_camos_of(world),
                      models::asset_records_of(world)};
  const eng::RenderLayers layer = eng::RenderLayers::layer(kFirstPreviewLayer + static_cast<unsigned>(index));
  auto cmds = world.commands();
  const PosedFigure posed =
      figure_pose(cmds, world.resource_mut<PreviewFigureLoads>().loads, base, gun_content, *caches, stores, request.spec,
                  layer, static_cast<std::uint64_t>(request.id), kFov, slot.pivot);
  world.apply_commands();
  // Without a figure the caller's root stays untouched, which is why the caller checks that it is
  // alive before despawning it.
  if (!posed.root) return std::nullopt;
  root = *posed.root;
  return posed.distance;
}

}  // namespace

// Sizes the image at 1.5 times the rectangle's height, rounded up to a multiple of 64 and held to
// 512..2048. A 1200 by 600 rectangle gives 900, so 15 steps and 960, and with aspect 2 a width of
// 1920. Width is capped at 4096, and a height that is not finite falls back to 512.
PreviewImageSize preview_image_size(float w, float h) {
  const float aspect = std::clamp(w / std::max(h, 1.0f), 0.5f, 4.0f);
  const float steps = std::ceil(1.5f * h / 64.0f);
  const float height = std::clamp(64.0f * (std::isfinite(steps) ? steps : 0.0f), 512.0f, 2048.0f);
  const float width = std::min(std::round(height * aspect), 4096.0f);
  return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// Half extents of (0.5, 0.1, 0.05) need 1.414 for the width, counted against a frame twice as wide
// as high, and 0.566 for the height. The larger, divided by 0.85 for a margin, is 1.663; adding
// half the depth measures it from the box's near face, giving 1.713.
float preview_camera_distance(glm::vec3 half) {
  return std::max(half.x / (2.0f * kTanHalfFov), half.y / kTanHalfFov) / 0.85f + half.z;
}

// Turns "gun:a:1|b" into "a" and "b", in order and with duplicates kept. The names are views into
// spec and must not outlive it.
std::vector<std::string_view> preview_spec_weapon_names(std::string_view spec) {
  std::vector<std::string_view> names;
  for (std::string_view item : base::split(spec, '|')) {
    while (item.starts_with("gun:")) item.remove_prefix(4);
    names.push_back(item.substr(0, item.find(':')));
  }
  return names;
}

bool preview_spec_any_gun(std::string_view spec, const std::function<bool(std::string_view)>& test) {
  for (std::string_view name : preview_spec_weapon_names(spec))
    if (test(name)) return true;
  return false;
}

// Starts the load on the first call and polls it on later ones, returning null until it is ready.
// A failed load is not started again, as only NotStarted leads to a start. The slot owns the
// returned content.
content::Content* weapon_preview_content(WeaponPreviewContent& slot, const content::GunContentLoader& loader) {
  if (slot.state == WeaponPreviewContent::State::NotStarted)
    slot.start(loader ? loader : content::GunContentLoader(load_weapon_preview_content), "ui");
  slot.poll({kLog, "ui: weapon preview loading panicked", "ui: weapon previews unavailable: "});
  return slot.state == WeaponPreviewContent::State::Ready ? slot.content.get() : nullptr;
}

// Takes no world, and reports each failing step as an error text instead of a partial result.
base::Result<content::Content> load_weapon_preview_content() {
  auto install = drelk::drelk_install_dir();
  if (!install) return base::fail(install.error().to_string());
  auto archives = drelk::drelk_list_main_archives(*install);
  if (!archives) return base::fail("listing qzds: " + archives.error().to_string());
  auto mounted = drelk::qzd_mount_archives(*archives);
  if (!mounted) return base::fail("mounting qzds: " + mounted.error().to_string());
  auto zone = common_zone::read_common_mp_zone();
  if (!zone) return base::fail(zone.error().to_string());
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  zones->push_back(std::move(*zone));
  return content::new_model_spawn_ctx(zones, *mounted);
}

namespace {
// Whether two custom camo records paint a gun alike (the name is not painted).
bool same_look(const std::shared_ptr<const gunmodel::CustomCamo>& a, const std::shared_ptr<const gunmodel::CustomCamo>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  // Comparing a copy that has taken the other's name leaves the name out while every other field
  // the equality covers still counts.
  gunmodel::CustomCamo named = *b;
  named.name = a->name;
  return *a == named;
}
}  // namespace

void weapon_preview_update(eng::World& world) {
  auto* previews = world.try_resource_mut<WeaponPreviews>();
  if (!previews) return;
  // Requests last for one call: a preview that is not asked for again is hidden and its camera
  // switched off below.
  std::vector<PreviewRequest> requests = std::move(previews->pending);
  previews->pending.clear();
  // Created up front because the code below fetches these resources without checking for them.
  if (!world.try_resource<PreviewSlots>()) world.insert_resource(PreviewSlots{});
  if (!world.try_resource<WeaponPreviewContent>()) world.insert_resource(WeaponPreviewContent{});
  if (!world.try_resource<PreviewFigureLoads>()) world.insert_resource(PreviewFigureLoads{});
  {
    auto& slots = world.resource_mut<PreviewSlots>();
    slots.any_request = !requests.empty();
    slots.waiting = false;
    if (!requests.empty()) slots.last_id = requests.back().id;
    for (PreviewSlot& s : slots.slots) s.active = false;
  }
  for (PreviewRecord& r : world.resource_mut<WeaponPreviews>().records) r.visible = false;
  // The gun data is loaded once the first preview is asked for.
  if (requests.empty() && world.resource<WeaponPreviewContent>().state == WeaponPreviewContent::State::NotStarted) return;
  // Once a load has started this is reached even without requests, so the load goes on being
  // polled.
  content::Content* base = weapon_preview_content(world.resource_mut<WeaponPreviewContent>());
  if (!base) {
    // A failed load will never deliver, so it does not count as waiting.
    world.resource_mut<PreviewSlots>().waiting =
        !requests.empty() && world.resource<WeaponPreviewContent>().state != WeaponPreviewContent::State::Failed;
    return;
  }
  // A run without a renderer (headless) has no image to render a preview into.
  if (!world.try_resource<eng::RenderAssets>()) return;

  for (const PreviewRequest& request : requests) {
    const PreviewImageSize size = preview_image_size(static_cast<float>(request.rect[2]), static_cast<float>(request.rect[3]));
    auto& slots = world.resource_mut<PreviewSlots>().slots;
    auto it = std::find_if(slots.begin(), slots.end(), [&](const PreviewSlot& s) { return s.id == request.id; });
    if (it == slots.end()) {
      // Each slot needs a layer of its own, so a new id beyond kPreviewSlots is skipped and its
      // record stays hidden.
      if (slots.size() >= kPreviewSlots) continue;
      auto& state = world.resource_mut<PreviewSlots>();
      if (!state.lights) {
        spawn_lights(world);
        state.lights = true;
      }
      PreviewSlot made = make_slot(world, request.id, slots.size(), size);
      world.resource_mut<PreviewSlots>().slots.push_back(std::move(made));
      // The push may have moved the slots, so the iterator is taken afresh.
      it = std::prev(world.resource_mut<PreviewSlots>().slots.end());
    }
    const std::size_t index = static_cast<std::size_t>(it - world.resource_mut<PreviewSlots>().slots.begin());
    PreviewSlot* slot = &world.resource_mut<PreviewSlots>().slots[index];
    // Only the image is replaced; the model stays, but the camera has to be pointed at the new
    // target.
    if (slot->size != size) {
      auto& assets = world.resource_mut<eng::RenderAssets>();
      assets.remove_image(slot->image);
      slot->image = assets.add_render_target({size.width, size.height});
      slot->size = size;
      if (auto* cam = world.get_mut<eng::Camera>(slot->camera)) cam->target = eng::RenderTarget::to_image(eng::ImageRef(slot->image));
    }
    // Marks the slot and its record as in use for this call. With shown false the record keeps its
    // earlier spec and picture, so the UI can tell what the image still holds.
    auto settle = [&](bool shown) {
      slot = &world.resource_mut<PreviewSlots>().slots[index];
      slot->active = true;
      PreviewRecord& record = record_for(world.resource_mut<WeaponPreviews>(), request.id);
      record.x = static_cast<float>(request.rect[0]);
      record.y = static_cast<float>(request.rect[1]);
      record.w = static_cast<float>(request.rect[2]);
      record.h = static_cast<float>(request.rect[3]);
      record.visible = true;
      if (shown) {
        record.spec = request.spec;
        // A build that made nothing leaves no model, and so no picture.
        record.picture = slot->model ? std::optional<eng::ImageId>(slot->image) : std::nullopt;
      }
      slot->yaw = record.yaw;
      slot->pitch = record.pitch;
    };
    const auto worn = gunmodel::custom_camo_at(gunmodel::custom_camos_of(world), static_cast<std::int64_t>(request.camo));
    // The look is compared as well as the camo number, since a custom camo can be repainted under
    // the same number.
    if (slot->spec == request.spec && slot->revision == request.camo && same_look(slot->worn, worn)) {
      settle(true);
      continue;
    }
    // Waits for what it needs: a figure's character content and the
    // optional games' gun content its guns come from.
    const bool figure = request.spec.starts_with("char:");
    const bool ready = (!figure || figure_pose_thread(world.resource_mut<PreviewFigureLoads>().loads, request.spec,
                                                       world.resource<PreviewFigureLoads>().start)) &&
                       !preview_spec_any_gun(request.spec, [&](std::string_view name) {
                         return gunmodel::weapon_source(name) != gunmodel::WeaponSource::Harnak &&
                                !gunmodel::gun_content_for(world, name, base);
                       });
    if (!ready) {
      world.resource_mut<PreviewSlots>().waiting = true;
      // The slot's spec is left as it was, so the next request for this id tries again.
      settle(false);
      continue;
    }
    // The old model goes only when the new one can be built, so it stays in view during the wait.
    if (slot->model) world.despawn(*slot->model);
    slot->model.reset();
    // The builders change the world that holds the slots, so they read a copy, and the pointer is
    // fetched again afterwards.
    const PreviewSlot copy = *slot;
    eng::Entity root;
    std::optional<float> distance;
    if (figure) {
      distance = pose_figure(world, *base, copy, index, request, root);
    } else if (content::Content* content =
                   gunmodel::gun_content_for(world, preview_spec_weapon_names(request.spec).front(), base)) {
      distance = build_gun(world, *content, copy, index, request, root);
    }
    slot = &world.resource_mut<PreviewSlots>().slots[index];
    if (distance) {
      slot->model = root;
      if (auto* tf = world.get_mut<eng::Transform>(slot->camera)) *tf = eng::Transform::from_xyz(0, 0, *distance).looking_at({0, 0, 0});
    } else {
      if (world.is_alive(root)) world.despawn(root);
      eng::log::warn_to(kLog, "ui: preview of {} made nothing", request.spec);
    }
    // Stored after a failure too, so a spec that makes nothing is not rebuilt and logged on every
    // call.
    slot->spec = request.spec;
    slot->revision = request.camo;
    slot->worn = worn;
    settle(true);
  }

  // Covers every slot, not just the requested ones, so that cameras of previews no longer asked
  // for stop drawing.
  for (PreviewSlot& slot : world.resource_mut<PreviewSlots>().slots) {
    if (slot.camera_active != slot.active) {
      slot.camera_active = slot.active;
      if (auto* cam = world.get_mut<eng::Camera>(slot.camera)) cam->is_active = slot.active;
    }
    if (auto* tf = world.get_mut<eng::Transform>(slot.pivot)) {
      // The right-hand factor acts first: the model spins about its own vertical and is then
      // tilted, so pitch always tips it about the screen's horizontal axis.
      const glm::quat turn = glm::angleAxis(slot.pitch, glm::vec3(1, 0, 0)) * glm::angleAxis(slot.yaw, glm::vec3(0, 1, 0));
      if (tf->rotation != turn) tf->rotation = turn;
    }
  }
}

}  // namespace ui
