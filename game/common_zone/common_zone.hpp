#pragma once
// The shared multiplayer zone "common_mp", parsed ahead of time on a
// background thread (at start-up and whenever a match ends) so the next map
// load only waits for what is left; and the loader of the common script
// content the campaign needs.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"

namespace common_zone {

using ZoneResult = base::Result<drelk::Zone>;

// One running or finished pre-parse. join() waits for the thread and hands
// its result over once: none when the thread ended abnormally.
class PrefetchHandle {
 public:
  PrefetchHandle() = default;
  PrefetchHandle(PrefetchHandle&&) = default;
  // Waits for the thread of the handle it replaces, as the destructor does.
  PrefetchHandle& operator=(PrefetchHandle&& other) noexcept;
  ~PrefetchHandle();

  bool joinable() const { return thread_.joinable(); }
  std::optional<ZoneResult> join();

 private:
  friend bool start_common_mp_prefetch_with(std::function<ZoneResult()> body);
  std::thread thread_;
  std::shared_ptr<std::optional<ZoneResult>> result_;
};

// The process-wide slot: at most one pre-parse waits here at a time.
base::Guarded<std::optional<PrefetchHandle>>& common_mp_slot();

// Harnak's "common_mp" zone: install folder, fastfile path, inflate, read every asset.
ZoneResult read_common_mp_zone();

// Starts the pre-parse unless TARNWICK_NOPREFETCH is exactly "1", the slot is
// poisoned, or a handle already waits.
void start_common_mp_prefetch();
// The same with another body (tests); true when a thread was started.
bool start_common_mp_prefetch_with(std::function<ZoneResult()> body);

// The map load's side: lock, take the handle, unlock (the caller joins).
std::optional<PrefetchHandle> take_common_mp_prefetch();

struct CommonZonePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// ---- Common script content ----

struct CommonScriptContent {
  drelk::Zone zone;  // the "common" zone; the animation index is built over it by its owner
  std::vector<std::pair<std::string, std::string>> scripts;  // (name, text)
  // The zone's string tables are read from `zone` by their one converter
  // (drelk::zone::generic::zone_string_tables).
};

// The ".lsc" raw files of a zone (exact case), in zone order, as text.
std::vector<std::pair<std::string, std::string>> zone_level_scripts(const drelk::Zone& zone);

// Reads one of Harnak's zones by name from an install folder.
ZoneResult read_base_zone(const std::filesystem::path& install, std::string_view name);

base::Result<CommonScriptContent> load_common_script_content();
// The same from a given install folder.
base::Result<CommonScriptContent> load_common_script_content_from(const std::filesystem::path& install);

}  // namespace common_zone
