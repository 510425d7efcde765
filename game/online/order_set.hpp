#pragma once
// The sets online publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace online {

enum class OnlineOrder : std::uint8_t {
  // netplay_to_online: writes netplay::OnlineSession.
  NetplayToOnline,
};

}  // namespace online
