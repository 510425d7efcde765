#pragma once
// Shader sources registered under embedded:// paths, composed from modules
// with #include "embedded://..." lines, and compiled to SPIR-V with shaderc.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace eng::render {

enum class ShaderStage : std::uint8_t { Vertex, Fragment, Compute };

// A path naming a variant of a registered stage: "embedded://dir/name@A,B.frag"
// is the source of "embedded://dir/name.frag" with "#define A" and "#define B"
// after its #version line (a definition may carry a value after a space).
// Materials choose such a variant to have a stage compiled without the code
// they never take. Gives the base path and the definitions; none for a path
// without an '@' in its last part.
std::optional<std::pair<std::string, std::vector<std::string>>> split_variant_path(std::string_view path);

class ShaderRegistry {
 public:
  // Adds or replaces a source. Paths begin with "embedded://". A variant
  // path (split_variant_path) is found from its base's source.
  base::Result<void> add(std::string path, std::string source);
  // A registered source, else what the fallback gives (kept from then on).
  const std::string* find(std::string_view path) const;
  // Where sources not registered here are looked up (the engine's embedded files).
  void set_fallback(std::function<std::optional<std::string>(std::string_view)> fallback) {
    fallback_ = std::move(fallback);
  }
  std::vector<std::string> paths() const;
  // Counts the sources added or replaced: what was composed at one count is
  // what would be composed now while the count is the same.
  std::uint64_t generation() const { return generation_; }

  // The source of `path` with every #include line replaced by the named
  // module's composed text; each module is pasted at most once. The lines of
  // `defines` ("NAME" or "NAME VALUE") become #define lines right after the
  // #version line.
  base::Result<std::string> compose(std::string_view path, std::span<const std::string> defines = {}) const;

 private:
  base::Result<void> compose_into(std::string_view path, std::string& out, std::vector<std::string>& done,
                                  std::vector<std::string>& stack) const;
  mutable std::map<std::string, std::string, std::less<>> sources_;
  std::function<std::optional<std::string>(std::string_view)> fallback_;
  std::uint64_t generation_ = 0;
};

// Stage from the path's extension: ".vert", ".frag" or ".comp"; none for modules.
std::optional<ShaderStage> shader_stage_of(std::string_view path);

// Compiles composed GLSL 4.60 for Vulkan 1.3; the error carries the compiler's log.
base::Result<std::vector<std::uint32_t>> compile_glsl(std::string_view source, ShaderStage stage,
                                                      std::string_view name);

// The renderer's own shaders (mesh vertex stage, standard material, skybox, ...).
void register_builtin_shaders(ShaderRegistry& registry);
// The 2-D overlay pass's stages: overlay.vert, overlay.frag and the
// overlay_io.glsl module that custom overlay materials include.
void register_overlay_shaders(ShaderRegistry& registry);

}  // namespace eng::render
