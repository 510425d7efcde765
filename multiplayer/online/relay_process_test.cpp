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

#include <filesystem>
#include <fstream>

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

// The relay program, built beside this test, started with the given
// arguments and its own bind address and certificate path.
struct RelayProcess {
  pid_t pid = 0;
  int port = 0;
  std::string out;  // what it printed up to its port line (or its end)
  std::string err;  // its error output, read once it has ended
  int err_fd = -1;

  static RelayProcess start(const std::filesystem::path& cert_path, std::vector<std::string> args) {
    RelayProcess p;
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarnwick-relay").string();
    EXPECT_TRUE(std::filesystem::exists(program)) << program;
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

    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
      ADD_FAILURE() << "no pipes";
      return p;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);

    // Its output holds "tarnwick-relay: listening on port N" once it is up.
    const std::string marker = "listening on port ";
    auto port_line_complete = [&] {
      const std::size_t at = p.out.find(marker);
      return at != std::string::npos && p.out.find('\n', at) != std::string::npos;
    };
    for (int waited = 0; waited < 100 && !port_line_complete(); ++waited) {
      pollfd fds{out[0], POLLIN, 0};
      if (poll(&fds, 1, 100) > 0) {
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        p.out.append(buf, static_cast<std::size_t>(n));
      }
    }
    close(out[0]);
    p.err_fd = err[0];
    const std::size_t at = p.out.find(marker);
    p.port = at == std::string::npos ? 0 : std::atoi(p.out.c_str() + at + marker.size());
    return p;
  }

  // The exit status once it has ended (after `signal`, when given); -1 when
  // it had to be killed.
  int wait_exit(int signal) {
    if (signal != 0) kill(pid, signal);
    int status = 0, code = -1;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) usleep(50000);
    }
    if (ended) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    char buf[512];
    for (ssize_t n; (n = read(err_fd, buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
    close(err_fd);
    err_fd = -1;
    return code;
  }

  // Its threads named "relay": the ones that serve.
  int serving_threads() const {
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::string name;
      std::ifstream(task.path() / "comm") >> name;
      if (name == "relay") ++n;
    }
    return n;
  }
};

TEST(RelayProcess, ServesARoomAndStops) {
  const auto cert_path = std::filesystem::temp_directory_path() / ("tw_relay_proc_" + std::to_string(::getpid()) + ".der");
  RelayProcess relay = RelayProcess::start(cert_path, {});
  const int port = relay.port;
  EXPECT_GT(port, 0) << relay.out << relay.err;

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

  EXPECT_EQ(relay.wait_exit(SIGTERM), 0) << "the relay did not stop cleanly on SIGTERM";
  std::filesystem::remove(cert_path);
}

TEST(RelayProcess, ThreadCountFromTheCommandLine) {
  const auto cert_path =
      std::filesystem::temp_directory_path() / ("tw_relay_threads_" + std::to_string(::getpid()) + ".der");
  for (int threads : {1, 3}) {
    RelayProcess relay = RelayProcess::start(cert_path, {"--threads", std::to_string(threads)});
    EXPECT_GT(relay.port, 0) << relay.out << relay.err;
    EXPECT_EQ(relay.serving_threads(), threads);
    EXPECT_EQ(relay.wait_exit(SIGTERM), 0);
  }
  // A bad value stops the program before it listens.
  for (const char* bad : {"0", "many", "65"}) {
    RelayProcess relay = RelayProcess::start(cert_path, {"--threads", bad});
    EXPECT_EQ(relay.port, 0) << relay.out;
    EXPECT_EQ(relay.wait_exit(0), 2) << bad;
    EXPECT_NE(relay.err.find("--threads takes a whole number from 1 to 64"), std::string::npos) << relay.err;
  }
  std::filesystem::remove(cert_path);
}

}  // namespace
}  // namespace multiplayer
