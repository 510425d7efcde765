#pragma once
// The atmosphere test: from the first frame of a match it lets the map
// settle for 6 s, then photographs fixed views under each sky and
// volumetric variant (or at each hour), 3 s a photograph, logging the frame
// time and the GPU cost of the atmosphere passes, and asks the app to exit.
// The scout searches the map around the player for places where shafts or
// god rays show well and logs them as spawn texts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "game/harness/atmos/views.hpp"

namespace harness::atmos {

// Present while the test runs: the folder for the photographs.
struct AtmosTest {
  std::string folder;
};

// The six known variants, classic then dynamic, each with off, low, high.
std::vector<AtmosVariant> known_variants();
// The default list: classic with off, then dynamic with off, low and high.
std::vector<AtmosVariant> default_variants();

// Semicolon-separated views (items that do not parse are skipped).
std::vector<AtmosView> parse_atmos_views(std::string_view text, float sun_pitch);
// Comma-separated known variants (others skipped).
std::vector<AtmosVariant> parse_atmos_variants(std::string_view text);
// Comma-separated hours (items that do not parse are skipped).
std::vector<float> parse_atmos_hours(std::string_view text);

// An hour held to 0..24 by whole days.
float wrap_hour(float hour);
// A photograph's name: sky, quality and view ("dynamic_high_1"), or with
// hours "h", the hour with one decimal in four characters, and the view
// ("h06.5_0").
std::string photo_name(const AtmosVariant& variant, std::optional<float> hour, std::size_t view);

// Where the test stands `u` seconds after its settling: the slot, the
// variant and view of it, and whether the run is over (past every slot)
// and may exit (one second later).
struct SlotAt {
  std::size_t slot = 0, variant = 0, view = 0;
  bool past = false, exit = false;
};
SlotAt slot_at(double u, std::size_t variants, std::size_t views);

// The log line of a photograph (milliseconds).
std::string photo_line(std::string_view name, double frame, double volumetric, double god_rays, double sky);

struct AtmosTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::atmos
