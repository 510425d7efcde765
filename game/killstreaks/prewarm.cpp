#include "game/killstreaks/prewarm.hpp"

namespace killstreaks::prewarm {

std::atomic<bool>& prewarm_running() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace killstreaks::prewarm
