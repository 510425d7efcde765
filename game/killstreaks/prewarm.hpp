#pragma once
// The streak prewarm's running flag: raised while the prewarm works, so the
// settle gate keeps a fresh match back until it has finished.
#include <atomic>

namespace killstreaks::prewarm {

std::atomic<bool>& prewarm_running();

}  // namespace killstreaks::prewarm
