#pragma once
// Body animations by name: cover animations from the cover library (and
// nowhere else); for a body on a Grenmark rig the rig's animations first;
// every other name from the loaded zones through the content's clip cache.
#include <string_view>

#include "game/models/anim_clip.hpp"

namespace content {
struct Content;
}
namespace grenmark {
struct GrenmarkRigZone;
}

namespace thirdperson {

// The cover library's clip of that name (letter case ignored, cached per
// requested name, misses too); none until the library is loaded.
models::Clip cover_anim_clip(std::string_view name);

// The clip a body plays for an animation name; none when nothing has it.
// `rig` is the Grenmark rig's animation set for a body on that rig (null
// for other bodies, or while the set is not read).
models::Clip body_clip(content::Content* content, std::string_view name, const grenmark::GrenmarkRigZone* rig = nullptr);

// The Grenmark rig's animation set for a body marked with `GrenmarkRig`,
// once it is read; null for other bodies.
const grenmark::GrenmarkRigZone* body_rig(bool on_grenmark_rig);

}  // namespace thirdperson
