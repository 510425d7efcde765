#pragma once
// The sample install's kill icons: white silhouettes on clear ground that
// the kill feed tints, one for each weapon of the shared zone (named by its
// definition's "killIcon" material) and the feed's own icons (headshot,
// melee, suicide, fall, the grenades, the kill streaks), and the
// scoreboard's mark of a dead player.
#include <cstdint>
#include <string>
#include <vector>

#include "testing/drelk/qzd/writer.hpp"

namespace sample_install {

struct KillIcon {
  std::string name;
  std::uint16_t width = 16, height = 16;
};

// The icon of a sample weapon by its model stem ("ak47", "beretta", ...),
// and the definition's "killIconRatio" that goes with its width: 0 square,
// 1 twice as wide as high, 2 four times.
KillIcon weapon_kill_icon(const std::string& model);
std::int32_t kill_icon_ratio(const KillIcon& icon);

// Every icon's picture as "images/<name>.qzi".
void add_kill_icon_images(std::vector<testing::QzdEntry>& entries);

}  // namespace sample_install
