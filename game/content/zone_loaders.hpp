#pragma once
// Zones read off the frame loop. The loaders are plain functions a thread
// runs to the end; `ZoneLoader` is the owner's side: it starts the thread,
// asks each frame without blocking whether it has finished, and takes the
// result exactly once.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "game/state/match_config.hpp"

namespace drelk {
class QzdArchiveSet;
}

namespace content {

// The zone of the training level: the default map, on which the
// headquarters hub runs; it also holds the kill streaks' crate and tripod.
inline constexpr const char* kTrainingLevelZone = state::kDefaultMap;

base::Result<drelk::Zone> read_named_zone(std::string_view name);
base::Result<drelk::Zone> read_training_level_zone();
// The same from a given install folder.
base::Result<drelk::Zone> read_named_zone_from(const std::filesystem::path& install, std::string_view name);

struct ZoneBatchRequest {
  std::string zone;
  std::vector<std::string> further;  // read only for the optional game
  bool grenmark = false;
};
struct ZoneBatch {
  std::vector<drelk::Zone> zones;
  std::shared_ptr<const drelk::QzdArchiveSet> grenmark_archives;  // Grenmark requests only
};
// What a Grenmark batch takes from the Grenmark module, which makes each
// piece once per process: `prepare` runs before the zones are read (its
// "common_mp" made ready), `main_archives` after them. Unset: no Grenmark.
struct GrenmarkBatchHooks {
  std::function<void()> prepare;
  std::function<std::shared_ptr<const drelk::QzdArchiveSet>()> main_archives;
};
// The base game: the one named zone. Grenmark: the named zone and the
// further ones, converted, in order (the first failure ends it), with
// Grenmark's main archives ("no Grenmark install" without them).
base::Result<ZoneBatch> read_zone_batch(const ZoneBatchRequest& request, const GrenmarkBatchHooks& grenmark = {});

// One loader thread and its result, taken once. `thread_name` is given to
// the thread where the platform allows it (empty: unnamed).
template <class T>
class ZoneLoader {
 public:
  ZoneLoader() = default;
  ZoneLoader(const ZoneLoader&) = delete;
  ZoneLoader& operator=(const ZoneLoader&) = delete;
  ~ZoneLoader() {
    if (thread_.joinable()) thread_.join();
  }

  // False when a loader is already running or its result not yet taken.
  bool start(std::function<base::Result<T>()> body, std::string thread_name = {});
  bool running() const { return thread_.joinable(); }
  // Without blocking: the result when the thread has finished (once); an
  // abnormal end of the thread comes back as an error.
  std::optional<base::Result<T>> poll();

 private:
  struct Shared {
    std::atomic<bool> done{false};
    std::optional<base::Result<T>> result;
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

void name_current_thread(const std::string& name);

template <class T>
bool ZoneLoader<T>::start(std::function<base::Result<T>()> body, std::string thread_name) {
  if (thread_.joinable()) return false;
  shared_ = std::make_shared<Shared>();
  thread_ = std::thread([shared = shared_, body = std::move(body), thread_name = std::move(thread_name)] {
    if (!thread_name.empty()) name_current_thread(thread_name);
    try {
      shared->result.emplace(body());
    } catch (...) {
      shared->result.emplace(base::fail("loader thread ended abnormally"));
    }
    shared->done.store(true, std::memory_order_release);
  });
  return true;
}

template <class T>
std::optional<base::Result<T>> ZoneLoader<T>::poll() {
  if (!thread_.joinable() || !shared_->done.load(std::memory_order_acquire)) return std::nullopt;
  thread_.join();
  auto out = std::move(shared_->result);
  shared_.reset();
  return out;
}

}  // namespace content
