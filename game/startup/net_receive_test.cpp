// The network's receive in the whole app: what the online session delivers
// reaches the networked match in the frame it comes, with the menus or
// without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/netplay/netplay.hpp"
#include "game/online/online.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using Env = ::testing::ScopedEnv;

// Whether the host's match has taken the guest's input of sequence `seq`
// (none: any input).
bool host_took(const eng::App& host, std::uint32_t seq) {
  const auto* state = host.world().try_resource<netplay::HostState>();
  if (!state) return false;
  const auto slot = state->inputs.find(1);
  if (slot == state->inputs.end()) return false;
  if (seq == 0) return slot->second.last_applied > 0 || !slot->second.queue.empty();
  if (slot->second.last_applied >= seq) return true;
  return std::any_of(slot->second.queue.begin(), slot->second.queue.end(),
                     [&](const netplay::InputRecord& r) { return r.seq == seq; });
}

// The host's session delivers an input packet of its guest between two of
// its frames: the host's match has it at the end of the next frame, not of
// the one after.
TEST(NetReceive, AGuestsInputReachesTheHostsMatchInTheFrameTheSessionDeliversIt) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  testing_support::NetworkedMatch match;
  ASSERT_TRUE(match.open([](eng::App& app, const StartupInputs& in) {
    build_game_app(app, in);
    app.finish();
  }));
  eng::App& host = *match.games[0];
  // Until the host's match has seated the guest and heard from it.
  int frame = 0;
  for (; frame < 3000 && !host_took(host, 0); ++frame) match.frame();
  ASSERT_TRUE(host_took(host, 0)) << "the host never heard its guest in " << frame << " frames";

  // Only the host runs from here: the one packet is all the guest says.
  const auto& slot = host.world().resource<netplay::HostState>().inputs.at(1);
  const std::uint32_t seq = std::max(slot.last_applied, slot.queue.empty() ? 0u : slot.queue.back().seq) + 3;
  online::mp::InputCmd cmd;
  cmd.sequence = seq;
  ASSERT_TRUE(match.relayed[0].events.send(online::event::InputDelivery{{1, {cmd}}}));
  testing_support::update_settled(host);
  EXPECT_TRUE(host_took(host, seq)) << "the input delivered before the frame waited for the next one";
}

}  // namespace
}  // namespace startup
