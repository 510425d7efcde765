#pragma once
// Time-of-day lighting of showcase maps: the light baker's seven keyframe
// bakes of a map, read at map load, and the two around the current hour
// blended into the lightmap pages and the light grid, re-blended on a
// background thread as the clock moves.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "game/layout/layout_text.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"
#include "game/light_bin/cache.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/world/lightmaps.hpp"


namespace tod_light {

// The keyframes' hours, as the light baker bakes them.
using KeyframeName = light_bin::TodKeyframe;
inline constexpr const std::array<KeyframeName, 7>& kKeyframes = light_bin::kTodKeyframes;

struct Page {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint16_t> halves;  // width * height * 8: layer 0, then layer 1
};
struct Keyframe {
  std::vector<std::optional<Page>> pages;
  std::vector<model_lighting::GridRecord> grid;
  float hour = 0;
};
using Keyframes = std::shared_ptr<const std::vector<Keyframe>>;

// The keyframe k and the blend factor t towards the next one for an hour.
struct Bracket {
  std::size_t k = 0;
  float t = 0;
  friend bool operator==(const Bracket&, const Bracket&) = default;
};
Bracket bracket_hour(std::span<const float> hours, float hour);
Bracket bracket_hour(float hour);

// Threads that read the keyframes at once: 1 with TARNWICK_SERIALTOD "1",
// else 1 below three hardware threads, else min(P - 2, 4).
std::size_t keyframe_threads(std::optional<std::string_view> serial, std::size_t parallelism);

struct Blend {
  std::vector<std::optional<Page>> pages;
  std::vector<model_lighting::GridRecord> grid;
  std::optional<std::vector<std::uint8_t>> volume;  // the grid texture's contents, when the map has a grid
  Bracket at;
};
// Keyframes k and k + 1 (wrapping) blended at t; the grid texture rebuilt
// when `volume` is given.
Blend blend_keyframes(const std::vector<Keyframe>& keys, Bracket at, const model_lighting::GridVolume* volume);

// The image of a blended page: width by twice the height, four half floats.
eng::Image page_image(const Page& page);

// Resource while a map has its keyframes.
struct TodLighting {
  Keyframes keys;
  std::vector<std::optional<eng::Handle<eng::Image>>> pages;
  std::vector<model_lighting::GridRecord> grid;
  Bracket at;
  bool job_running = false;
  struct Slot {
    std::mutex lock;
    std::optional<Blend> result;
  };
  std::shared_ptr<Slot> slot = std::make_shared<Slot>();
};

// The map's keyframes blended for `hour`, with one image per page; none (and
// a log line naming the first missing one) unless all seven are baked. The
// bakes' stamp takes the layout's lamps as the map is played: the host's
// layout on a guest that holds it in `synced`.
std::optional<TodLighting> read_showcase_keyframes(std::string_view map, const std::filesystem::path& source,
                                                   float hour, eng::Assets<eng::Image>& images,
                                                   const layout::SyncedLayout* synced = nullptr);

// The map lighting the world is built with: the blended pages (an empty page
// as a black one) and the blended grid by cell.
world::MapLighting tod_map_lighting(const TodLighting& state, eng::Assets<eng::Image>& images);

// Every frame: applies a finished re-blend, and starts one on its own thread
// when the hour has moved to another pair or by 1/32 of the gap.
void update_tod_lighting(eng::World& world);

struct TodLightPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace tod_light
