#pragma once
// Body animations by name: cover animations from the cover library (and
// nowhere else), every other name from the loaded zones through the
// content's clip cache.
#include <string_view>

#include "game/models/anim_clip.hpp"

namespace content {
struct Content;
}

namespace thirdperson {

// The cover library's clip of that name (letter case ignored, cached per
// requested name, misses too); none until the library is loaded.
models::Clip cover_anim_clip(std::string_view name);

// The clip a body plays for an animation name; none when nothing has it.
models::Clip body_clip(content::Content* content, std::string_view name);

}  // namespace thirdperson
