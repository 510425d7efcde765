#include "engine/core/app.hpp"

namespace audio {
void register_events(eng::App&) {}
}  // namespace audio
