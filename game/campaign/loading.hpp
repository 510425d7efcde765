#pragma once
// Loading the next level: while a mission's loading movie plays, the level's
// zone is read on a thread of its own ("read " and the level name); a thin
// bar over the movie shows the progress, and the app stays in Loading until
// the read is done and the player goes on (or the movie ends, or there is
// no movie). On entering the match the zone is handed to the world loader
// (world::ReadAheadLevel).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace campaign::loading {

// The UI nodes of the progress bar.
struct BarFrame {};
struct Bar {};
// Engine seconds at which the campaign's loading began.
struct LoadingStarted {
  float at = 0;
};

using ZoneReader = std::function<base::Result<drelk::Zone>()>;
// Starts the read of a level on its own thread and keeps it in the
// process-wide slot, replacing (and leaving to itself) an earlier one.
void read_ahead_start(const std::string& level, ZoneReader read);
// The slot holds a read that has finished.
bool read_ahead_done();
// The zone read ahead for exactly this level name (waiting for the read to
// end); none when the slot holds another level or nothing, or the read
// failed (logged); the slot is emptied when the name matches.
std::optional<drelk::Zone> take_read_ahead_level(std::string_view level);
// The system before the map load: the zone read ahead for the map about to
// load, when there is one, in world::ReadAheadLevel.
void hand_read_ahead_level(eng::World& world);

// The bar's fill in percent, `t` seconds into the loading.
float loading_bar_percent(float t, bool done);
// The movie that plays while a level loads.
std::string loading_movie_name(std::string_view level);

// The bar's system: while the campaign's loading screen is held, the bar
// over the loading movie, and the release once the read is done and the
// movie ends or is skipped.
void loading_bar(eng::World& world);
// Adds the loading systems (entering Loading, the bar each frame, leaving Loading).
void campaign_loading_systems(eng::App& app);

}  // namespace campaign::loading
