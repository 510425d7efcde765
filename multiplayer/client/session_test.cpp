// Client sessions and browsers against a relay on loopback in this process,
// and against a scripted relay that sends what a real one never would.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "base/fs.hpp"
#include "multiplayer/client/session.hpp"
#include "multiplayer/protocol/lobby.hpp"
#include "multiplayer/relay/server.hpp"
#include "testing/scratch_dir.hpp"

namespace multiplayer::client {
namespace {

using namespace std::chrono_literals;
using namespace multiplayer::protocol;
using transport::Clock;
using transport::Udp;

// The outermost message alone. The `why` helper below uses to_string, which adds the causes.
std::string err(const base::Error& e) { return e.message(); }

// Suspends the coroutine and not the thread, so the relay and the sessions on the same io_context
// go on working meanwhile.
asio::awaitable<void> sleep_for(asio::io_context& io, std::chrono::milliseconds d) {
  asio::steady_timer t(io, d);
  co_await t.async_wait(asio::use_awaitable);
}

// Takes just the port from the endpoint; the host part is fixed to loopback.
std::string address_of(const Udp::endpoint& ep) { return fmt::format("127.0.0.1:{}", ep.port()); }

// An io_context with something listening on an ephemeral loopback port and
// a relay endpoint record that trusts its certificate through a file.
struct Loop {
  // Declared first and so destroyed after the other members, since the server endpoint is built on
  // it.
  asio::io_context io;
  testing::ScratchDir dir{"tw_session"};
  // A new identity for each Loop: another call to relay_certificate gives a certificate that
  // clients of this one won't trust.
  transport::RelayIdentity id = *transport::relay_certificate();
  std::shared_ptr<transport::Endpoint> server;
  RelayEndpoint relay;

  Loop() {
    // Port 0 lets the system choose, so tests running side by side don't collide. The real port is
    // read back through local_endpoint once the socket is bound.
    server = *transport::server_endpoint(io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0), id.certificate,
                                         id.private_key);
    const auto cert = dir.path() / "relay.der";
    EXPECT_TRUE(base::atomic_write_file(cert, id.certificate));
    // With the file named and no built-in certificate, a client here goes through the cert_file
    // branch of load_relay_certificate.
    relay = RelayEndpoint{"test", address_of(server->local_endpoint()), cert, std::nullopt};
  }

  // Runs the body as a coroutine on the loop's io_context and blocks until it is over or 30
  // seconds have gone by. Inside a body a failed precondition is an EXPECT followed by co_return,
  // because gtest's ASSERT macros use a plain return, which a coroutine can't contain.
  template <class F>
  void run(F body) {
    // Stays false if the body throws or hangs, so the check after the run catches both.
    bool done = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          // Sessions held by the body are destroyed when it returns, so they close before the
          // server does.
          co_await body();
          server->close();
          // Gives the other coroutines a moment to see the close and finish before the loop is
          // stopped.
          co_await sleep_for(io, 50ms);
          done = true;
          // Needed because pending timers or reads could otherwise keep run_for busy for its full
          // 30 seconds.
          io.stop();
        },
        [](std::exception_ptr e) {
          // asio calls this handler on success too, with a null exception pointer.
          if (!e) return;
          try {
            std::rethrow_exception(e);
          } catch (const std::exception& x) {
            ADD_FAILURE() << "the test body threw: " << x.what();
          }
        });
    // The bound has to stay above the longest wait in a test, such as the 8 seconds a join takes
    // to give up on a silent relay.
    io.run_for(30s);
    EXPECT_TRUE(done) << "the test did not finish in time";
  }
};

// The real relay, served on the same io_context as its clients. `handle` gives a test direct
// access to the relay's rooms, which RelayRefusals uses to fill one.
struct RelayLoop : Loop {
  relay::RelayHandle handle = relay::new_handle();
  RelayLoop() { asio::co_spawn(io, relay::serve(server, handle), asio::detached); }
};

