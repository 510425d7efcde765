#pragma once
// The render report's lines: how the last frame's draws of each view were
// grouped into calls (each text here is a whole line, "perf: " included).
#include <span>
#include <string>
#include <vector>

#include "engine/render/renderer.hpp"

namespace perf {

// The draws line of the views; before it, the split of the busiest opaque
// pass (when some view has one); and with `view_lines`, one line per view
// first.
std::vector<std::string> draw_report_lines(std::span<const eng::render::ViewDraws> views, bool view_lines);

// Whether report number `report` (from 1) tells the views, once: the first
// from the third on whose frame drew `views` (none while the cameras rest).
bool views_due(std::uint32_t report, bool told, std::size_t views);

// The cameras' output passes (what draws each camera's picture into its
// target) as last seen, by the camera's place in the order of drawing.
struct UpscalingSeen {
  std::vector<std::string> outputs;  // empty: not seen yet
};
// "perf: new upscaling pipeline for view 0 at 12.5 s: camera order -1, hdr
// true, target Window, size Some(640x360), output Skip", for each camera
// view whose output pass is new or differs from the last seen (`seen`
// is updated); `seconds` since the first frame.
std::vector<std::string> upscaling_lines(std::span<const eng::render::ViewDraws> views, float seconds,
                                         UpscalingSeen& seen);

// "perf: gpu memory by kind (MiB): textures 12.5, targets 3.5, ...; total
// 16.0 in 40 allocations, peak 20.0": each kind holding memory, in the
// kinds' order, then the sums and the highest total so far.
std::string gpu_memory_line(const eng::render::GpuMemoryUse& use);

}  // namespace perf
