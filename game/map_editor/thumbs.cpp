/*
 * Turns requested model names into small pictures, two at a time. A name goes from the queue to a
 * free slot in thumbs_schedule, and the caller then passes that slot and name to
 * map_editor_thumbnails, which stages the model and stores the image id. Later schedule calls
 * count the slot's frames and clear the stage. The queue and the pending set hold the same names
 * and must change together.
 */
#include "game/map_editor/thumbs.hpp"

#include <cmath>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/draw.hpp"
#include "game/world/world.hpp"

namespace map_editor::thumbs {

// Separate layers and origins 200 units apart keep one stage out of the other's picture. Every
// slot but 0 gets the second place, so a third slot would need its own.
SlotPlace slot_place(std::size_t slot) {
  if (slot == 0) return {44, {0.0f, -3000.0f, 0.0f}, -40};
  return {45, {200.0f, -3000.0f, 0.0f}, -41};
}

void thumbs_cancel_pending(Thumbs& t) {
  while (!t.queue.empty()) {
    t.pending.erase(t.queue.front());
    t.queue.pop_front();
  }
}

void thumbs_request(Thumbs& t, std::string_view name) {
  std::string key(name);
  if (t.images.contains(key)) return;
  // The set's insert reports whether the name is new, which keeps duplicates out of the queue. It
  // copies the key, so moving it afterwards is fine.
  if (t.pending.insert(key).second) t.queue.push_back(std::move(key));
}

// Unlike thumbs_request this ignores a stored image, so a name that already has a picture can be
// queued again.
void thumbs_requeue(Thumbs& t, std::string name) {
  if (!t.pending.insert(name).second) return;
  t.queue.push_back(std::move(name));
}

std::vector<std::pair<std::size_t, std::string>> thumbs_schedule(eng::Commands& cmds, Thumbs& t) {
  std::vector<std::pair<std::size_t, std::string>> out;
  for (std::size_t s = 0; s < t.slots.size(); ++s) {
    auto& slot = t.slots[s];
    if (!slot) {
      if (t.queue.empty()) continue;
      std::string name = std::move(t.queue.front());
      t.queue.pop_front();
      t.pending.erase(name);
      out.emplace_back(s, std::move(name));
      continue;
    }
    // The twelfth call after staging clears the slot. It is not refilled in that call, so the next
    // name starts on the thirteenth.
    if (++slot->frames > kSlotFrames - 1) {
      for (eng::Entity e : slot->entities) cmds.despawn(e);
      slot.reset();
    }
  }
  return out;
}

std::pair<glm::vec3, glm::quat> thumb_aim(glm::vec3 min, glm::vec3 max, glm::vec3 origin) {
  const glm::vec3 c = (min + max) * 0.5f + origin;
  // The radius is half the box's diagonal, at least 0.05 so that a box without size still leaves
  // the eye apart from its centre. At 2.7 radii the whole bounding sphere fits the 45 degree view,
  // which needs about 2.61.
  const float r = std::max(glm::length(max - min) * 0.5f, 0.05f);
  const glm::vec3 eye = c + 2.7f * r * glm::vec3(0.59105414f, 0.38418517f, 0.709265f);
  return {eye, ::world::look_to_rotation(c - eye, glm::vec3(0, 1, 0))};
}

void map_editor_thumbnails(eng::Commands& cmds, Thumbs& t, eng::RenderAssets* assets, std::size_t slot,
                           const std::string& name, const std::optional<content::EditorModel>& model) {
  if (!model || !assets || slot >= t.slots.size()) {
    t.images[name] = eng::render::ImageId{};  // the default picture: the panel stops asking
    return;
  }
  const SlotPlace place = slot_place(slot);
  const eng::render::ImageId image = assets->add_render_target({kThumbSize, kThumbSize});
  const eng::Entity root = cmds.spawn(eng::Name{"thumbnail " + name}, eng::Transform::from_translation(place.origin),
                                      eng::Visibility::Inherited)
                               .id();
  for (const models::ModelPart& part : model->parts)
    cmds.spawn(eng::Mesh3d{part.mesh}, eng::MeshMaterial3d{part.material}, eng::Transform{},
               eng::RenderLayers::layer(place.layer), eng::ChildOf{root});
  const auto [eye, rotation] = thumb_aim(model->bounds.first, model->bounds.second, place.origin);
  // The stage's own lights, on its layer only: a key from the camera's side
  // and a fill from above, so a picture does not depend on the map's light.
  for (auto [direction, illuminance] : {std::pair{rotation * glm::vec3(0, 0, -1), kThumbKeyLux},
                                        std::pair{glm::vec3(-0.3f, -1.0f, 0.2f), kThumbFillLux}}) {
    eng::DirectionalLight light;
    light.illuminance = illuminance;
    // Z serves as the up vector because the fill points almost straight down, nearly parallel to
    // Y.
    cmds.spawn(light, eng::Transform{glm::vec3(0), ::world::look_to_rotation(direction, glm::vec3(0, 0, 1)), glm::vec3(1)},
               eng::RenderLayers::layer(place.layer), eng::ChildOf{root});
  }
  eng::Camera cam;
  cam.order = place.order;
  cam.target = eng::RenderTarget::to_image(image);
  cam.clear_color = eng::ClearColorConfig::custom(eng::srgb_to_linear(glm::vec4(0.1f, 0.11f, 0.12f, 1.0f)));
  eng::Transform at;
  at.translation = eye;
  at.rotation = rotation;
  // The camera is not a child of the root, since its eye position already includes the stage
  // origin. It therefore has to be listed in the slot to be despawned.
  const eng::Entity camera =
      cmds.spawn(eng::Name{"map editor thumbnail camera"}, cam, at,
                 eng::PerspectiveProjection{0.7853982f, 0.01f, 1000.0f}, eng::Tonemapping::Reinhard,
                 eng::RenderLayers::layer(place.layer))
          .id();
  t.images[name] = image;
  t.slots[slot] = Slot{{root, camera}, 0};
}

void thumbs_reset(eng::Commands& cmds, Thumbs& t) {
  for (auto& slot : t.slots)
    if (slot)
      for (eng::Entity e : slot->entities) cmds.despawn(e);
  // This also drops the entity lists, so the despawns have to be issued first.
  t = Thumbs{};
}

}  // namespace map_editor::thumbs
