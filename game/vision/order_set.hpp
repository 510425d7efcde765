#pragma once
// The sets vision publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace vision {

enum class VisionOrder : std::uint8_t {
  // load_map_look: reads content::Content.
  LoadMapLook,
  // update_film_uniform: shares no declared state with the systems ordered against it.
  UpdateFilmUniform,
};

}  // namespace vision
