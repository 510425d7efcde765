#pragma once
// When each GPU time span last got a measurement: the render plugin stamps
// a span's diagnostic ("render/<span>/elapsed_gpu" in RenderDiagnostics)
// whenever it adds to it, so that readers can leave out the spans of cameras
// that no longer draw (their series keep their last values).
#include <chrono>
#include <map>
#include <string>

namespace eng {

struct GpuSpanTimes {
  std::map<std::string, std::chrono::steady_clock::time_point> newest;  // by diagnostic path
};

}  // namespace eng
