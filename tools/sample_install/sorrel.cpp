// The small Sorrel install beside the Harnak one: the shared "common_mp"
// zone and one map, as signed fastfiles, found through SORREL_PATH.
#include "testing/tosvik/sample_map.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace sample_install {

base::Result<void> write_sample_sorrel_install(const std::filesystem::path& dir) {
  if (!testing::tosvik::write_sample_sorrel_install(dir)) return base::fail("writing the Sorrel install into " + dir.string());
  return {};
}

}  // namespace sample_install
