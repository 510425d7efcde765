#pragma once
// How many frames of GPU time spans the render plugin has published into
// RenderDiagnostics ("render/<span>/elapsed_gpu"): a reader that remembers
// this count and each series' count and total knows which frames, and which
// measurements, came since it last looked.
#include <cstdint>

namespace eng {

struct GpuSpanTimes {
  std::uint64_t frames = 0;  // frames whose spans were added
};

}  // namespace eng