// A relay that answers every hello with the frames it is given, then keeps
// the connection open until the test ends.
struct ScriptedLoop : Loop {
  // Filled by script() after construction. That is early enough, because the accepting coroutine
  // doesn't run before run() drives the io_context.
  std::vector<Bytes> frames;
  // Holds a reference to each connection, since the answer coroutine lets go of its own when the
  // last frame is written.
  std::vector<std::shared_ptr<transport::Connection>> held;
  ScriptedLoop() {
    asio::co_spawn(
        io,
        [this]() -> asio::awaitable<void> {
          // Ends when accept() gives nothing more. Each connection is answered in a coroutine of
          // its own, so a slow one doesn't hold up the next.
          while (auto incoming = co_await server->accept()) {
            auto c = incoming->accept();
            if (!c) continue;
            held.push_back(*c);
            asio::co_spawn(io, answer(*c), asio::detached);
          }
        },
        asio::detached);
  }
  asio::awaitable<void> answer(std::shared_ptr<transport::Connection> c) {
    if (!co_await c->accept_stream(Clock::now() + 5s)) co_return;
    // The hello is read to keep the order of a real exchange but isn't decoded, so the same frames
    // go out whatever was asked.
    if (!co_await transport::read_control_frame(*c, Clock::now() + 5s)) co_return;
    // The results of the writes are ignored: a client that closes halfway through the script is
    // what some tests want.
    for (const Bytes& f : frames) co_await transport::write_control_frame(*c, f, Clock::now() + 5s);
  }
  // Adds to the frames already there, so a loop that is meant for one case must not be reused for
  // another.
  void script(const std::vector<RelayControl>& messages) {
    for (const auto& m : messages) frames.push_back(*encode_relay_control(m));
  }
};

InputCmd command(std::uint32_t seq) {
  InputCmd c;
  c.sequence = seq;
  return c;
}

// Text for a failed expectation, causes included. It is empty on success, so it can be streamed
// without a check.
template <class R>
std::string why(const R& r) {
  return r ? std::string() : r.error().to_string();
}

const Listing kListing{"war", "mp_drillyard", 2, 8, 0, 0, 1, ""};
// Asks for "war", the first field of kListing, so it finds the listed lobby. The "sd" query below
// is its counterpart and must find nothing.
const RelayControl kFindWar = control::FindLobbies{LobbyQuery{"war", std::nullopt, true, 0}};
const RelayControl kListSd = control::ListLobbies{LobbyQuery{"sd", std::nullopt, false, 0}};
const Hello kHostHello = hello::Host{"mp_lobby"};
const LobbyCode kUnknownCode = LobbyCode::from("22222222");
const LobbyCode kSomeCode = LobbyCode::from("ABCD2345");
// These five repeat the wording of the role checks in the session word for word; a change to one
// side has to be made on the other.
const std::string kHostInputs = "host applies its own local inputs directly";
const std::string kHostSnapshots = "only host sends snapshots to players";
const std::string kMessageRoles = "players message the host; the host messages players";
const std::string kElections = "only the host calls an election";
const std::string kListings = "only the host lists a lobby";

void expect_refused(const base::Result<void>& r, const std::string& words) {
  EXPECT_FALSE(r) << words;
  // Reading error() of a result that succeeded isn't allowed, and EXPECT_FALSE doesn't stop the
  // function, hence the second test.
  if (!r) {
    EXPECT_EQ(r.error().message(), words);
  }
}

std::vector<InputCmd> one_command(std::uint32_t seq) { return {command(seq)}; }
// Two consecutive sequence numbers: 7 gives commands 7 and 8.
std::vector<InputCmd> two_commands(std::uint32_t seq) { return {command(seq), command(seq + 1)}; }

// Waits until the session has a control message or has ended.
asio::awaitable<std::optional<RelayControl>> next(Session& s) {
  auto m = co_await s.recv_control();
  co_return m;
}

