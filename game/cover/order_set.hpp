#pragma once
// The sets cover publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace cover {

enum class CoverOrder : std::uint8_t {
  // bot_cover: reads eng::Messages<combat::Damage>.
  BotCover,
  // cover_take_local: shares no declared state with the systems ordered against it.
  CoverTakeLocal,
};

}  // namespace cover
