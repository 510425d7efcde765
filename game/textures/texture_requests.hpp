#pragma once
// Many textures at once, each in its own colour space: read and decoded in
// parallel on the task pool, then cached and added in the order asked, as
// loading them one by one would.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/textures/engine_image.hpp"
#include "game/textures/texture_cache.hpp"

namespace textures {

// A texture wanted: its name and colour space.
struct TextureRequest {
  std::string name;
  bool srgb = false;
  friend bool operator==(const TextureRequest&, const TextureRequest&) = default;
};

// read_game_texture for many requests of trimmed names at once, on the task
// pool. The result for request i is what read_game_texture gives for it.
std::vector<std::optional<CpuImage>> read_game_textures(std::span<const TextureRequest> trimmed,
                                                        const drelk::QzdArchiveSet* archives,
                                                        const UpscaleSource& upscale, std::uint16_t filter);

// The cached loader for many requests: the ones not yet cached are read and
// decoded in parallel, then added in the order given on this thread, so the
// cache, the handles, the order of `add` calls and the failures remembered
// are those of loading the requests one by one.
template <class Handle, class Add>
std::vector<std::optional<Handle>> load_game_textures(TextureCache<Handle>& cache,
                                                      std::span<const TextureRequest> requests,
                                                      const drelk::QzdArchiveSet* archives, Add&& add,
                                                      const UpscaleSource& upscale) {
  std::vector<TextureRequest> trimmed;
  trimmed.reserve(requests.size());
  for (const TextureRequest& r : requests) trimmed.push_back({std::string(trim_leading_commas(r.name)), r.srgb});
  std::vector<TextureRequest> missing;
  for (const TextureRequest& t : trimmed) {
    if (cache.find(t.name, t.srgb) != nullptr) continue;
    if (std::find(missing.begin(), missing.end(), t) == missing.end()) missing.push_back(t);
  }
  std::vector<std::optional<CpuImage>> images = read_game_textures(missing, archives, upscale, cache.filter());
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (!images[i]) {
      log_texture_not_found(missing[i].name);
      cache.store(missing[i].name, missing[i].srgb, std::nullopt);
      continue;
    }
    std::optional<Handle> h = add(std::move(*images[i]));
    cache.store(missing[i].name, missing[i].srgb, h);
  }
  std::vector<std::optional<Handle>> out;
  out.reserve(trimmed.size());
  for (const TextureRequest& t : trimmed) out.push_back(*cache.find(t.name, t.srgb));
  return out;
}

// The same over the engine's image assets, with the process's upscaled source.
inline std::vector<std::optional<ImageHandle>> load_game_textures(GameTextureCache& cache,
                                                                  std::span<const TextureRequest> requests,
                                                                  const drelk::QzdArchiveSet* archives,
                                                                  eng::Assets<eng::Image>& images) {
  return load_game_textures(
      cache, requests, archives,
      [&](CpuImage img) -> std::optional<ImageHandle> { return images.add(to_engine_image(img)); },
      default_upscale_source());
}

}  // namespace textures