// Follows one room from opening to its end through the real relay. The steps build on each other:
// ids are given out in order of joining, and each control message must be read before the next is
// expected, because the queue keeps them in order.
TEST(ClientSession, HostAndPlayerThroughTheRelay) {
  RelayLoop loop;
  loop.run([&]() -> asio::awaitable<void> {
    auto host = co_await Session::connect(loop.io, loop.relay, kHostHello);
    EXPECT_TRUE(host) << why(host);
    // The rest of the body dereferences the host, so it stops here; the failure has been recorded
    // already.
    if (!host) co_return;
    Session& h = **host;
    EXPECT_EQ(h.peer_id(), 0);
    EXPECT_TRUE(h.code() && h.invite());
    EXPECT_EQ(h.map(), std::string("mp_lobby"));
    // The join below is made with this code and can't go on without it.
    if (!h.code()) co_return;

    const Hello join = hello::JoinCode{*h.code()};
    auto player = co_await Session::connect(loop.io, loop.relay, join);
    EXPECT_TRUE(player) << why(player);
    if (!player) co_return;
    Session& p = **player;
    EXPECT_EQ(p.peer_id(), 1);
    EXPECT_EQ(p.room(), h.room());
    EXPECT_FALSE(p.code());
    // The PeerJoined has to be taken from the queue here, or the later reads of the host's
    // messages would get it instead.
    auto joined = co_await next(h);
    EXPECT_TRUE(joined && *joined == RelayControl(control::PeerJoined{1}));

    // Each side is refused what the relay would punish, before anything is sent.
    expect_refused(h.send_inputs(one_command(1)), kHostInputs);
    // The right role but a bad target: the host may not address itself. The next call has a valid
    // target and the wrong role; both end in the same message.
    expect_refused(h.send_snapshot(0, Snapshot{}), kHostSnapshots);
    expect_refused(p.send_snapshot(1, Snapshot{}), kHostSnapshots);
    const Bytes one(1, 1);
    // Player to player is refused, even though the room has no peer 3: the check looks at roles
    // and not at who is present.
    auto r1 = co_await p.send_message(3, one);
    expect_refused(r1, kMessageRoles);
    auto r2 = co_await h.send_message(0, one);
    expect_refused(r2, kMessageRoles);
    auto r3 = co_await p.call_election();
    expect_refused(r3, kElections);
    // A named value, because list_lobby is a coroutine that keeps a reference to it. The same goes
    // for `one` above and `find` further down.
    const std::optional<Listing> no_listing;
    auto r4 = co_await p.list_lobby(no_listing);
    expect_refused(r4, kListings);

    // Inputs reach the host with the player's id; snapshots reach their target.
    EXPECT_TRUE(p.send_inputs(two_commands(7)));
    auto delivery = co_await h.recv_packet();
    EXPECT_TRUE(delivery && std::holds_alternative<gameplay::InputDelivery>(*delivery));
    if (delivery && std::holds_alternative<gameplay::InputDelivery>(*delivery)) {
      // The player didn't send this id. What it sent was plain Inputs, and the sender appears on
      // delivery.
      EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivery).sender, 1);
      EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivery).commands.size(), 2u);
    }
    // The target is left unset; send_snapshot fills in the 1 that is checked on arrival.
    Snapshot s;
    s.tick = 77;
    PawnState pawn;
    pawn.id = 4;
    pawn.position[0] = 1;
    pawn.position[2] = 3;
    s.pawns.push_back(pawn);
    EXPECT_TRUE(h.send_snapshot(1, s));
    auto snap = co_await p.recv_packet();
    EXPECT_TRUE(snap && std::holds_alternative<Snapshot>(*snap));
    if (snap && std::holds_alternative<Snapshot>(*snap)) {
      EXPECT_EQ(std::get<Snapshot>(*snap).tick, 77u);
      EXPECT_EQ(std::get<Snapshot>(*snap).target, 1);
      EXPECT_EQ(std::get<Snapshot>(*snap).pawns.size(), 1u);
    }

    // Lobby messages both ways, the host writing to every player.
    const Bytes start = *encode_lobby_message(lobby::Start{});
    EXPECT_TRUE(co_await h.send_message(kEveryPlayer, start));
    auto to_player = co_await next(p);
    // The id in a message is the addressee on the way out and the sender on arrival. Sent to
    // kEveryPlayer, it reaches the player marked 0, for the host.
    EXPECT_TRUE(to_player && *to_player == RelayControl(control::Message{0, start}));
    EXPECT_TRUE(co_await p.send_message(0, start));
    auto to_host = co_await next(h);
    EXPECT_TRUE(to_host && *to_host == RelayControl(control::Message{1, start}));

    // The host lists the lobby and a browser finds it.
    const Listing listing = kListing;
    const std::optional<Listing> some_listing = listing;
    EXPECT_TRUE(co_await h.list_lobby(some_listing));
    // list_lobby returns once the frame is written and no answer follows, so the relay needs a
    // moment to apply it before the browser asks.
    co_await sleep_for(loop.io, 100ms);
    auto browser = co_await Browser::connect(loop.io, loop.relay);
    EXPECT_TRUE(browser) << why(browser);
    if (!browser) co_return;
    const RelayControl find = kFindWar;
    auto found = co_await (*browser)->list(find);
    EXPECT_TRUE(found) << why(found);
    EXPECT_TRUE(found && found->entries.size() == 1u);
    if (found && found->entries.size() == 1u) {
      EXPECT_EQ(found->total, 1);
      EXPECT_EQ(found->entries[0].room, h.room());
      // The host counts as a member: host and one player make 2.
      EXPECT_EQ(found->entries[0].members, 2);
    }
    const RelayControl list_sd = kListSd;
    // A second request over the same browser connection. An empty answer is a success with no
    // entries, and the connection stays open.
    auto none = co_await (*browser)->list(list_sd);
    EXPECT_TRUE(none && none->entries.empty() && none->total == 0);
    EXPECT_FALSE((*browser)->is_closed());

    // A second player joins from the list; it leaves and the host hears it.
    const Hello from_list = hello::JoinListed{h.room()};
    auto listed = co_await Session::connect(loop.io, loop.relay, from_list);
    EXPECT_TRUE(listed) << why(listed);
    if (!listed) co_return;
    // Id 1 is still held by the first player, so the second gets 2.
    EXPECT_EQ((*listed)->peer_id(), 2);
    auto joined_2 = co_await next(h);
    EXPECT_TRUE(joined_2 && *joined_2 == RelayControl(control::PeerJoined{2}));
    // Destroying the session closes its connection, which the relay turns into a PeerLeft for the
    // host.
    listed->reset();
    auto left = co_await next(h);
    EXPECT_TRUE(left && *left == RelayControl(control::PeerLeft{2}));

    // The host leaves while the player is connected: the player's session ends.
    host->reset();
    auto after = co_await next(p);
    // None here means that the player's reader has ended, with no message left in the queue.
    EXPECT_FALSE(after);
    EXPECT_TRUE(p.is_closed());
    // The player still has id 1, so the role check passes and the failure comes from sending on a
    // closed connection.
    auto sent = p.send_inputs(one_command(9));
    EXPECT_FALSE(sent);
  });
}

