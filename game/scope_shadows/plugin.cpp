/*
 * Caps the shadow cascades of the scope cameras from an environment switch. The plugin parses the
 * switch into a resource once, when it is built. On each PostUpdate run the system applies that
 * number to cameras carrying either scope marker, so a camera spawned later is picked up too.
 */
#include "game/scope_shadows/scope_shadows.hpp"

#include <limits>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/scope3d/scope_camera.hpp"
#include "game/state/phase.hpp"
#include "game/ui/scope/scope_camera.hpp"

namespace scope_shadows {

std::optional<std::uint32_t> parse_cascade_limit(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  // Drops one sign only: "++2" then fails the digit check and a lone "+" the empty check.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v stays below 2^32 before the next multiplication and the
    // 64-bit sum cannot wrap, however long the text.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> lens_cascade_limit() {
  const auto text = base::env_text("TARNWICK_LENSCASCADES");
  return parse_cascade_limit(text ? std::optional<std::string_view>(*text) : std::nullopt);
}

void limit_scope_cascades(eng::World& world) {
  const std::optional<std::uint32_t> limit = world.resource<LensCascadeLimit>().max;
  // Tests presence, not value: a limit of 0 is still applied.
  if (!limit) return;
  // Gathered first, because the inserts below add a component to the entities being queried.
  std::vector<eng::Entity> cameras;
  for (auto [e, cam, scope, scope3d] :
       world.query<eng::Camera, const ui::scope::ScopeCamera*, const scope3d::ScopeCamera3d*>())
    if (scope || scope3d) cameras.push_back(e);
  for (eng::Entity e : cameras) {
    const auto* have = world.get<eng::ShadowCascadeLimit>(e);
    if (!have || have->max != *limit) world.insert(e, eng::ShadowCascadeLimit{*limit});
  }
}

void ScopeShadowsPlugin::build(eng::App& app) {
  // The switch is read as each game is built, so a later game in the same
  // process sees its own.
  app.insert_resource(LensCascadeLimit{lens_cascade_limit()});
  app.add_systems(eng::PostUpdate, limit_scope_cascades)
      .in_set(state::Step::Poses)
      .reads<LensCascadeLimit, eng::Camera, ui::scope::ScopeCamera, scope3d::ScopeCamera3d>()
      .writes<eng::ShadowCascadeLimit>();
}

}  // namespace scope_shadows
