// The small Sorrel install beside the Harnak one: the shared "common_mp"
// zone and one map, as signed fastfiles, found through SORREL_PATH, and the
// map's pictures and its world's colour images in an archive of its "main"
// folder.
#include <fmt/format.h>

#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui_pictures.hpp"

namespace sample_install {

base::Result<void> write_sample_sorrel_install(const std::filesystem::path& dir) {
  if (!testing::tosvik::write_sample_sorrel_install(dir)) return base::fail("writing the Sorrel install into " + dir.string());
  std::vector<testing::QzdEntry> entries;
  for (const UiPicture& p : sorrel_map_pictures())
    entries.push_back({fmt::format("images/{}.qzi", p.image), testing::write_rgba_qzi(p.width, p.height, p.rgba), true});
  // The yard's colour images, which the game reads from the archive by the names its materials give.
  for (const auto& img : testing::tosvik::sample_sorrel_colour_images())
    entries.push_back({fmt::format("images/{}.qzi", img.name), testing::write_rgba_qzi(img.width, img.height, img.rgba), true});
  testing::write_qzd_file(dir / "main" / "sorrel_sample_maps.qzd", entries);
  return {};
}

}  // namespace sample_install
