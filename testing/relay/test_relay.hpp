#pragma once
// A relay serving on an ephemeral loopback port on a thread of its own, for
// tests of the game's online layer; its certificate is written to a scratch
// folder and named by the endpoint record.
#include <filesystem>
#include <memory>
#include <thread>

#include "multiplayer/online/relay_config.hpp"
#include "multiplayer/protocol/wire.hpp"
#include "multiplayer/relay/rooms.hpp"
#include "testing/scratch_dir.hpp"

namespace testing_support {

class TestRelay {
 public:
  TestRelay();
  ~TestRelay();
  TestRelay(const TestRelay&) = delete;
  TestRelay& operator=(const TestRelay&) = delete;

  multiplayer::online::RelayEndpoint endpoint;
  multiplayer::relay::RelayHandle handle;

  // Fills the room of this code with members held by the relay's tables.
  void fill_room(const multiplayer::protocol::LobbyCode& code);
  // A file holding the certificate of some other relay.
  std::filesystem::path other_certificate();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  testing::ScratchDir dir_{"tw_relay"};
};

}  // namespace testing_support