// A relay that refuses: the wrong certificate, a full room, a code nobody has.
TEST(ClientSession, RelayRefusals) {
  // One loop serves the whole test, so the cases share a room. The order matters: the room is
  // filled after the certificate cases, and the unknown code is tried last.
  RelayLoop loop;
  loop.run([&]() -> asio::awaitable<void> {
    auto host = co_await Session::connect(loop.io, loop.relay, kHostHello);
    EXPECT_TRUE(host);
    if (!host || !(*host)->code()) co_return;

    // A certificate of another relay is not trusted, and nothing falls back.
    auto other = *transport::relay_certificate();
    const auto wrong = loop.dir.path() / "other.der";
    EXPECT_TRUE(base::atomic_write_file(wrong, other.certificate));
    RelayEndpoint impostor = loop.relay;
    // The address stays right and just the certificate differs, so the TLS handshake is what must
    // fail.
    impostor.cert_file = wrong;
    const Hello join = hello::JoinCode{*(*host)->code()};
    // Starts with a kind that none of the cases below expects.
    ConnectFailure why = ConnectFailure::Invalid;
    auto refused = co_await Session::connect(loop.io, impostor, join, &why);
    EXPECT_FALSE(refused);
    // The client itself rejects the certificate here, which is why close_failure must not require
    // that the relay closed the connection.
    EXPECT_EQ(why, ConnectFailure::Untrusted);

    // A certificate file that cannot be read names its path.
    RelayEndpoint missing = loop.relay;
    missing.cert_file = loop.dir.path() / "absent.der";
    auto unread = co_await Session::connect(loop.io, missing, join, &why);
    EXPECT_FALSE(unread);
    // Setup, because loading the certificate comes before the first dial.
    EXPECT_EQ(why, ConnectFailure::Setup);
    if (!unread) {
      // The message names the path; the system's reason is in the cause, which err() leaves out.
      EXPECT_EQ(err(unread.error()), std::string("Couldn't read the relay certificate " + missing.cert_file->string()));
    }

    // Fill the room with members the relay's tables hold directly.
    struct Member : relay::Link {
      bool is_closed = false;
      void close(std::uint64_t, std::string_view) override { is_closed = true; }
      bool closed() const override { return is_closed; }
      std::chrono::nanoseconds rtt() const override { return 10ms; }
      std::uint64_t lost_packets() const override { return 0; }
      std::uint64_t sent_packets() const override { return 1; }
      void send_datagram(std::span<const std::uint8_t>) override {}
    };
    // The host already takes one place, so kMaxMembers - 1 more fill the room. The counter is also
    // used in the address key, so that each member joins from a different address.
    for (std::uint8_t i = 0; i < relay::kMaxMembers - 1; ++i) {
      relay::Member m{std::make_shared<Member>(), std::make_shared<relay::ControlQueue>(),
                      std::make_shared<relay::PeerCell>(0)};
      auto w = relay::join_room(loop.handle, join, m,
                                relay::AddressKey::ipv4({10, 1, 0, i}));
      EXPECT_TRUE(w);
    }
    // A full lobby is a refusal with its reason; a code no lobby has is the
    // relay's no-such-lobby answer.
    auto full = co_await Session::connect(loop.io, loop.relay, join, &why);
    EXPECT_FALSE(full);
    // The relay says this after the handshake succeeded, so it reaches the client as a close with
    // a reason while it waits for its welcome.
    EXPECT_EQ(why, ConnectFailure::Refused);
    if (!full) {
      // to_string joins the message and its cause with a colon, so this checks that the relay's
      // own reason gets through to the player.
      EXPECT_EQ(full.error().to_string(), "the relay refused the connection: " + std::string(relay::kLobbyFull));
    }

    const Hello unknown = hello::JoinCode{kUnknownCode};
    auto nobody = co_await Session::connect(loop.io, loop.relay, unknown, &why);
    EXPECT_FALSE(nobody);
    // Told apart from Refused by the relay's close code, not by the text of the reason.
    EXPECT_EQ(why, ConnectFailure::NoSuchLobby);
    const Hello browse_hello = hello::Browse{};
    // Refused on the client before it contacts the relay, so the full room plays no part.
    auto browse = co_await Session::connect(loop.io, loop.relay, browse_hello);
    EXPECT_FALSE(browse);
    if (!browse) {
      EXPECT_EQ(err(browse.error()), std::string("browsing is a Browser, not a Session"));
    }
  });
}

