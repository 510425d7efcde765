#pragma once
// The sets settle publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace settle {

enum class SettleOrder : std::uint8_t {
  // settle_begin: shares no declared state with the systems ordered against it.
  SettleBegin,
  // settle_check: shares no declared state with the systems ordered against it.
  SettleCheck,
};

}  // namespace settle
