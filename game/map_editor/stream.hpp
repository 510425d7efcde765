#pragma once
// Models of other levels: the built-in model catalogue (which zones hold a
// model, its box and bone count, each zone's size), the streamer that loads
// one such zone at a time on a worker thread, and the decisions around it.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/world.hpp"
#include "game/content/zone_loaders.hpp"

namespace content {
struct Content;
}

namespace map_editor {

struct CatalogueZone {
  std::string name;
  std::uint64_t size = 0;  // bytes
};
struct CatalogueModel {
  std::vector<std::uint16_t> zones;
  glm::vec3 min{0}, max{0};  // metres, engine axes
  std::uint16_t bones = 0;
};
struct ModelCatalogue {
  std::vector<CatalogueZone> zones;
  std::unordered_map<std::string, CatalogueModel> models;  // lower-case names
};

// Zone lines "z <name> <bytes>", model lines "<name> <i,j,..> x1 y1 z1 x2 y2
// z2 <bones>" (inches, outside-game axes); every other line is ignored.
ModelCatalogue model_catalogue_parse(std::string_view text);
// The catalogue of the install present: empty until its walk, which the
// first call starts on a thread of its own, has finished (at once without
// an install); after that the same catalogue for the program's life.
const ModelCatalogue& model_catalogue();
// Whether the catalogue's walk has finished.
bool model_catalogue_ready();

bool catalogue_model_in_zone(const ModelCatalogue& c, std::string_view zone, std::string_view model);
// The zone with the fewest bytes among the model's zones (the first of equals).
std::optional<std::string> catalogue_smallest_zone(const ModelCatalogue& c, std::string_view model);
std::optional<std::string> model_catalogue_zone_of(const ModelCatalogue& c, std::string_view model);

namespace stream {

struct LoadJob {
  std::string zone;
  float started = 0;
  content::ZoneLoader<drelk::Zone> loader;
};
struct LoadedZone {
  std::string name;
  std::shared_ptr<content::Content> content;  // a model-spawn context over the zone
  float last_use = 0;
};

struct Streamer {
  std::deque<std::string> queue;
  std::unique_ptr<LoadJob> loading;
  std::optional<LoadedZone> loaded;
  std::unordered_set<std::string> failed;
  std::uint32_t borrowed = 0;     // models built from other levels
  std::uint32_t generation = 0;   // zone reads ended so far (loaded or failed)
  bool low_memory_warned = false;
};

// Queues a zone unless it is loaded, loading, failed or queued already.
void streamer_request_zone(Streamer& s, std::string_view zone);
// The loaded zone's context when it holds the model (its use time becomes now).
content::Content* streamer_zone_for_model(Streamer& s, const ModelCatalogue& c, std::string_view model, float now);
// The loaded, the loading, the first queued zone that holds the model, else
// the smallest catalogue zone.
std::optional<std::string> streamer_pick_zone(const Streamer& s, const ModelCatalogue& c, std::string_view model);
// Whether a loaded zone unused for `idle` seconds goes.
bool stream_zone_idle(float idle, bool editor_open, bool queue_waiting);
// Drops the job (its result is no longer received), the loaded zone, the
// queue, the failed set and the counts.
void streamer_reset(Streamer& s);

}  // namespace stream

// The per-frame streaming step: finishes a load, drops an idle zone, starts the next.
void map_editor_stream(eng::World& world);

}  // namespace map_editor
