#pragma once
// The sets first_person publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace first_person::feel {

enum class FeelOrder : std::uint8_t {
  // update_feel: writes first_person::feel::Feel.
  UpdateFeel,
};

}  // namespace first_person::feel

namespace first_person::live_hands {

enum class LiveHandsOrder : std::uint8_t {
  // attach_live_hands: reads eng::Transform.
  AttachLiveHands,
  // live_hands_pose: writes eng::Transform and reads eng::ChildOf.
  LiveHandsPose,
  // live_hands_update: writes first_person::live_hands::LiveHands and reads eng::Transform.
  LiveHandsUpdate,
};

}  // namespace first_person::live_hands
