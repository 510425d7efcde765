/*
 * Lets the map editor borrow models from other levels by keeping at most one extra zone in memory.
 * A catalogue, built once on its own thread, maps model names to the zones that hold them, and
 * lookups in it turn a wanted model into a zone name. Requested names wait in the streamer's queue
 * until map_editor_stream loads them one by one. Once a zone is in, streamer_zone_for_model hands
 * out its content and renews its last use, which postpones the idle drop.
 */
#include "game/map_editor/stream.hpp"
#include "game/map_editor/actors.hpp"
#include "game/wardrobe/catalogue.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "drelk/install/install.hpp"
#include "game/map_editor/catalogue.hpp"
#include "base/split.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_loaders.hpp"
#include "game/map_editor/editor.hpp"

namespace map_editor {

namespace {

constexpr const char* kLog = "tarnwick::map_editor";

// The catalogue of the base game's zones and models that the editor can take
// from other levels, made from the install present by a walk of its zones on
// a thread of its own (kept in the per-user folder for later runs). At exit
// the walk is stopped between two zones and joined; the catalogue itself is
// never freed, as its zone names live as long as the program.
struct CatalogueSlot {
  std::once_flag started;
  // Null until a catalogue is published. The release store pairs with the acquire loads, so a
  // reader that sees the pointer also sees the finished maps behind it.
  std::atomic<const ModelCatalogue*> built{nullptr};
  // Declared last so that it is destroyed, and thus joined, first: the walk still writes to
  // `built`.
  std::jthread walk;
};
CatalogueSlot& catalogue_slot() {
  static CatalogueSlot slot;
  return slot;
}

// Decimal digits with an optional leading "+"; none on anything else or overflow.
template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `v` can't pass the maximum of T. For 16 bits, 6553 followed by
    // 5 passes (65535), while 6553 followed by 6 fails because (65535 - 6) / 10 is 6552.
    if (v > (std::numeric_limits<T>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return static_cast<T>(v);
}

// Available physical memory in bytes, from /proc/meminfo; none when unknown.
std::optional<std::uint64_t> available_memory() {
  std::ifstream in("/proc/meminfo");  // not a per-user file: the system's memory figures
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (in >> key >> kib) {
    // Swallows the rest of the line, unit included, so the next read starts at a key.
    std::getline(in, unit);
    if (key == "MemAvailable:") return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace

// Reads two kinds of line, told apart by field count: three fields starting with "z" add a zone,
// nine describe a model. Other lines are skipped. Models refer to zones by position, so the order
// of the zone lines matters.
ModelCatalogue model_catalogue_parse(std::string_view text) {
  ModelCatalogue c;
  while (true) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto w = base::split_ascii_blanks(line);
    if (w.size() == 3 && w[0] == "z") {
      // An unreadable size counts as the largest, so such a zone loses to one with a smaller known
      // size.
      c.zones.push_back({std::string(w[1]), parse_unsigned<std::uint64_t>(w[2]).value_or(UINT64_MAX)});
    } else if (w.size() == 9) {
      CatalogueModel m;
      std::string_view list = w[1];
      while (true) {
        const auto comma = list.find(',');
        // Indices aren't checked against the zone list here; the lookups below skip those out of
        // range.
        if (auto z = parse_unsigned<std::uint16_t>(list.substr(0, comma))) m.zones.push_back(*z);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
      float v[6];
      for (int i = 0; i < 6; ++i) v[i] = base::parse_f32(w[2 + i]).value_or(0.0f);
      // Turns (x, y, z) into (x, z, -y). The negation swaps which corner is lower, hence the fresh
      // min and max: a y range of -20 to 30 inches becomes z from -30 to 20, or -0.762 to 0.508 m.
      const glm::vec3 a(v[0], v[2], -v[1]), b(v[3], v[5], -v[4]);
      m.min = glm::min(a, b) * 0.0254f;
      m.max = glm::max(a, b) * 0.0254f;
      m.bones = parse_unsigned<std::uint16_t>(w[8]).value_or(0);
      c.models.insert_or_assign(std::string(w[0]), std::move(m));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return c;
}

// The first call starts the walk and returns at once. Callers get an empty catalogue until the
// walk publishes its result, so a reference taken early stays empty and must be fetched again.
const ModelCatalogue& model_catalogue() {
  static const ModelCatalogue* const kNone = new ModelCatalogue;
  CatalogueSlot& slot = catalogue_slot();
  std::call_once(slot.started, [&slot] {
    auto install = drelk::drelk_install_dir();
    if (!install) {
      slot.built.store(kNone, std::memory_order_release);
      return;
    }
    std::optional<std::filesystem::path> cache;
    if (auto dir = base::user_data_dir()) cache = *dir / "model_catalogue.txt";
    slot.walk = std::jthread([&slot, dir = *install, cache](std::stop_token stop) {
      // Stays the empty catalogue if the walk throws, so a failure is still published and
      // model_catalogue_ready turns true.
      const ModelCatalogue* made = kNone;
      try {
        std::string text = catalogue_text_of_install(dir, cache, stop);
        if (stop.stop_requested()) return;
        made = new ModelCatalogue(model_catalogue_parse(text));
      } catch (const std::exception& e) {
        eng::log::warn_to(kLog, "map editor: no model catalogue: {}", e.what());
      } catch (...) {
        eng::log::warn_to(kLog, "map editor: no model catalogue");
      }
      eng::log::info_to(kLog, "map editor: model catalogue of {} models in {} zones", made->models.size(),
                        made->zones.size());
      slot.built.store(made, std::memory_order_release);
    });
  });
  const ModelCatalogue* built = slot.built.load(std::memory_order_acquire);
  return built ? *built : *kNone;
}

// Doesn't start the walk itself; without a call to model_catalogue it stays false.
bool model_catalogue_ready() { return catalogue_slot().built.load(std::memory_order_acquire) != nullptr; }

bool catalogue_model_in_zone(const ModelCatalogue& c, std::string_view zone, std::string_view model) {
  const auto it = c.models.find(base::to_ascii_lower(model));
  if (it == c.models.end()) return false;
  return std::any_of(it->second.zones.begin(), it->second.zones.end(),
                     [&](std::uint16_t z) { return z < c.zones.size() && c.zones[z].name == zone; });
}

// Picks the cheapest zone to load; among equal sizes the first listed wins.
std::optional<std::string> catalogue_smallest_zone(const ModelCatalogue& c, std::string_view model) {
  const auto it = c.models.find(base::to_ascii_lower(model));
  if (it == c.models.end()) return std::nullopt;
  const CatalogueZone* best = nullptr;
  for (std::uint16_t z : it->second.zones)
    if (z < c.zones.size() && (!best || c.zones[z].size < best->size)) best = &c.zones[z];
  if (!best) return std::nullopt;
  return best->name;
}

std::optional<std::string> model_catalogue_zone_of(const ModelCatalogue& c, std::string_view model) {
  return catalogue_smallest_zone(c, model);
}

namespace stream {

void streamer_request_zone(Streamer& s, std::string_view zone) {
  if (s.loaded && s.loaded->name == zone) return;
  if (s.loading && s.loading->zone == zone) return;
  // A zone that failed once isn't queued again until streamer_reset clears the set.
  if (s.failed.contains(std::string(zone))) return;
  if (std::find(s.queue.begin(), s.queue.end(), zone) != s.queue.end()) return;
  s.queue.emplace_back(zone);
}

// The raw pointer doesn't keep the content alive, so ask again rather than store it across calls
// of map_editor_stream.
content::Content* streamer_zone_for_model(Streamer& s, const ModelCatalogue& c, std::string_view model, float now) {
  if (!s.loaded || !catalogue_model_in_zone(c, s.loaded->name, model)) return nullptr;
  s.loaded->last_use = now;
  return s.loaded->content.get();
}

// Prefers zones already loaded, loading or queued, in that order, to spare another load when
// models share a zone.
std::optional<std::string> streamer_pick_zone(const Streamer& s, const ModelCatalogue& c, std::string_view model) {
  if (s.loaded && catalogue_model_in_zone(c, s.loaded->name, model)) return s.loaded->name;
  if (s.loading && catalogue_model_in_zone(c, s.loading->zone, model)) return s.loading->zone;
  for (const std::string& z : s.queue)
    if (catalogue_model_in_zone(c, z, model)) return z;
  return catalogue_smallest_zone(c, model);
}

// With the editor open and 2 s idle, a zone stays if nothing is queued but goes if another waits
// for its place.
bool stream_zone_idle(float idle, bool editor_open, bool queue_waiting) {
  return idle > (editor_open ? 45.0f : 5.0f) || (queue_waiting && idle > 1.0f);
}

void streamer_reset(Streamer& s) { s = Streamer{}; }

}  // namespace stream

void map_editor_stream(eng::World& world) {
  auto* s = world.try_resource_mut<stream::Streamer>();
  const auto* content = world.try_resource<content::Content>();
  const auto* time = world.try_resource<eng::Time>();
  if (!s || !content || !time) return;
  const float now = time->elapsed_secs();
  if (s->loading) {
    if (auto result = s->loading->loader.poll()) {
      // Taken out of the streamer first, so the loading place is free whether the load succeeded
      // or failed.
      const std::unique_ptr<stream::LoadJob> job = std::move(s->loading);
      if (*result) {
        eng::log::info_to(kLog, "map editor: zone {} in ({:.1f} s)", job->zone, now - job->started);
        auto zones = std::make_shared<std::vector<drelk::Zone>>();
        zones->push_back(*std::move(*result));
        auto loaded = std::make_shared<content::Content>(content::new_model_spawn_ctx(zones, content->archives));
        loaded->texture_cache.set_filter(content->texture_cache.filter());  // the map's texture filter
        s->loaded = stream::LoadedZone{job->zone, std::move(loaded), now};
        ++s->generation;
      } else {
        eng::log::warn_to(kLog, "map editor: zone {} didn't load", job->zone);
        s->failed.insert(job->zone);
        ++s->generation;  // what waited for it is tried again, and settles without it
      }
    }
  }
  // Runs before the start of a new load, so a zone dropped here makes room for the next in the
  // same call.
  if (s->loaded &&
      stream::stream_zone_idle(now - s->loaded->last_use, combat::map_editor_open(world), !s->queue.empty())) {
    eng::log::info_to(kLog, "map editor: zone {} dropped", s->loaded->name);
    s->loaded.reset();
  }
  if (s->loading || s->loaded || s->queue.empty()) return;
  const std::string zone = s->queue.front();
  // Whole gibibytes: 2.9 counts as 2 and waits, 3.0 passes. An unknown figure doesn't block. The
  // name stays at the front of the queue, so later calls try again.
  if (auto free = available_memory(); free && *free / (1ull << 30) < 3) {
    if (!s->low_memory_warned) {
      eng::log::warn_to(kLog, "map editor: not loading {}: under {} GB free", zone, 3);
      s->low_memory_warned = true;
    }
    return;
  }
  s->queue.pop_front();
  // Only built-in zone names (the model catalogue's, the characters' and
  // the figures' poses') reach the install's paths.
  std::string known;
  for (const CatalogueZone& z : model_catalogue().zones)
    if (z.name == zone) known = z.name;
  for (const wardrobe::CharacterDef& row : wardrobe::CHARACTERS)
    if (!row.grenmark() && row.zone == zone) known = row.zone;
  for (const actors::PoseRow& row : actors::actor_anim_table)
    if (row.zone == zone) known = row.zone;
  auto job = std::make_unique<stream::LoadJob>();
  job->zone = zone;
  job->started = now;
  // Captured by value, as the local is gone once this function returns. An unknown name fails
  // through the loader too, so it ends in the failed set like a read error.
  job->loader.start([known]() -> base::Result<drelk::Zone> {
    if (known.empty()) return base::fail("not a catalogue zone");
    return content::read_named_zone(known);
  }, "editor zones");
  s->loading = std::move(job);
}

}  // namespace map_editor
