#pragma once
// The render world's extraction (extract.cpp), for the render plugin.
#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"

namespace eng {

// The draw list kept from frame to frame and the observers that mark the
// entities whose draw changed (a part added or removed).
void track_draw_changes(App& app);

// Fills ExtractedFrame from the main world (the Extract schedule's first system).
void extract_render_world(World& world);
// Declares on the extraction's system what it reads (the cameras and their
// effects, the drawn entities, the lights) and writes (the frame, the draw
// list, the compute passes, the statistics).
SystemConfig& declare_extraction_access(SystemConfig& system);

}  // namespace eng
