// The online session task: one relay session from opening or joining a
// lobby until the player leaves or the connection ends, on its own thread
// and runtime, talking to the game only through the two channels.
#include <random>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "engine/core/log.hpp"
#include "game/online/online.hpp"
#include "multiplayer/client/session.hpp"
#include "multiplayer/relay/rooms.hpp"

namespace online {

namespace {

using multiplayer::client::ConnectFailure;
using multiplayer::client::Session;
namespace mo = multiplayer::online;

// The lobby version without its low eight bits: a version of 0x0503 gives 5. on_lobby_bytes
// compares it with the second byte of a message, so versions that differ only in the low byte
// count as one format.
constexpr std::uint8_t kLobbyFormat = static_cast<std::uint8_t>(mp::kLobbyVersion >> 8);

// Shared by the session task and the bell's function. Handlers already posted may run after the
// session is gone, so they hold this through a shared pointer and look for null instead of holding
// the session itself.
struct Wake {
  Session* session = nullptr;  // touched on the runtime's thread only
};

// A host gets up to two attempts, with a local relay started between them; a join gets one. The
// record is held by reference across every suspension, so the caller must keep it alive until the
// task is over.
asio::awaitable<base::Result<std::unique_ptr<Session>>> connect(asio::io_context& io, StartRecord& record) {
  // Nothing answers at the built-in entry: say what to set instead of waiting on it.
  if (record.relay == mo::builtin_relay_endpoint()) {
    eng::log::info("online: no relay is set up ({})", mo::kNoRelayHowTo);
    co_return base::fail(std::string(mo::kNoRelaySetUp));
  }
  ConnectFailure why = ConnectFailure::Setup;
  if (std::holds_alternative<start::Host>(record.start)) {
    const mp::Hello hello = mp::hello::Host{"mp_lobby"};
    auto first = co_await Session::connect(io, record.relay, hello, &why);
    if (first) co_return std::move(first);
    // Only a relay that is not there is started here: one that answered
    // (refused, or failed the certificate) runs, and keeps its port and the
    // certificate it wrote.
    if (why != ConnectFailure::Setup && why != ConnectFailure::NoAnswer)
      co_return std::unexpected(connect_failure_error(why, first.error(), false));
    // Only a relay on this machine can be started from here; for a remote one the first attempt's
    // error is the answer.
    if (!mo::relay_is_local(record.relay))
      co_return base::fail(base::Error("Couldn't reach the relay", first.error()));
    eng::log::info("online: no relay at {} ({}); starting one", record.relay.address, first.error().to_string());
    auto address = mo::resolve_relay_address(record.relay);
    if (!address) co_return std::unexpected(address.error());
    if (auto started = mo::start_test_relay(*address); !started) co_return std::unexpected(started.error());
    // The same hello goes to the relay just started. This attempt is final: whatever the reason
    // for failing, the player reads the one text below, with the session's error as its cause.
    auto second = co_await Session::connect(io, record.relay, hello, &why);
    if (second) co_return std::move(second);
    co_return base::fail(base::Error("Couldn't open a lobby", second.error()));
  }
  mp::Hello hello;
  // Kept for the failure path too: "check the code" is of use only to a player who typed one.
  const bool by_code = std::holds_alternative<start::JoinCode>(record.start);
  if (by_code)
    hello = mp::hello::JoinCode{std::get<start::JoinCode>(record.start).code};
  else
    hello = mp::hello::JoinListed{std::get<start::JoinListed>(record.start).room};
  auto joined = co_await Session::connect(io, record.relay, hello, &why);
  if (joined) co_return std::move(joined);
  co_return std::unexpected(connect_failure_error(why, joined.error(), by_code));
}

// A lobby message, or the reply to one in another game's format.
asio::awaitable<void> on_lobby_bytes(Session& session, StartRecord& record, mp::PeerId from,
                                     const mp::Bytes& bytes) {
  // Decoding comes first, so the format check below sees only bytes that this build could not
  // read.
  auto message = mp::decode_lobby_message(bytes);
  if (message) {
    record.events.send(event::Message{std::move(*message), from});
    co_return;
  }
  // Both bytes must be there before they are read. A message with our own format byte that still
  // fails to decode is damaged, not from another version, and falls through to the warning.
  if (bytes.size() >= 2 && bytes[0] == 'L' && bytes[1] != kLobbyFormat) {
    eng::log::info("online: player {} is on another version of the game (lobby format {} here, {} there)", from,
                   kLobbyFormat, bytes[1]);
    // Peer 0 is the host. It answers the sender, and a failed send is ignored here because the
    // session loop notices a closed connection by itself. A guest has nobody to refuse, so it
    // tells its own game that it was refused.
    if (session.peer_id() == 0) {
      // A refusal for its version, written in the sender's own format.
      mp::Bytes refusal(4);
      refusal[0] = 'L';
      // The sender's own format byte is echoed, since a reply marked with ours would look as
      // foreign to the sender as its message did here.
      refusal[1] = bytes[1];
      refusal[2] = 5;
      refusal[3] = 1;
      (void)co_await session.send_message(from, refusal);
    } else {
      record.events.send(event::Message{mp::lobby::Refused{mp::Refusal::Version}, from});
    }
    co_return;
  }
  eng::log::warn("online: bad lobby message from {}: {}", from, message.error().to_string());
}

// Returns success only when the game has closed the command channel; a failed connect, a failed
// reliable send or a lost connection returns an error. run_online_thread turns that result into
// the text of the last event.
asio::awaitable<base::Result<void>> online_session_task(asio::io_context& io, StartRecord& record,
                                                        std::shared_ptr<Wake> wake) {
  auto connected = co_await connect(io, record);
  if (!connected) co_return std::unexpected(connected.error());
  // The session is owned by the result above, which lives in the coroutine's frame until the task
  // ends.
  Session& session = **connected;
  wake->session = &session;
  // Declared after the session's owner and so destroyed before it: on each way out, exceptions
  // included, the pointer is null before the session goes.
  struct Unwake {
    Wake& w;
    ~Unwake() { w.session = nullptr; }
  } unwake{*wake};
  // Only a close that the relay itself made with an application code is passed on as its word.
  // Other endings pass nothing and read as a plain lost connection.
  const auto lost = [&session] {
    std::optional<RelayClose> by_relay;
    if (const auto info = session.close_info(); info && info->by_peer && info->application)
      by_relay = RelayClose{info->code, info->reason};
    return lost_connection_text(session.peer_id(), by_relay);
  };
  // Sent before the loop starts, so the game hears of the lobby and its own peer number before any
  // message or packet from it.
  record.events.send(event::Joined{session.room(), session.peer_id(), session.code()});

  // Each pass handles at most one item and starts at a random source, so a busy source cannot
  // starve the other two. A start of 2 tries packets, then commands, then control messages.
  std::minstd_rand random{std::random_device{}()};
  for (;;) {
    bool handled = false;
    const int first = static_cast<int>(random() % 3);
    for (int k = 0; k < 3 && !handled; ++k) {
      switch ((first + k) % 3) {
        case 0: {  // commands from the game
          auto next = record.commands.try_recv();
          if (!next) {
            // Looked at only after the queue came up empty, so commands already waiting are
            // carried out before the task leaves.
            if (record.commands.is_closed()) co_return base::Result<void>{};
            break;
          }
          handled = true;
          if (auto* m = std::get_if<command::Message>(&*next)) {
            // Lobby messages, listings and elections must get through: a failure to send one ends
            // the session with that error.
            auto r = co_await session.send_message(m->to, m->bytes);
            if (!r) co_return r;
          } else if (auto* l = std::get_if<command::Listing>(&*next)) {
            auto r = co_await session.list_lobby(l->listing);
            if (!r) co_return r;
          } else if (std::holds_alternative<command::CallElection>(*next)) {
            auto r = co_await session.call_election();
            if (!r) co_return r;
          } else if (auto* in = std::get_if<command::Inputs>(&*next)) {
            // Inputs and snapshots may be lost without harm to the session, so a failed send is
            // only logged and the loop goes on.
            if (auto r = session.send_inputs(in->inputs); !r)
              eng::log::debug("online: inputs not sent: {}", r.error().to_string());
          } else if (auto* s = std::get_if<command::Snapshot>(&*next)) {
            if (auto r = session.send_snapshot(s->target, std::move(s->snapshot)); !r)
              eng::log::debug("online: snapshot not sent: {}", r.error().to_string());
          }
          break;
        }
        case 1: {  // the relay's control messages
          std::optional<mp::RelayControl> message;
          const auto state = session.poll_control(message);
          if (state == Session::ControlState::Ended) co_return base::fail(lost());
          // Leaves the switch only; with handled still false, the inner loop tries the next
          // source.
          if (state == Session::ControlState::Empty) break;
          handled = true;
          namespace control = mp::control;
          if (std::holds_alternative<control::PeerJoined>(*message)) {
            record.events.send(event::PeerJoined{});
          } else if (const auto* left = std::get_if<control::PeerLeft>(&*message)) {
            record.events.send(event::PeerLeft{left->peer});
          } else if (const auto* swap = std::get_if<control::HostSwap>(&*message)) {
            record.events.send(event::HostSwap{swap->swap});
          } else if (const auto* m = std::get_if<control::Message>(&*message)) {
            // Awaited in place, so a refusal is sent before the next control message is read.
            co_await on_lobby_bytes(session, record, m->peer, m->message);
          }
          break;
        }
        case 2: {  // gameplay datagrams
          auto packet = session.poll_packet();
          // The result has two layers: no value means nothing is waiting, while a value holding an
          // error is a packet that could not be read.
          if (!packet) {
            if (session.is_closed()) co_return base::fail(lost());
            break;
          }
          handled = true;
          // A bad packet counts as handled, so the loop looks for more at once instead of going to
          // sleep.
          if (!*packet) {
            if (session.is_closed()) co_return base::fail(lost());
            eng::log::debug("online: dropped a packet: {}", packet->error().to_string());
          } else if (auto* d = std::get_if<mp::gameplay::InputDelivery>(&**packet)) {
            record.events.send(event::InputDelivery{std::move(*d)});
          } else if (auto* s = std::get_if<mp::Snapshot>(&**packet)) {
            record.events.send(event::Snapshot{std::move(*s)});
          }
          break;
        }
      }
    }
    // Refreshed on each pass for a reader outside this thread. Relaxed order is enough because the
    // flag guards no other data.
    record.relay_quiet->store(session.quiet_for() >= kRelayQuiet, std::memory_order_relaxed);
    if (!handled) {
      // Reached only when all three sources were empty. The bell cuts the wait short through
      // notify; the limit of one second keeps the quiet flag fresh while nothing arrives.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      co_await session.wait(until);
    }
  }
}

}  // namespace

// The text shown to the player. by_code changes only the NoSuchLobby wording, and error is read
// only for a refusal's cause and for the two kinds that have no words here.
std::string connect_failure_text(ConnectFailure why, const base::Error& error, bool by_code) {
  switch (why) {
    case ConnectFailure::NoSuchLobby:
      return by_code ? "Couldn't join that lobby. Check the code; the lobby may have closed."
                     : "Couldn't join that lobby: it may be full or gone.";
    case ConnectFailure::Refused:
      // The relay's reason is in the cause, not in the error itself: a cause of "too many lobbies"
      // gives "The relay refused the connection: too many lobbies."
      if (error.cause() != nullptr && !error.cause()->message().empty())
        return "The relay refused the connection: " + error.cause()->message() + ".";
      return "The relay refused the connection.";
    case ConnectFailure::Untrusted:
      return "The relay refused the connection: its certificate isn't the one this game trusts.";
    case ConnectFailure::NoAnswer: return "The relay didn't answer. Check its address and your connection.";
    case ConnectFailure::TimedOut: return "Timed out reaching the relay: the connection is too poor.";
    case ConnectFailure::Lost: return "Lost the connection to the relay before reaching the lobby.";
    case ConnectFailure::Setup:
    case ConnectFailure::Invalid: break;
  }
  return error.message();
}

// Pairs the player's text with the right amount of detail; the cases differ in whether the
// original error stays attached.
base::Error connect_failure_error(ConnectFailure why, const base::Error& error, bool by_code) {
  switch (why) {
    // The words carry the relay's answer: said once.
    case ConnectFailure::NoSuchLobby:
    case ConnectFailure::Refused:
    case ConnectFailure::Untrusted: return base::Error(connect_failure_text(why, error, by_code));
    // The words are the error's own.
    case ConnectFailure::Setup:
    case ConnectFailure::Invalid: return error;
    case ConnectFailure::NoAnswer:
    case ConnectFailure::TimedOut:
    case ConnectFailure::Lost: break;
  }
  // Here the text names no detail, so the original error is kept as the cause for the log.
  return base::Error(connect_failure_text(why, error, by_code), error);
}

// The order of the tests matters: no word from the relay, then closes with a nonzero code, which
// concern this player, then code 0, where the reason tells what became of the relay or lobby.
std::string lost_connection_text(PeerId current_peer, const std::optional<RelayClose>& by_relay) {
  if (!by_relay) return "Lost the connection to the relay.";
  const std::string& reason = by_relay->reason;
  if (by_relay->code != 0) {
    // The relay's word for a session it ended without a reason of its own
    // says nothing a player can use: what is known is that the relay ended it.
    if (reason.empty() || reason == kRelayEndedSession) return "The relay ended this game's session.";
    // Tested after the empty reason, so a too-slow close that carries no reason gets the general
    // text above.
    if (by_relay->code == multiplayer::relay::kCloseTooSlow)
      return "The relay removed you from the lobby: this game fell behind the lobby's messages.";
    return "The relay removed you from the lobby (" + reason + ").";
  }
  // Comes before the host test, so host and guests alike learn of a shutdown.
  if (reason == kRelayShutDown) return "The relay shut down.";
  if (current_peer == 0) return "Lost the connection to the relay.";
  // The room goes with its host, whether the host left or the relay took it
  // out: the guest knows the host is gone, not which.
  if (reason == kRoomGoneWithHost) return "The host is gone, and the lobby with it.";
  return "The relay closed the lobby.";
}

// Owns the record by value, so the references held by the task stay good until the function
// returns. Success, error and caught exception all meet at the single Ended event at the bottom.
void run_online_thread(StartRecord record) {
  // The thread's own sender of the last event.
  eng::Channel<OnlineEvent> last = record.events;
  base::Result<void> outcome;
  // Outlives every use of the wake function below.
  asio::io_context io(1);
  try {
    auto wake = std::make_shared<Wake>();
    // The bell may ring on another thread. Posting moves the work to the thread that runs io, the
    // only one that may touch the session.
    record.bell->set([&io, wake] {
      asio::post(io, [wake] {
        if (wake->session) wake->session->notify();
      });
    });
    bool done = false;
    // The handler runs once the task is over. An exception from it becomes an ordinary error, and
    // io is stopped so that run() returns even with other work pending.
    asio::co_spawn(io, online_session_task(io, record, wake), [&](std::exception_ptr e, base::Result<void> r) {
      done = true;
      if (e) {
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& ex) {
          r = base::fail(base::Error("the online session failed", base::Error(ex.what())));
        }
      }
      outcome = std::move(r);
      io.stop();
    });
    io.run();
    // Close packets of the dropped session still go out.
    io.restart();
    // Runs what is ready and returns without waiting. It would do nothing had the stopped context
    // not been restarted first.
    io.poll();
    // The bell's function refers to io, so it is taken back before io is destroyed at the end of
    // this function.
    record.bell->set({});
    // run() also returns when it is out of work. Without this test, the default outcome would pass
    // for a normal leave.
    if (!done) outcome = base::fail("the online session ended early");
  } catch (const std::exception& e) {
    // io was declared outside the try block and is still alive here, so a ring up to this point
    // has a context to post to.
    record.bell->set({});
    outcome = base::fail(e.what());
  }
  // Stands only for a clean leave; an error replaces it with its own message, while the full chain
  // goes to the log.
  std::string message = "Left the lobby.";
  if (!outcome) {
    eng::log::warn("online: {}", outcome.error().to_string());
    message = outcome.error().message();
  }
  last.send(event::Ended{std::move(message)});
}

}  // namespace online
