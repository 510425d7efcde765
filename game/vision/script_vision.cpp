#include "game/vision/script_vision.hpp"

#include "base/guarded.hpp"

namespace vision {
namespace {

base::Guarded<std::optional<ScriptVision>> g_vision;

}  // namespace

std::optional<ScriptVision> script_vision() { return g_vision.get_or(std::nullopt); }
void script_vision_request(std::string name, float time) {
  if (g_vision.poisoned()) return;
  g_vision.with([&](std::optional<ScriptVision>& v) {
    const std::uint32_t serial = v ? v->serial + 1 : 1;
    v = ScriptVision{std::move(name), serial, time};
  });
}
void script_vision_clear() {
  g_vision.with([](std::optional<ScriptVision>& v) { v.reset(); });
}

}  // namespace vision
