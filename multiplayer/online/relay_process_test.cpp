// The relay as its own process: it takes its bind address and certificate
// from the settings, serves a room, and stops cleanly and at once on SIGTERM
// even with a browser still connected.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "base/fs.hpp"
#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/transport/quic.hpp"

extern char** environ;

namespace multiplayer {
namespace {

using namespace std::chrono_literals;

TEST(RelayProcess, ServesARoomAndStops) {
  // The program is built beside this test.
  const std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarnwick-relay").string();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  const auto cert_path = std::filesystem::temp_directory_path() / ("tw_relay_proc_" + std::to_string(::getpid()) + ".der");

  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string_view v = *e;
    if (!v.starts_with("TARNWICK_RELAY_BIND=") && !v.starts_with("TARNWICK_RELAY_CERT=")) env_text.emplace_back(v);
  }
  env_text.push_back("TARNWICK_RELAY_BIND=127.0.0.1:0");
  env_text.push_back("TARNWICK_RELAY_CERT=" + cert_path.string());
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  // Its output holds "tarnwick-relay: listening on port N" once it is up.
  const std::string marker = "listening on port ";
  std::string line;
  auto port_line_complete = [&] {
    const std::size_t at = line.find(marker);
    return at != std::string::npos && line.find('\n', at) != std::string::npos;
  };
  for (int waited = 0; waited < 100 && !port_line_complete(); ++waited) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  const std::size_t at = line.find(marker);
  const int port = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + marker.size());
  EXPECT_GT(port, 0) << line;

  auto cert = base::read_file(cert_path);
  EXPECT_TRUE(cert);
  // The client side outlives the relay: a browser stays connected while the
  // relay is told to stop, and must not keep it running.
  asio::io_context io;
  base::Result<std::shared_ptr<transport::Endpoint>> client = base::fail("not made");
  std::shared_ptr<transport::Connection> browser;
  if (port > 0 && cert) {
    bool welcomed = false;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          client = transport::client_endpoint(io, transport::Udp::endpoint(asio::ip::make_address("127.0.0.1"), 0),
                                              *cert);
          if (!client) co_return;
          const transport::Udp::endpoint relay(asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port));
          auto conn = co_await (*client)->connect(relay, transport::kServerName, transport::Clock::now() + 5s);
          if (conn) {
            (*conn)->open_stream();
            const protocol::Hello hello = protocol::hello::Host{"map_01"};
            const auto bytes = *protocol::encode_hello(hello);
            co_await transport::write_control_frame(**conn, bytes, transport::Clock::now() + 5s);
            auto frame = co_await transport::read_control_frame(**conn, transport::Clock::now() + 5s);
            if (frame) {
              auto m = protocol::decode_relay_control(*frame);
              welcomed = m && std::holds_alternative<protocol::control::Welcome>(*m);
            }
          }
          if (conn) (*conn)->close(0, "done");
          auto b = co_await (*client)->connect(relay, transport::kServerName, transport::Clock::now() + 5s);
          if (b) {
            (*b)->open_stream();
            const protocol::Hello browse = protocol::hello::Browse{};
            const auto bytes = *protocol::encode_hello(browse);
            co_await transport::write_control_frame(**b, bytes, transport::Clock::now() + 5s);
            // An answer to a question shows the relay holds it as a browser.
            const protocol::RelayControl ask = protocol::control::ListLobbies{protocol::LobbyQuery{}};
            const auto question = *protocol::encode_relay_control(ask);
            co_await transport::write_control_frame(**b, question, transport::Clock::now() + 5s);
            if (co_await transport::read_control_frame(**b, transport::Clock::now() + 5s)) browser = *b;
          }
          io.stop();
        },
        asio::detached);
    io.run_for(15s);
    EXPECT_TRUE(welcomed);
    EXPECT_TRUE(browser) << "the browser was not answered";
  }

  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(50000);
    if (i == 99) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the relay did not stop on SIGTERM";
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::filesystem::remove(cert_path);
}

}  // namespace
}  // namespace multiplayer
