/*
 * Holds the scripts' latest vision request as a single record that a new request overwrites.
 */
#include "game/vision/script_vision.hpp"

#include "engine/core/world.hpp"

namespace vision {

std::optional<ScriptVision> script_vision(const eng::World& world) {
  const auto* r = world.try_resource<ScriptVisionRequest>();
  return r ? r->request : std::nullopt;
}

void script_vision_request(eng::World& world, std::string name, float time) {
  world.init_resource<ScriptVisionRequest>();
  auto& current = world.resource_mut<ScriptVisionRequest>().request;
  // The serial tells apart two requests for the same file: they get 1 and 2, and the first after a
  // clear gets 1 again.
  const std::uint32_t serial = current ? current->serial + 1 : 1;
  current = ScriptVision{std::move(name), serial, time};
}

void script_vision_clear(eng::World& world) {
  if (const auto* r = world.try_resource<ScriptVisionRequest>(); r && r->request)
    world.resource_mut<ScriptVisionRequest>().request.reset();
}

}  // namespace vision
