/*
 * Reads zones synchronously, one by name from an install or a whole batch, and hands the first
 * error back to the caller. The functions block until done, so a ZoneLoader thread is the place to
 * run them from the frame loop.
 */
#include "game/content/zone_loaders.hpp"

#include <pthread.h>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "peskar/convert/convert.hpp"
#include "peskar/zone/fastfile.hpp"

namespace content {

// pthread_setname_np refuses a longer name outright instead of shortening it, hence the cut.
void name_current_thread(const std::string& name) {
  // Linux keeps 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

base::Result<drelk::Zone> read_named_zone_from(const std::filesystem::path& install, std::string_view name) {
  auto zone = drelk::drelk_load_zone(drelk::drelk_map_fastfile_path(install, name));
  if (!zone) return base::fail(std::move(zone.error().error));
  return std::move(*zone);
}

base::Result<drelk::Zone> read_named_zone(std::string_view name) {
  auto install = TW_TRY(drelk::drelk_install_dir());
  return read_named_zone_from(install, name);
}

base::Result<drelk::Zone> read_training_level_zone() { return read_named_zone(kTrainingLevelZone); }

base::Result<ZoneBatch> read_zone_batch(const ZoneBatchRequest& request, const GrenmarkBatchHooks& grenmark) {
  ZoneBatch batch;
  if (!request.grenmark) {
    batch.zones.push_back(TW_TRY(read_named_zone(request.zone)));
    return batch;
  }
  if (grenmark.prepare) grenmark.prepare();
  const auto install = TW_TRY(drelk::peskar_install_dir());
  // Filled by the converting loader when it returns no zone, and read only in that case.
  std::optional<base::Error> error;
  // The requested zone comes first, so batch.zones[0] is always it and the further ones follow in
  // request order.
  std::vector<std::string> names{request.zone};
  names.insert(names.end(), request.further.begin(), request.further.end());
  for (const std::string& name : names) {
    auto zone = peskar::peskar_load_zone_converted(error, install, name);
    if (!zone) return base::fail(std::move(*error));
    batch.zones.push_back(std::move(*zone));
  }
  if (grenmark.main_archives) batch.grenmark_archives = grenmark.main_archives();
  if (!batch.grenmark_archives) return base::fail("no Grenmark install");
  return batch;
}

}  // namespace content