// A relay address where nothing answers (a socket that takes every packet
// and says nothing) is "no answer", not a refusal nor a missing lobby.
TEST(ClientSession, NothingAnswering) {
  Loop loop;
  // Must stay open for the whole test: on a closed port the system could report that nobody
  // listens, which isn't the silence wanted here.
  asio::ip::udp::socket mute(loop.io, Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  RelayEndpoint nowhere = loop.relay;
  nowhere.address = address_of(mute.local_endpoint());
  loop.run([&]() -> asio::awaitable<void> {
    ConnectFailure why = ConnectFailure::Invalid;
    auto joined = co_await Session::connect(loop.io, nowhere, kHostHello, &why);
    EXPECT_FALSE(joined);
    // Comes after about 8 seconds, the no_answer limit of kJoinPatience, so this test is slow by
    // design.
    EXPECT_EQ(why, ConnectFailure::NoAnswer);
  });
}

// Leads the search to its last source by giving neither a file nor a built-in certificate, and
// points that source at a file that doesn't exist.
TEST(ClientSession, NoCertificateAnywhere) {
  testing::ScratchDir dir{"tw_nocert"};
  const char* old = std::getenv("TARNWICK_RELAY_CERT");
  // Copied at once, because the pointer from getenv may no longer hold the old value after setenv.
  const std::string saved = old ? old : "";
  ::setenv("TARNWICK_RELAY_CERT", (dir.path() / "none.der").c_str(), 1);
  auto cert = load_relay_certificate(RelayEndpoint{"x", "127.0.0.1:1", std::nullopt, std::nullopt});
  // Restored before the first ASSERT, which would leave the test early and let the changed
  // variable leak into later tests. A variable that was unset is removed again and not set to an
  // empty string.
  if (old)
    ::setenv("TARNWICK_RELAY_CERT", saved.c_str(), 1);
  else
    ::unsetenv("TARNWICK_RELAY_CERT");
  ASSERT_FALSE(cert);
  EXPECT_EQ(err(cert.error()), std::string("No relay certificate: nobody is hosting through this relay."));
  // Static, as the endpoint record holds just a view of these bytes.
  static const std::uint8_t builtin[] = {1, 2, 3};
  auto carried = load_relay_certificate(RelayEndpoint{"x", "127.0.0.1:1", std::nullopt, std::span(builtin)});
  ASSERT_TRUE(carried);
  // The built-in certificate comes before the shared file, so the result doesn't depend on what
  // the environment names.
  EXPECT_EQ(*carried, (Bytes{1, 2, 3}));
}

// Calls the check directly, one row for each way a welcome can fit or fail. For a host, the
// failing rows each change one thing in the accepted row: map, peer id, code or invite.
TEST(ClientSession, WelcomeChecks) {
  const Secret secret{};
  const LobbyCode code = LobbyCode::from("ABCD2345");
  // The room is always 42 here; rows that need another number spell the Welcome out. Room 43
  // passes for a code join, which can't know the number, and fails for a listed join that named
  // 42.
  auto host_welcome = [&](PeerId peer, std::string map, bool invite, bool with_code) {
    return control::Welcome{42, peer, std::move(map), invite ? std::optional(secret) : std::nullopt,
                            with_code ? std::optional(code) : std::nullopt};
  };
  struct Case {
    Hello hello;
    control::Welcome welcome;
    const char* error;  // null: accepted
  };
  const std::vector<Case> cases = {
      {hello::Host{"mp_lobby"}, host_welcome(0, "mp_lobby", true, true), nullptr},
      {hello::Host{"mp_lobby"}, host_welcome(0, "mp_other", true, true), "invalid host welcome"},
      {hello::Host{"mp_lobby"}, host_welcome(1, "mp_lobby", true, true), "invalid host welcome"},
      {hello::Host{"mp_lobby"}, host_welcome(0, "mp_lobby", true, false), "invalid host welcome"},
      {hello::Host{"mp_lobby"}, host_welcome(0, "mp_lobby", false, true), "invalid host welcome"},
      {hello::JoinCode{code}, host_welcome(3, "mp_lobby", false, false), nullptr},
      {hello::JoinCode{code}, control::Welcome{43, 3, "m", std::nullopt, std::nullopt}, nullptr},
      {hello::JoinCode{code}, host_welcome(0, "mp_lobby", false, false), "invalid player welcome"},
      {hello::JoinCode{code}, host_welcome(2, "mp_lobby", false, true), "invalid player welcome"},
      {hello::JoinListed{42}, host_welcome(2, "m", false, false), nullptr},
      {hello::JoinListed{42}, control::Welcome{43, 2, "m", std::nullopt, std::nullopt}, "invalid player welcome"},
      {hello::JoinListed{42}, host_welcome(2, "m", true, false), "invalid player welcome"},
      {hello::JoinInvite{42, secret}, host_welcome(5, "m", false, false), nullptr},
      {hello::JoinInvite{42, secret}, control::Welcome{41, 5, "m", std::nullopt, std::nullopt},
       "invalid player welcome"},
      {hello::Browse{}, host_welcome(5, "m", false, false), "browsing is a Browser, not a Session"},
  };
  // The index is printed with a failure, since the rows have no names.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = check_welcome(cases[i].hello, cases[i].welcome);
    if (cases[i].error == nullptr) {
      EXPECT_TRUE(r) << "case " << i;
    } else {
      ASSERT_FALSE(r) << "case " << i;
      // Compares the text and not the pointers, because the left side is a std::string.
      EXPECT_EQ(err(r.error()), cases[i].error) << "case " << i;
    }
  }
}

