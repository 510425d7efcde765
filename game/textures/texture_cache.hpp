#pragma once
// The cached texture loaders: a cache of image handles by name and the
// loaders that read what it misses (textures.hpp) and hand each image to the
// caller's `add`, which takes it into the engine's image assets.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/textures/textures.hpp"

namespace textures {

// Image handles (or remembered failures) by (trimmed name, colour-space
// flag), and the texture filter the textures it loads get: the settings
// record's r_texfilter, put on the cache by the system that makes it or asks
// for its loads (16 until then). A texture keeps the filter it was loaded
// with; a changed filter applies to the textures loaded after it.
template <class Handle>
class TextureCache {
 public:
  std::uint16_t filter() const { return filter_; }
  void set_filter(std::uint16_t filter) { filter_ = filter; }
  const std::optional<Handle>* find(const std::string& name, bool srgb) const {
    auto it = entries_.find({name, srgb});
    return it == entries_.end() ? nullptr : &it->second;
  }
  void store(std::string name, bool srgb, std::optional<Handle> h) { entries_[{std::move(name), srgb}] = std::move(h); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::pair<std::string, bool>, std::optional<Handle>> entries_;
  std::uint16_t filter_ = 16;
};

// The cached loader. `add` takes a CpuImage into the engine's image assets
// and returns its handle.
template <class Handle, class Add>
std::optional<Handle> load_game_texture(TextureCache<Handle>& cache, std::string_view name, bool srgb,
                                        const drelk::QzdArchiveSet* archives, Add&& add,
                                        const UpscaleSource& upscale) {
  const std::string trimmed(trim_leading_commas(name));
  if (const auto* hit = cache.find(trimmed, srgb)) return *hit;
  std::optional<CpuImage> image = read_game_texture(trimmed, srgb, archives, upscale, cache.filter());
  if (!image) {
    log_texture_not_found(trimmed);
    cache.store(trimmed, srgb, std::nullopt);
    return std::nullopt;
  }
  std::optional<Handle> h = add(std::move(*image));
  cache.store(trimmed, srgb, h);
  return h;
}

template <class Handle, class Add>
std::optional<Handle> load_game_texture(TextureCache<Handle>& cache, std::string_view name, bool srgb,
                                        const drelk::QzdArchiveSet* archives, Add&& add) {
  return load_game_texture(cache, name, srgb, archives, std::forward<Add>(add), default_upscale_source());
}

// The cached loader for many names: the names not yet cached are read and
// decoded in parallel, then added in the order given on this thread, so the
// cache, the handles and the order of `add` calls are those of loading the
// names one by one.
template <class Handle, class Add>
std::vector<std::optional<Handle>> load_game_textures(TextureCache<Handle>& cache, std::span<const std::string> names,
                                                      bool srgb, const drelk::QzdArchiveSet* archives, Add&& add,
                                                      const UpscaleSource& upscale) {
  std::vector<std::string> trimmed;
  trimmed.reserve(names.size());
  for (const std::string& n : names) trimmed.emplace_back(trim_leading_commas(n));
  std::vector<std::string> missing;
  for (const std::string& t : trimmed) {
    if (cache.find(t, srgb) != nullptr) continue;
    if (std::find(missing.begin(), missing.end(), t) == missing.end()) missing.push_back(t);
  }
  std::vector<std::optional<CpuImage>> images = read_game_textures(missing, srgb, archives, upscale, cache.filter());
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (!images[i]) {
      log_texture_not_found(missing[i]);
      cache.store(missing[i], srgb, std::nullopt);
      continue;
    }
    std::optional<Handle> h = add(std::move(*images[i]));
    cache.store(missing[i], srgb, h);
  }
  std::vector<std::optional<Handle>> out;
  out.reserve(trimmed.size());
  for (const std::string& t : trimmed) out.push_back(*cache.find(t, srgb));
  return out;
}

template <class Handle, class Add>
std::optional<Handle> load_cube_texture(std::string_view name, bool sorrel, const drelk::QzdArchiveSet* archives,
                                        Add&& add) {
  auto image = read_cube_texture(name, sorrel, archives);
  if (!image) return std::nullopt;
  return add(std::move(*image));
}

}  // namespace textures
