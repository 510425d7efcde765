#pragma once
// The render world's extraction (extract.cpp), for the render plugin.
#include "engine/core/app.hpp"

namespace eng {

// The draw list kept from frame to frame and the observers that mark the
// entities whose draw changed (a part added or removed).
void track_draw_changes(App& app);

// Fills ExtractedFrame from the main world (the Extract schedule's first system).
void extract_render_world(World& world);

}  // namespace eng