// Checks both effects of accept_control: its answer and what it leaves in the peer id. Refused
// messages must leave the id as it was.
TEST(ClientSession, ReaderAcceptsByRole) {
  struct Case {
    PeerId own;
    RelayControl message;
    bool accepted;
    // The peer id expected after the call. It differs from `own` in just two rows, the two ends of
    // a HostSwap.
    PeerId after;
  };
  const std::vector<Case> cases = {
      {0, control::PeerJoined{3}, true, 0},
      {2, control::PeerJoined{3}, false, 2},
      {0, control::PeerLeft{3}, true, 0},
      {2, control::PeerLeft{3}, false, 2},
      {0, control::Message{3, {1}}, true, 0},
      {0, control::Message{0, {1}}, false, 0},
      {2, control::Message{0, {1}}, true, 2},
      {2, control::Message{3, {1}}, false, 2},
      {0, control::HostSwap{5}, true, 5},  // this host handed the role over
      {5, control::HostSwap{5}, true, 0},  // this player is the new host
      {7, control::HostSwap{5}, true, 7},  // others keep their id
      {0, control::HostSwap{0}, true, 0},
      {3, control::HostSwap{0}, true, 3},
      {0, control::HostSwap{std::nullopt}, true, 0},
      {0, control::Welcome{}, false, 0},
      {2, control::CallElection{}, false, 2},
      {2, control::ListLobbies{}, false, 2},
      {2, control::Lobbies{}, false, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh id for each row, so that a swap in one doesn't carry over to the next.
    std::atomic<PeerId> own{cases[i].own};
    EXPECT_EQ(accept_control(cases[i].message, own), cases[i].accepted) << "case " << i;
    EXPECT_EQ(own.load(), cases[i].after) << "case " << i;
  }
  // After handing the host role over, the old host takes messages only from the host.
  std::atomic<PeerId> old_host{0};
  EXPECT_TRUE(accept_control(control::HostSwap{5}, old_host));
  EXPECT_TRUE(accept_control(control::Message{0, {1}}, old_host));
  EXPECT_FALSE(accept_control(control::PeerJoined{6}, old_host));
}

// The receiving side of the role rules: inputs go to the host with a non-zero sender, snapshots to
// the player they name, and plain Inputs to nobody.
TEST(ClientSession, ReceivedPacketsByRole) {
  Snapshot to_two;
  // One snapshot serves three rows: peer 2 takes it, peer 3 and the host refuse it.
  to_two.target = 2;
  struct Case {
    PeerId own;
    Gameplay packet;
    const char* error;
  };
  const std::vector<Case> cases = {
      {0, gameplay::InputDelivery{3, {}}, nullptr},
      {0, gameplay::InputDelivery{0, {}}, "unexpected input delivery"},
      {2, gameplay::InputDelivery{3, {}}, "unexpected input delivery"},
      {2, to_two, nullptr},
      {3, to_two, "unexpected snapshot delivery"},
      {0, to_two, "unexpected snapshot delivery"},
      {2, gameplay::Inputs{}, "unexpected relay packet"},
      {0, gameplay::Inputs{}, "unexpected relay packet"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = check_received(cases[i].own, cases[i].packet);
    if (cases[i].error == nullptr) {
      EXPECT_TRUE(r) << "case " << i;
    } else {
      ASSERT_FALSE(r) << "case " << i;
      EXPECT_EQ(err(r.error()), cases[i].error) << "case " << i;
    }
  }
}

// A relay that answers a host with another map's Welcome, or with something
// that is no Welcome at all.
TEST(ClientSession, WrongWelcomesAreRefused) {
  // Both answers decode as control messages, so it is the checks after decoding that must refuse
  // them: the first fails check_welcome, the second isn't a Welcome.
  struct Case {
    RelayControl first;
    const char* error;
  };
  const std::vector<Case> cases = {
      {control::Welcome{9, 0, "mp_other", Secret{}, LobbyCode::from("ABCD2345")}, "invalid host welcome"},
      {control::HostSwap{std::nullopt}, "relay did not send welcome"},
  };
  for (const auto& c : cases) {
    // A new relay for each case, because script() adds frames and a stopped io_context would not
    // run the next body.
    ScriptedLoop loop;
    loop.script({c.first});
    loop.run([&]() -> asio::awaitable<void> {
      auto s = co_await Session::connect(loop.io, loop.relay, kHostHello);
      EXPECT_FALSE(s);
      if (!s) {
        EXPECT_EQ(err(s.error()), c.error);
      }
    });
  }
}

// A relay that sends more control messages than the session holds while the
// game reads none: the reader stops and closes the connection.
TEST(ClientSession, FullIncomingQueueEndsTheSession) {
  ScriptedLoop loop;
  // The session becomes peer 2, so the messages from 0 that follow pass the role check and it is
  // really the queue limit that ends it.
  std::vector<RelayControl> script = {control::Welcome{9, 2, "mp_lobby", std::nullopt, std::nullopt}};
  // One more than kIncomingControlQueue: 32 are stored and the 33rd stops the reader.
  for (int i = 0; i < 33; ++i) script.push_back(control::Message{0, {1}});
  loop.script(script);
  loop.run([&]() -> asio::awaitable<void> {
    const Hello join = hello::JoinCode{kSomeCode};
    auto s = co_await Session::connect(loop.io, loop.relay, join);
    EXPECT_TRUE(s);
    if (!s) co_return;
    // Waits up to 100 times 20 ms, two seconds, without reading a message; reading would make room
    // and the queue would never fill.
    for (int i = 0; i < 100 && !(*s)->is_closed(); ++i) co_await sleep_for(loop.io, 20ms);
    EXPECT_TRUE((*s)->is_closed());
    // What was queued is still read; then the session has nothing more.
    int read = 0;
    while (co_await (*s)->recv_control()) ++read;
    // The stored messages survive the close. The 33rd is lost, as the reader stops before queuing
    // it.
    EXPECT_EQ(read, 32);
  });
}

// Scripts whole page sequences to test where Browser::list stops: at the last page, at the entry
// limit and at a message of another kind.
TEST(ClientSession, BrowserPages) {
  auto page = [](std::size_t n, bool last, std::uint16_t total = 0) {
    control::Lobbies p;
    p.last = last;
    p.total = total;
    // Rooms are numbered from 1 within each page, so numbers repeat across pages; list doesn't
    // compare them.
    for (std::size_t i = 0; i < n; ++i) p.entries.push_back(LobbyEntry{i + 1, Listing{"war", "m", 1, 8, 0, 0, 1, ""}, 1, 0});
    return RelayControl(p);
  };
  struct Case {
    std::vector<RelayControl> script;
    std::size_t entries;
    std::uint16_t total;
    const char* error;
  };
  std::vector<RelayControl> twelve, thirteen;
  // Eleven pages of 10 make 110 entries, one page short of the limit of 120. Both scripts start
  // from these.
  for (int i = 0; i < 11; ++i) twelve.push_back(page(10, false));
  // Copied before the closing page is added, so this script can go on past the limit.
  thirteen = twelve;
  // The twelfth page brings it to exactly 120, which is still allowed. The total of 130 shows that
  // a relay may know of more lobbies than it sends.
  twelve.push_back(page(10, true, 130));
  thirteen.push_back(page(10, false));
  // The entry too many: 120 are held by now, and 120 + 1 fails the list even though this page is
  // the last.
  thirteen.push_back(page(1, true, 130));
  const std::vector<Case> cases = {
      {{page(0, true, 0)}, 0, 0, nullptr},
      {twelve, 120, 130, nullptr},
      {thirteen, 0, 0, "relay sent too many lobbies"},
      {{page(3, false), control::HostSwap{std::nullopt}}, 0, 0, "relay sent something other than lobbies"},
  };
  for (const auto& c : cases) {
    ScriptedLoop loop;
    // The scripted relay sends after the hello; the browser's request is read as nothing.
    loop.script(c.script);
    loop.run([&]() -> asio::awaitable<void> {
      auto b = co_await Browser::connect(loop.io, loop.relay);
      EXPECT_TRUE(b);
      if (!b) co_return;
      // The frames are already on their way when this is sent, since the scripted relay waits just
      // for the hello. They stay in the control stream until list reads them.
      const RelayControl ask = control::ListLobbies{LobbyQuery{}};
      auto r = co_await (*b)->list(ask);
      if (c.error == nullptr) {
        EXPECT_TRUE(r) << why(r);
        if (r) {
          EXPECT_EQ(r->entries.size(), c.entries);
          EXPECT_EQ(r->total, c.total);
        }
      } else {
        // A failed list gives no partial result: the entries gathered before the bad page are not
        // returned.
        EXPECT_FALSE(r);
        if (!r) {
          EXPECT_EQ(err(r.error()), c.error);
        }
      }
    });
  }
}

}  // namespace
}  // namespace multiplayer::client
