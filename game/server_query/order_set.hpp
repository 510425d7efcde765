#pragma once
// The sets server_query publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace server_query {

enum class ServerQueryOrder : std::uint8_t {
  // query_responder: shares no declared state with the systems ordered against it.
  QueryResponder,
};

}  // namespace server_query
