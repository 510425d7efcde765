#pragma once
// Fewer directional-light shadow cascades for the scope views: with
// TARNWICK_LENSCASCADES set to an unsigned number n, the cameras that render
// the world through the two- and three-dimensional scopes get at most n
// cascades of every directional light (0: none); the main view keeps all.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/app.hpp"

namespace scope_shadows {

// An unsigned decimal number (an optional leading "+", digits only, no
// overflow); anything else is no limit.
std::optional<std::uint32_t> parse_cascade_limit(std::optional<std::string_view> text);
// The switch, read when called.
std::optional<std::uint32_t> lens_cascade_limit();

// The switch's limit (none: the scope views keep every cascade), as the
// game was built.
struct LensCascadeLimit {
  std::optional<std::uint32_t> max;
};

void limit_scope_cascades(eng::World& world);

struct ScopeShadowsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace scope_shadows
