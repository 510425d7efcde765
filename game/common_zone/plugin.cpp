/*
 * Reads zones from the install, either ahead of time on a background thread or directly for the
 * caller. A start puts a handle into the one process-wide slot, a take moves it out, and the taker
 * joins it to get the result. The thread writes that result into storage it shares with the
 * handle, and the handle reads it only after the join, so the result needs no lock of its own. The
 * plugin starts a parse when it is built and again on each exit from the in-game state. The script
 * loaders at the end use neither thread nor slot.
 */
#include "game/common_zone/common_zone.hpp"

#include <pthread.h>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "game/state/game_state.hpp"

namespace common_zone {

PrefetchHandle::~PrefetchHandle() {
  // A handle dropped without being taken still waits for its thread.
  if (thread_.joinable()) thread_.join();
}

PrefetchHandle& PrefetchHandle::operator=(PrefetchHandle&& other) noexcept {
  if (this != &other) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so the old thread
    // has to be joined first.
    if (thread_.joinable()) thread_.join();
    thread_ = std::move(other.thread_);
    result_ = std::move(other.result_);
  }
  return *this;
}

std::optional<ZoneResult> PrefetchHandle::join() {
  // Also the answer to a second call, since a joined thread is no longer joinable.
  if (!thread_.joinable()) return std::nullopt;
  thread_.join();
  // The inner optional is still empty when the body threw.
  if (!result_ || !*result_) return std::nullopt;
  std::optional<ZoneResult> out = std::move(*result_);
  result_->reset();
  return out;
}

base::Guarded<std::optional<PrefetchHandle>>& common_mp_slot() {
  // Never destroyed: a pre-parse may still run while the process exits.
  static auto* slot = new base::Guarded<std::optional<PrefetchHandle>>();
  return *slot;
}

ZoneResult read_base_zone(const std::filesystem::path& install, std::string_view name) {
  const auto path = drelk::drelk_map_fastfile_path(install, name);
  auto zone = drelk::drelk_load_zone(path);
  if (!zone) return base::fail(std::move(zone.error().error));
  return std::move(*zone);
}

ZoneResult read_common_mp_zone() {
  auto install = TW_TRY(drelk::drelk_install_dir());
  return read_base_zone(install, "common_mp");
}

bool start_common_mp_prefetch_with(std::function<ZoneResult()> body) {
  if (const auto v = base::env_text("TARNWICK_NOPREFETCH"); v && *v == "1") return false;
  auto& slot = common_mp_slot();
  if (slot.poisoned()) return false;
  // The check and the start happen under one lock, so two callers at once cannot both start a
  // parse.
  return slot.with([&](std::optional<PrefetchHandle>& held) {
    if (held) return false;
    PrefetchHandle h;
    h.result_ = std::make_shared<std::optional<ZoneResult>>();
    try {
      // The thread keeps its own reference to the result, so the handle can be moved into the slot
      // and on to its taker while the body runs.
      h.thread_ = std::thread([result = h.result_, body = std::move(body)] {
        try {
          *result = body();
        } catch (...) {
          // An abnormal end leaves no result; the map load reads the zone itself.
        }
      });
    } catch (...) {
      return false;  // the thread could not be started: the slot stays empty
    }
    // Thread names are limited to 15 bytes here; the name is cut to fit.
    pthread_setname_np(h.thread_.native_handle(), std::string("common_mp prefetch").substr(0, 15).c_str());
    held = std::move(h);
    return true;
  });
}

void start_common_mp_prefetch() { start_common_mp_prefetch_with(read_common_mp_zone); }

std::optional<PrefetchHandle> take_common_mp_prefetch() {
  auto& slot = common_mp_slot();
  if (slot.poisoned()) return std::nullopt;
  return slot.with([](std::optional<PrefetchHandle>& held) {
    std::optional<PrefetchHandle> out = std::move(held);
    // Moving out of an optional leaves it holding a moved-from value. Without the reset the slot
    // would still look taken and later starts would be refused.
    held.reset();
    return out;
  });
}

namespace {
void prefetch_after_match(eng::World&) { start_common_mp_prefetch(); }
}  // namespace

void CommonZonePlugin::build(eng::App& app) {
  start_common_mp_prefetch();
  app.add_systems(eng::OnExit(GameState::InGame), prefetch_after_match);
}

std::vector<std::pair<std::string, std::string>> zone_level_scripts(const drelk::Zone& zone) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& a : zone.assets) {
    const auto* raw = std::get_if<drelk::RawFileAsset>(&a.value);
    if (raw == nullptr || !raw->name.ends_with(".lsc")) continue;
    out.emplace_back(raw->name, base::utf8_lossy(raw->bytes));
  }
  return out;
}

base::Result<CommonScriptContent> load_common_script_content_from(const std::filesystem::path& install) {
  CommonScriptContent c;
  // A failure here is returned to the caller, while the zone read after it may be missing. Its
  // scripts are appended, so those of "common" come first.
  c.zone = TW_TRY(read_base_zone(install, "common"));
  c.scripts = zone_level_scripts(c.zone);
  // Then every script of "code_post_gfx", when that zone can be read.
  if (auto code = read_base_zone(install, "code_post_gfx"))
    for (auto& script : zone_level_scripts(*code)) c.scripts.push_back(std::move(script));
  return c;
}

base::Result<CommonScriptContent> load_common_script_content() {
  auto install = TW_TRY(drelk::drelk_install_dir());
  return load_common_script_content_from(install);
}

}  // namespace common_zone
