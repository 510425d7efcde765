/*
 * Reads test switches from the environment once, when the plugin is built, and turns them into two
 * resources: overrides for the networked match, and the scripts that three systems act on. Both
 * resources are inserted only if a switch asks for them, while the systems are added regardless
 * and return early when the scripts are absent. In a frame the class swap comes in the spawn step,
 * the streak gift in the send step, and the snapshot change in the Last schedule, just before the
 * outbox is handed on. Role conditions are checked as the app runs, so one build serves host and
 * guest alike.
 */
#include "game/harness/netplay/nettest_runs.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/split.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/online/netplay_link.hpp"
#include "game/netplay/order_set.hpp"
#include "game/match/records/role.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/online/order_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/weapons.hpp"

namespace harness::netplay {

// With no switch set the result is empty, so no override resource gets inserted. One switch is
// enough for a full record: with only bots "+3", host_bots becomes 3 and lag_compensation is set
// to true.
std::optional<::netplay::NetOverrides> nettest_overrides(const std::optional<std::string>& snapshot_hz, bool no_lag_compensation,
                                              const std::optional<std::string>& bots) {
  if (!snapshot_hz && !no_lag_compensation && !bots) return std::nullopt;
  ::netplay::NetOverrides o;
  if (snapshot_hz) o.snapshot_hz = base::parse_f32(*snapshot_hz);
  o.lag_compensation = !no_lag_compensation;
  if (bots) {
    std::string_view t = *bots;
    // One leading plus is dropped, and a sign still standing after it rejects the text: "+4" gives
    // 4, while "+-4", "-4" and "+" leave host_bots at its default.
    if (t.starts_with('+')) t.remove_prefix(1);
    if (!t.empty() && t[0] != '+' && t[0] != '-')
      if (auto v = base::parse_u64(t)) o.host_bots = *v;
  }
  return o;
}

// Pieces replace guns by position, and the shorter list ends the loop: one piece for a class of
// two guns changes the first and keeps the second, and surplus pieces are ignored.
loadout::PawnClass apply_test_class(loadout::PawnClass cls, std::string_view value) {
  const std::vector<std::string_view> pieces = base::split(value, ',');
  for (std::size_t i = 0; i < cls.guns.size() && i < pieces.size(); ++i)
    cls.guns[i] = ::netplay::replaced_entry(std::string(pieces[i]));
  return cls;
}

void nettest_give_streaks(eng::World& world) {
  // The walk runs every frame, so "just given" always means since the last frame.
  std::vector<eng::Entity> fresh;
  for (auto [e, ks] : world.query<const killstreaks::Killstreak>(eng::With<::netplay::RemotePlayer>{},
                                                                 eng::Added<killstreaks::Killstreak>{}))
    fresh.push_back(e);
  const auto* scripts = world.try_resource<NetTestScripts>();
  if (fresh.empty() || !scripts || !scripts->give_streaks) return;
  // The gift is written after the query has ended, so no Killstreak changes while it is being
  // walked. It overwrites held rather than adding to it.
  for (eng::Entity e : fresh) {
    world.get_mut<killstreaks::Killstreak>(e)->held = 0x1f;
    eng::log::info("netplay: test: a friend holds every kill streak");
  }
}

void nettest_class(eng::World& world) {
  // This flag outlives the call and is set only once a local player's class was found, so the
  // system tries again each frame until then and swaps the class a single time.
  bool& done = world.local<bool>();
  if (done) return;
  const auto* scripts = world.try_resource<NetTestScripts>();
  if (!scripts || !scripts->test_class) return;
  const std::string value = *scripts->test_class;
  std::optional<std::pair<eng::Entity, loadout::PawnClass>> first;
  for (auto [e, cls] : world.query<const loadout::PawnClass>(eng::With<movement::LocalPlayer>{},
                                                            eng::Changed<loadout::PawnClass>{})) {
    // A copy is kept so that the loadout can be issued outside the query.
    first.emplace(e, cls);
    break;
  }
  if (!first) return;
  done = true;
  loadout::PawnClass cls = apply_test_class(std::move(first->second), value);
  // These are views, not copies, so the log line has to come before cls is moved into
  // issue_loadout.
  std::vector<std::string_view> specs;
  for (const loadout::ClassGun& g : cls.guns) specs.push_back(g.spec);
  eng::log::info("online: test class: {}", fmt::join(specs, ", "));
  // The loadout is built from the test class now, not at the next spawn.
  loadout::issue_loadout(world, first->first, std::move(cls));
}

// Each snapshot queued at this point gets its extra bytes replaced, and other kinds of outgoing
// message stay as they were.
void nettest_break_snapshots(eng::World& world) {
  const auto* scripts = world.try_resource<NetTestScripts>();
  auto* session = world.try_resource_mut<::netplay::OnlineSession>();
  if (!scripts || !scripts->broken_snapshots || !session) return;
  for (::netplay::Outgoing& o : session->outbox)
    if (auto* s = std::get_if<::netplay::outgoing::Snapshot>(&o)) s->snapshot.extra = {0xFF, 0xFF, 0x01};
}

void NetTestRunsPlugin::build(eng::App& app) {
  if (auto o = nettest_overrides(base::env_text("TARNWICK_NETTEST_SNAPHZ"),
                                 base::env_present("TARNWICK_NETTEST_NOLAGCOMP"),
                                 base::env_text("TARNWICK_NETTEST_BOTS")))
    app.insert_resource(*o);
  NetTestScripts scripts;
  // Only the exact text "1" turns this on; an unset variable or "true" leaves it off.
  scripts.give_streaks = base::env_text("TARNWICK_NETTEST_GIVE") == std::optional<std::string>("1");
  scripts.test_class = base::env_text("TARNWICK_NETTEST_CLASS");
  scripts.broken_snapshots = base::env_text("TARNWICK_NETTEST_BROKEN") == std::optional<std::string>("1");
  if (scripts.give_streaks || scripts.test_class || scripts.broken_snapshots) app.insert_resource(std::move(scripts));
  const eng::Condition host = [](const eng::World& w) { return match::is_host(w); };
  const eng::Condition networked = [](const eng::World& w) { return match::is_host(w) || match::is_guest(w); };
  // The test class is given once the loadout chain has handed out the
  // class it replaces, and before anything fires with it; after the
  // host's word on a guest's pawns, where the networked match ran it.
  app.add_systems(eng::Update, nettest_class)
      .in_set(state::Step::Spawn)
      .run_if(networked)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<harness::netplay::NetTestScripts>();
  // The streaks are given as the host's frame goes out, after the world's
  // inbox and before the chat, where the host's send chain had them.
  app.add_systems(eng::Update, nettest_give_streaks)
      .in_set(::netplay::NetStep::Send)
      .after(::netplay::NetplayOrder::HostWorldInbox)
      .before(::netplay::NetplayOrder::HostChatRelay)
      .run_if(host)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<harness::netplay::NetTestScripts, ::netplay::RemotePlayer>()
      .writes<killstreaks::Killstreak>();
  // The snapshots are spoilt once the frame has queued everything, before it goes out.
  app.add_systems(eng::Last, nettest_break_snapshots)
      .in_set(state::Step::Relay)
      .before(online::OnlineOrder::NetplayToOnline)
      .run_if(host)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<harness::netplay::NetTestScripts>()
      .writes<::netplay::OnlineSession>();
}

}  // namespace harness::netplay
