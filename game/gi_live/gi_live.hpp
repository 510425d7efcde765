#pragma once
// Live lighting: on a map loaded with live lighting a worker thread traces
// the map once, then relights its lightmap pages and light-grid cubes for
// the sun the game shows now. The main thread sends a quantised request
// whenever it changes (at most four times a second) and installs the newest
// answer into the lightmap images and the light grid with its irradiance
// volume (at most twice a second); it never waits for the worker, and until
// an answer arrives the map keeps its baked light.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/channel.hpp"
#include "engine/render/image.hpp"
#include "game/bake/gi_solve.hpp"
#include "game/model_lighting/light_grid.hpp"

namespace eng {
class TaskPool;
}

namespace gi_live {

// What the main thread asks for (compared field by field, exactly).
struct GiRequest {
  bool sun_present = false;
  glm::vec3 to_sun{0.0f};  // map axes, multiples of 0.004
  float sky = 0.0f;
  float albedo = 0.0f;
  std::uint32_t bounces = 0;
  float sun_strength = 1.0f;
  glm::vec3 sun_colour{0.0f};  // largest channel 1, multiples of 0.02; zero: none
  float night = 0.0f;
  float grid_scale = 0.0f;
  float floor = 0.0f;
  float lamp_lumens = 0.0f;
  float lamp_range = 0.0f;  // inches
  friend bool operator==(const GiRequest&, const GiRequest&) = default;
};

// The sun as the main thread sees it this frame.
struct SunSample {
  bool sun_present = false;
  glm::vec3 to_sun{0.0f};
  bool colour_present = false;
  glm::vec3 colour{0.0f};
  float strength = 1.0f;
  float night = 0.0f;
};

// The light of one solve.
struct Light {
  glm::vec3 to_sun{0.0f};
  glm::vec3 sun{0.0f};
  float sky = 0.0f;
  glm::vec3 sky_tint{1.0f};
  glm::vec3 night_sky{0.0f};
  float albedo = 0.0f;
  std::uint32_t bounces = 0;
  float grid_scale = 0.0f;
  float floor = 0.0f;
  float lamp_lumens = 0.0f;
  float lamp_range = 0.0f;
};
// "Light { to_sun: [..], sun: [..], ... }"
std::string light_text(const Light& l);

// The answer: per lightmap page its half-float texels (or none), per grid
// point its ambient cube of six faces x RGB (or none).
struct GiResult {
  std::vector<std::optional<bake::HalfPage>> pages;
  std::vector<std::optional<std::array<float, 18>>> cubes;
};

// The quantised request of a sun sample, with the tunables read now.
GiRequest gi_settings(const SunSample& sample);

// An engine-world vector in map axes (z up, inches), normalised; zero when
// it cannot be normalised.
glm::vec3 to_map_axes(glm::vec3 engine_direction);

// The light of a request, with the scene's default sun direction and
// colour for what the request leaves open.
Light light_for(const GiRequest& r, glm::vec3 default_to_sun, glm::vec3 default_colour);

// One solve of a traced map for a light, on `pool` (the solution's light
// settings are set to the light's).
GiResult gi_relight(bake::GiLiveScene& live, const Light& light, eng::TaskPool& pool);

// Zeroes what is not finite in a result (pages fitted to `targets` first);
// returns how many values were zeroed.
std::size_t clean_result(GiResult& r, const std::vector<std::optional<std::pair<std::uint32_t, std::uint32_t>>>& targets);

// The light grid as a result's cubes relight it. `volume`: the volume's new
// texels (with a volume). `cell_colour`: per cell of the volume, the mean of
// the six faces of its point's new cube, zero where the cell holds no point
// or its point has no cube (with a volume and a grid whose cell array has
// as many entries). `point_cube`: the new cube of every point, zero where
// there is none (with a grid holding as many points as the result).
struct GridRelight {
  std::optional<std::vector<std::uint8_t>> volume;
  std::optional<std::vector<glm::vec3>> cell_colour;
  std::optional<std::vector<model_lighting::AmbientCube>> point_cube;
};
GridRelight relight_grid(std::span<const std::optional<std::array<float, 18>>> cubes,
                         const model_lighting::GridVolume* volume, const model_lighting::LightGrid* grid);

// Installs a result: with "gi.models" above 0.5 into the light grid and its
// volume image, then its pages into the page images. An image or array
// that would come out the same is left alone, so an answer that changes
// nothing is not uploaded again.
void install_gi_result(eng::World& world, std::span<const eng::Handle<eng::Image>> page_images, const GiResult& result);

// A blocking queue of requests that either side can close.
class RequestQueue {
 public:
  bool send(const GiRequest& r);
  std::optional<GiRequest> try_recv();
  // Waits for a request; none once the queue is closed and empty, or when
  // `stop` is asked for.
  std::optional<GiRequest> recv(std::stop_token stop);
  void close();

 private:
  std::mutex m_;
  std::condition_variable_any cv_;
  std::deque<GiRequest> queue_;
  bool closed_ = false;
};

// Both ends of the two channels; the main side's going closes them.
struct GiLink {
  std::shared_ptr<RequestQueue> requests = std::make_shared<RequestQueue>();
  eng::Channel<GiResult> results;
  ~GiLink();
};

// The main world's side of one map's live lighting.
struct GiLive {
  std::shared_ptr<GiLink> link;
  std::vector<eng::Handle<eng::Image>> page_images;
  std::optional<GiResult> pending;
  std::optional<float> reference_illuminance;
  std::optional<GiRequest> last_request;
  float last_install = 0.0f;
};

// Starts the worker for a map loaded with live lighting and inserts GiLive.
// `solve` traces the map (the real solve, with the campaign mission's layout
// when `campaign_running`, unless a test gives another).
using SolveFn = std::function<base::Result<bake::GiLiveScene>(std::string_view, eng::TaskPool&)>;
void start_gi_live(eng::World& world, std::string_view map, std::vector<eng::Handle<eng::Image>> page_images,
                   bool campaign_running, SolveFn solve = {});

// The worker's newest answer installed into the map's pages and light grid
// (at most every half second), then the frame's sun light asked for when it
// differs from the last asked for (at most every quarter second).
void apply_gi_results(eng::World& world);
void request_gi_relight(eng::World& world);

struct GiLivePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace gi_live
