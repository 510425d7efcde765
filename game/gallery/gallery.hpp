#pragma once
// The character gallery: an application of its own in the same program. It
// visits a fixed list of zones of one installed game, stands the characters
// they hold in pages of twelve before an orthographic camera, photographs
// each page and writes an index of every character shown. It reads no input.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/content/content.hpp"
#include "game/gallery/loader.hpp"

namespace eng {
class World;
}

namespace gallery {

// Marker on the gallery's camera.
struct GalleryCamera {};

// A loader thread's hand-back: set once, then `finished` goes true.
struct LoaderSlot {
  std::atomic<bool> finished{false};
  // Empty when the thread ended by an exception instead of returning.
  std::optional<base::Result<ZoneOutcome>> result;
};

struct Loader {
  std::size_t zone_index = 0;
  std::thread thread;
  std::shared_ptr<LoaderSlot> slot;
};

struct Gallery {
  std::filesystem::path output;
  std::vector<Character> common_characters;
  std::deque<Character> pending;
  std::vector<eng::Entity> page_entities;
  std::string index_text;
  std::optional<drelk::Zone> common_zone;
  // The zones the spawn context reads (outcome zone, extra zones, common
  // zone last), kept here too so the common zone can be handed on.
  std::shared_ptr<std::vector<drelk::Zone>> context_zones;
  std::optional<content::Content> spawn_ctx;
  std::string current_zone;
  std::set<std::string> seen_names;
  std::set<std::vector<std::string>> seen_model_lists;
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::optional<Loader> loading;
  std::size_t next_zone = 0;
  std::uint32_t page_number = 0;
  std::uint32_t frame_counter = 0;
  float page_start = 0;
  bool photographed = false;
  Game game = Game::Harnak;
  bool done = false;
  // A set-up step that failed: the gallery stops with this message.
  std::optional<std::string> stopped;

  Gallery() = default;
  Gallery(Gallery&&) = default;
  Gallery& operator=(Gallery&&) = default;
  ~Gallery();
};

inline constexpr std::size_t kCharactersPerPage = 12;

// Where slot i (0-11, six columns by two rows, row by row) stands, in metres.
glm::vec3 gallery_slot_position(std::size_t slot);
// The wait between placing a page and photographing it, in seconds.
float gallery_photo_wait(std::uint32_t page_number);
// "{page:02}_{zone}.png".
std::string gallery_photo_name(std::uint32_t page_number, std::string_view zone);
// "page {page:02} ({zone}):\n".
std::string gallery_page_header(std::uint32_t page_number, std::string_view zone);
// "  {name}: {models} | also [\"zone\", ...]\n".
std::string gallery_index_line(const Character& c);
// The label under a character: its name, then each model name, one a line.
std::string gallery_label_text(const Character& c);

// The candidates not seen before whose body the zone holds with vertices,
// their model lists cut to what the zone holds; each kept list joins
// `seen_model_lists`. `seen_names` is read only.
std::vector<Character> gallery_new_characters(std::vector<Character> candidates, const drelk::Zone& zone,
                                              const std::set<std::string>& seen_names,
                                              std::set<std::vector<std::string>>& seen_model_lists);

// Starts the loader thread for one zone.
Loader gallery_spawn_loader(Game game, std::string zone_name, std::size_t zone_index);

// Start-up: camera, lights, the game's archives and common zone.
void gallery_setup(eng::World& world);
// One frame of the gallery's cycle.
void gallery_step(eng::World& world);

// Builds and runs the gallery application until it exits; the exit status.
int run(std::filesystem::path output);

}  // namespace gallery
