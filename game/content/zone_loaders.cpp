#include "game/content/zone_loaders.hpp"

#include <pthread.h>

#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"

namespace content {

void name_current_thread(const std::string& name) {
  // Linux keeps 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

base::Result<drelk::Zone> read_named_zone_from(const std::filesystem::path& install, std::string_view name) {
  auto image = TW_TRY(drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(install, name)));
  return drelk::drelk_read_zone(image);
}

base::Result<drelk::Zone> read_named_zone(std::string_view name) {
  auto install = TW_TRY(drelk::drelk_install_dir());
  return read_named_zone_from(install, name);
}

base::Result<drelk::Zone> read_training_level_zone() { return read_named_zone(kTrainingLevelZone); }

base::Result<ZoneBatch> read_zone_batch(const ZoneBatchRequest& request) {
  if (request.grenmark) return base::fail("no Grenmark install");
  ZoneBatch batch;
  batch.zones.push_back(TW_TRY(read_named_zone(request.zone)));
  return batch;
}

}  // namespace content
