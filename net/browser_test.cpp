/*
 * Checks the server browser from single datagrams up to whole refreshes. Most reply and master
 * list tests fill in the pending queries or the master address by hand, then pass a packet, a
 * sender and a time straight to the browser, so pings and expiry follow from chosen times and not
 * from the machine's clock. Others bind real sockets on loopback to see what a refresh sends, and
 * the last one steps a responder and a browser in turn on one thread. The favourites tests work in
 * a temporary folder that is removed afterwards.
 */
#include "net/browser.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "net/responder.hpp"

namespace net {
namespace {

using namespace std::chrono_literals;

// Builds the kind of row a favourite has before its server answers: the name is whatever text the
// caller gives, and answered stays false.
ServerRow placeholder(std::string host, SocketAddress address) {
  ServerRow r;
  r.host_name = std::move(host);
  r.address = address;
  return r;
}

// A fixed start for made-up times. Tests add offsets to it instead of sleeping, and the hour keeps
// it apart from a default-constructed time point.
const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);

// Extra goes straight after the host name with nothing between, so it must begin with a backslash,
// or it would become part of the name.
Bytes reply_packet(std::string_view challenge, std::string_view host, std::string_view extra = "") {
  return oob_packet(fmt::format("infoResponse\n\\challenge\\{}\\gamename\\tarnwick\\hostname\\{}{}", challenge, host,
                                extra));
}

// A browser that talks only to loopback and keeps no file.
Browser test_browser() {
  // No favourites file is given, so nothing a test adds can reach the user's own list.
  Browser b = browser_new(std::nullopt);
  b.bind_host = "127.0.0.1";
  b.local_hosts = {{127, 0, 0, 1}};
  return b;
}

// The sender, the challenge and the game name all fit the pending query here, so the reply is
// taken and the query is finished.
TEST(BrowserReplies, MatchingChallengeMakesARowWithPing) {
  Browser b = test_browser();
  const auto server = SocketAddress::v4(127, 0, 0, 7, 28960);
  b.pending[server] = {"cafe0001", t0};
  // The answer must replace this row, not add a second one beside it; the row count of 1 below
  // checks that.
  b.rows.push_back(placeholder("127.0.0.7:28960", server));
  browser_handle_datagram(
      b, server, reply_packet("cafe0001", "Ada's game", "\\mapname\\mp_x\\clients\\+3\\sv_maxclients\\18\\pswrd\\1"),
      t0 + 1234567us);
  ASSERT_EQ(b.rows.size(), 1u);
  const ServerRow& row = b.rows[0];
  EXPECT_TRUE(row.answered);
  EXPECT_EQ(row.host_name, "Ada's game");
  EXPECT_EQ(row.map_name, "mp_x");
  // 1,234,567 microseconds hold 1234 whole milliseconds. The rest is dropped; rounding would give
  // 1235.
  EXPECT_EQ(row.ping_ms, 1234u);
  // The reply says "+3": one leading plus sign is accepted in a number.
  EXPECT_EQ(row.clients, 3u);
  EXPECT_EQ(row.max_clients, 18u);
  EXPECT_TRUE(row.password);
  // The reply has no key for this, and a missing key reads as false.
  EXPECT_FALSE(row.hardcore);
  EXPECT_TRUE(b.pending.empty());
}

// Each packet fails for its own reason, and a failed one must leave no trace: no row appears, and
// the pending query stays so that the real answer can still arrive.
TEST(BrowserReplies, DroppedReplies) {
  const auto server = SocketAddress::v4(127, 0, 0, 7, 28960);
  struct Case {
    const char* name;
    SocketAddress from;
    Bytes packet;
  };
  // The "no pending query" case carries the right challenge from an address that was never asked,
  // so the challenge alone is not enough. The "not a query packet" case lacks the four 0xFF bytes
  // in front.
  const Case cases[] = {
      {"wrong challenge", server, reply_packet("cafe0002", "x")},
      {"no challenge", server, oob_packet("infoResponse\n\\gamename\\tarnwick")},
      {"other game", server, oob_packet("infoResponse\n\\challenge\\cafe0001\\gamename\\other")},
      {"no pending query", SocketAddress::v4(10, 0, 0, 9, 28960), reply_packet("cafe0001", "x")},
      {"not a query packet", server, Bytes{'i', 'n', 'f', 'o'}},
      {"server list from a server", server, oob_packet("getserversResponse\\\x0a\x00\x00\x01\x71\x20")},
  };
  for (const auto& c : cases) {
    Browser b = test_browser();
    b.pending[server] = {"cafe0001", t0};
    browser_handle_datagram(b, c.from, c.packet, t0 + 10ms);
    EXPECT_TRUE(b.rows.empty()) << c.name;
    EXPECT_EQ(b.pending.size(), 1u) << c.name;
  }
}

TEST(BrowserReplies, BroadcastQueryCollectsEveryServer) {
  Browser b = test_browser();
  b.pending[SocketAddress::v4(255, 255, 255, 255, 28961)] = {"0000beef", t0};
  browser_handle_datagram(b, SocketAddress::v4(192, 168, 0, 5, 28961), reply_packet("0000beef", "one"), t0 + 5ms);
  browser_handle_datagram(b, SocketAddress::v4(192, 168, 0, 6, 28961), reply_packet("0000beef", "two"), t0 + 9ms);
  browser_handle_datagram(b, SocketAddress::v4(192, 168, 0, 7, 28962), reply_packet("0000beef", "other port"),
                          t0 + 9ms);
  ASSERT_EQ(b.rows.size(), 2u);
  EXPECT_EQ(b.rows[0].host_name, "one");
  EXPECT_EQ(b.rows[1].host_name, "two");
  EXPECT_EQ(b.pending.size(), 1u);  // stays for the other servers
}

TEST(BrowserReplies, LoopbackV4AndV6AreOneRow) {
  Browser b = test_browser();
  const auto v4 = SocketAddress::v4(127, 0, 0, 1, 28960);
  SocketAddress v6;
  v6.v6 = true;
  v6.ip[15] = 1;
  v6.port = 28960;
  b.pending[v4] = {"11112222", t0};
  b.rows.push_back(placeholder("127.0.0.1", v4));
  browser_handle_datagram(b, v6, reply_packet("11112222", "here"), t0 + 1ms);
  ASSERT_EQ(b.rows.size(), 1u);
  EXPECT_EQ(b.rows[0].host_name, "here");
  EXPECT_EQ(b.rows[0].address, v6);
}

TEST(BrowserReplies, LateRepliesAreIgnored) {
  Browser b = test_browser();
  const auto server = SocketAddress::v4(127, 0, 0, 7, 28960);
  b.pending[server] = {"cafe0001", t0};
  browser_expire_pending(b, t0 + 2900ms);
  EXPECT_EQ(b.pending.size(), 1u);
  browser_expire_pending(b, t0 + 3500ms);
  browser_handle_datagram(b, server, reply_packet("cafe0001", "late"), t0 + 3500ms);
  EXPECT_TRUE(b.rows.empty());
}

// One seven-byte list entry: a backslash, four address bytes and the port with its high byte
// first. Port 28960 is 0x7120, so it ends in 0x71 0x20. The braces build the string byte by byte,
// which keeps the zero bytes.
std::string list_entry(std::uint8_t a, std::uint8_t d, std::uint16_t port) {
  return std::string{'\\', char(a), 0, 0, char(d), char(port >> 8), char(port & 0xFF)};
}

TEST(BrowserMaster, ServerListsOnlyFromTheMasterAskedAndBounded) {
  Browser b = test_browser();
  // Listed servers are queried on loopback: ports of this machine nobody uses.
  UdpSocket sink = *udp_bind_host_port("127.0.0.1", 0);
  const std::uint16_t port = sink.local_port();
  const auto master = SocketAddress::v4(127, 0, 0, 1, 20810);
  // Set by hand in place of an Internet refresh, which would have to resolve the address and send
  // a request first.
  b.master = master;

  std::string list;
  for (int i = 1; i <= 3; ++i) list += list_entry(127, std::uint8_t(i), port);
  // The length is given because the end mark holds zero bytes, where a plain literal would stop.
  Bytes packet = oob_packet("getserversResponse" + list + std::string("\\EOT\0\0\0", 7));
  // Same address, other port: not the master.
  browser_handle_datagram(b, SocketAddress::v4(127, 0, 0, 1, 20811), packet, t0);
  EXPECT_TRUE(b.pending.empty());
  browser_handle_datagram(b, master, packet, t0);
  EXPECT_EQ(b.pending.size(), 3u);
  EXPECT_TRUE(b.rows.empty());  // rows only once servers answer

  // However many lists arrive, no more than the cap is queried per refresh.
  b.listed_by_master = kMaxListedServers - 2;
  // With two places left under the cap, only two of these ten new servers are queried: 3 + 2 = 5
  // pending. The second sending finds no place left. Its list still names eight servers not yet
  // pending, so a missed cap would show.
  std::string more;
  for (int i = 10; i < 20; ++i) more += list_entry(127, std::uint8_t(i), port);
  browser_handle_datagram(b, master, oob_packet("getserversResponse" + more), t0);
  EXPECT_EQ(b.pending.size(), 5u);
  browser_handle_datagram(b, master, oob_packet("getserversResponse" + more), t0);
  EXPECT_EQ(b.pending.size(), 5u);

  // This browser has no master address, so the same list from the same sender means nothing to it.
  Browser fresh = test_browser();
  browser_handle_datagram(fresh, master, packet, t0);  // no Internet refresh asked
  EXPECT_TRUE(fresh.pending.empty());
}

// The address text is used as it stands, so one without a port cannot be resolved. The refresh
// then leaves the master unset and names the text in the status line.
TEST(BrowserMaster, UnresolvableMasterSetsTheStatus) {
  Browser b = test_browser();
  b.master_text = "127.0.0.1";  // no port
  browser_refresh(b, Source::Internet, t0);
  EXPECT_EQ(b.status, "Can't find the master server 127.0.0.1");
  EXPECT_FALSE(b.master);
  // The responder adds the default port to the same text.
  EXPECT_EQ(resolve_master_address(b.master_text), SocketAddress::v4(127, 0, 0, 1, 28960));
}

// A plain socket plays the master. The system picks its port, so the browser's master text can
// only be written once the socket is bound.
TEST(BrowserMaster, InternetRefreshAsksTheMaster) {
  UdpSocket master = *udp_bind_host_port("127.0.0.1", 0);
  ASSERT_TRUE(master.set_nonblocking());
  Browser b = test_browser();
  b.master_text = fmt::format("127.0.0.1:{}", master.local_port());
  browser_refresh(b, Source::Internet, t0);
  EXPECT_EQ(b.master, SocketAddress::v4(127, 0, 0, 1, master.local_port()));
  std::array<std::uint8_t, 1024> buffer;
  std::optional<Datagram> got;
  // The socket does not block, so it is tried up to 500 times with 1 ms pauses; the loop ends
  // early once the datagram is in.
  for (int i = 0; i < 500 && !got; ++i, std::this_thread::sleep_for(1ms)) got = master.receive(buffer);
  ASSERT_TRUE(got);
  // Compares every byte, the padding included.
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + got->size), getservers_packet());
}

// No ping means a server that has not answered. Its ping_ms is then 0, the lowest value there is,
// so sorting must look at answered as well to put it last.
ServerRow row(std::string host, std::string map, std::uint32_t clients, std::string type, std::optional<std::uint32_t> ping,
              bool password = false) {
  ServerRow r;
  r.host_name = std::move(host);
  r.map_name = std::move(map);
  r.clients = clients;
  r.game_type = std::move(type);
  r.answered = ping.has_value();
  r.ping_ms = ping.value_or(0);
  r.password = password;
  return r;
}

// Shortens the row order to the first letters of the host names, so the names in a test must start
// with different letters.
std::string order(const Browser& b) {
  std::string out;
  for (const auto& r : b.rows) out += r.host_name.substr(0, 1);
  return out;
}

TEST(BrowserSorting, ColumnsAndDirections) {
  Browser b = test_browser();
  b.rows = {row("b", "m2", 5, "dm", 80, true), row("A", "m1", 9, "war", std::nullopt), row("c", "m3", 1, "sd", 20)};
  browser_sort(b);
  EXPECT_EQ(order(b), "cbA");  // starts by ping, lowest first, unanswered last
  // Column 5 is already the sort column, so choosing it again turns the order around, unanswered
  // row included.
  browser_sort_by(b, 5);
  EXPECT_EQ(order(b), "Abc");
  browser_sort_by(b, 5);
  EXPECT_EQ(order(b), "cbA");
  struct Case {
    std::uint8_t column;
    const char* first_order;
  };
  // Every column here differs from the one before, so each starts in its first order. Column 3
  // puts the most clients first (9, 5, 1), column 4 goes by game type (dm, sd, war), and column 0
  // puts the password row b last.
  for (const auto& c : {Case{1, "Abc"}, Case{2, "Abc"}, Case{3, "Abc"}, Case{4, "bcA"}, Case{0, "Acb"}}) {
    // The rows are put back each time so that no result depends on the order the previous column
    // left.
    b.rows = {row("b", "m2", 5, "dm", 80, true), row("A", "m1", 9, "war", std::nullopt), row("c", "m3", 1, "sd", 20)};
    browser_sort_by(b, c.column);
    EXPECT_EQ(order(b), c.first_order) << int(c.column);
  }
  b.sort_column = 9;
  b.sort_direction = true;
  browser_sort(b);
  EXPECT_EQ(order(b).back(), 'b');  // above 5: password rows last
}

// Clears what an earlier run left and cleans up at the end, but does not create the folder. The
// path depends only on the process id, so two of these alive at once would share it.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / fmt::format("tw_favourites_{}", ::getpid());
    std::filesystem::remove_all(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(Favourites, FileRoundTripAndEdits) {
  TempDir dir;
  // The "deep" folder does not exist either: the first save has to create it.
  const auto file = dir.path / "deep" / "favorites.txt";
  EXPECT_TRUE(read_favourites(file)->empty());
  {
    Browser b = browser_new(file);
    browser_add_favourite(b, "  Example.org:28961 ");
    // The first spelling stays and the second is not added.
    browser_add_favourite(b, "example.ORG:28961");  // same but for case
    browser_add_favourite(b, "   ");
    browser_add_favourite(b, "127.0.0.1");
    EXPECT_EQ(b.favourites, (std::vector<std::string>{"Example.org:28961", "127.0.0.1"}));
  }
  // No save was called above, so adding a favourite writes the file by itself.
  EXPECT_EQ(*base::read_text_file(file), "Example.org:28961\n127.0.0.1\n");
  {
    // The temporary stream closes at the end of this statement, so the browser below reads the
    // finished file. It adds an empty line, a blank one and an entry that needs trimming.
    std::ofstream(file, std::ios::app) << "\n   \n\t10.0.0.1:5 \n";
    Browser b = browser_new(file);
    EXPECT_EQ(b.favourites, (std::vector<std::string>{"Example.org:28961", "127.0.0.1", "10.0.0.1:5"}));
    // The host name is empty, so the favourite's row can only be found by its address.
    b.rows.push_back(placeholder("", SocketAddress::v4(10, 0, 0, 1, 5)));
    browser_remove_favourite(b, " 10.0.0.1:5");
    EXPECT_TRUE(b.rows.empty());
    browser_remove_favourite(b, "EXAMPLE.org:28961");
    EXPECT_EQ(b.favourites, std::vector<std::string>{"127.0.0.1"});
  }
  EXPECT_EQ(*base::read_text_file(file), "127.0.0.1\n");
}

// A favourites file the browser cannot read, in every form it reaches the
// program: the browser starts at once with no favourites and says why, and
// its first save keeps the old file aside before writing the new one.
TEST(Favourites, AnUnreadableFileHoldsNothingAndIsKeptAside) {
  enum class Kind { Pipe, Sparse, DevZero, Folder, NotUtf8 };
  const struct {
    const char* name;
    Kind kind;
    const char* reason;
  } cases[] = {
      {"a named pipe", Kind::Pipe, "a named pipe, not a regular file"},
      {"a 3 GiB sparse file", Kind::Sparse, "larger than 4 MiB"},
      {"a link to /dev/zero", Kind::DevZero, "a device, not a regular file"},
      {"a folder", Kind::Folder, "a folder, not a regular file"},
      {"text that is not UTF-8", Kind::NotUtf8, "not UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.path);
    const auto file = dir.path / "favorites.txt";
    switch (c.kind) {
      // Opening a named pipe to read waits for a writer, and none comes here, so the file's kind
      // must be known before it is opened that way.
      case Kind::Pipe: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
      case Kind::Sparse:
        std::ofstream(file).close();
        // Sets the size without writing data. The shift is done in a wide type because 3 << 30
        // does not fit a 32-bit int.
        std::filesystem::resize_file(file, std::uintmax_t{3} << 30);
        break;
      // This device never ends, so reading until the end of the file would not return.
      case Kind::DevZero: std::filesystem::create_symlink("/dev/zero", file); break;
      case Kind::Folder: std::filesystem::create_directory(file); break;
      case Kind::NotUtf8: std::ofstream(file) << "10.0.0.1:28960\n\xff\xfe\n"; break;
    }
    auto read = read_favourites(file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().to_string(), "reading " + file.string() + ": " + c.reason);
    Browser b = browser_new(file);
    EXPECT_TRUE(b.favourites.empty());
    EXPECT_TRUE(b.favourites_unreadable);
    browser_add_favourite(b, "127.0.0.1");
    browser_save_favourites(b);
    EXPECT_EQ(base::read_text_file(file).value_or(""), "127.0.0.1\n");
    // Looks at the entry itself and does not follow links, so the link to the device counts as
    // kept.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir.path / "favorites.txt.unreadable")));
    // Once the old file is aside the flag must be clear, or the next save would treat the new file
    // as the unreadable one.
    EXPECT_FALSE(b.favourites_unreadable);
  }
}

TEST(Favourites, NoFileWhenTestSwitchesAreSet) {
  Browser b = browser_new(std::nullopt);
  browser_add_favourite(b, "127.0.0.1");
  EXPECT_EQ(b.favourites.size(), 1u);
  EXPECT_FALSE(b.favourites_file);
}

// A browser and a responder on loopback: a local refresh finds the server, a
// favourite shows its text until answered, one that never answers stays.
TEST(BrowserEndToEnd, LocalAndFavouriteRefreshFindTheResponder) {
  Host host;
  ResponderConfig config;
  config.advertise = true;
  config.bind_host = "127.0.0.1";
  config.ports = {0};
  // Points the responder at loopback, so nothing it sends to its master leaves this machine.
  config.master_text = "127.0.0.1:1";
  MatchInfo match;
  match.map_key = "mp_loop";
  match.player_name = "Ada";
  float now = 0;
  // The first step opens the socket; only then is there a port to read.
  query_responder_step(host, config, now, match);
  ASSERT_TRUE(host.socket);
  const std::uint16_t port = host.socket->local_port();
  // Bound but never read, so queries to it reach a real port and get no answer.
  UdpSocket silent = *udp_bind_host_port("127.0.0.1", 0);

  // Steps both sides in turn, up to 500 times. The responder's time moves 0.016 s a step and runs
  // on from call to call, while the browser polls by the real clock.
  auto run_until_answered = [&](Browser& b, std::size_t rows_answered) {
    for (int i = 0; i < 500; ++i) {
      query_responder_step(host, config, now += 0.016f, match);
      browser_poll(b);
      std::size_t n = 0;
      for (const auto& r : b.rows) n += r.answered;
      if (n >= rows_answered) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };

  Browser local = test_browser();
  // One host and one port, so this refresh asks the responder alone.
  local.local_ports = {port};
  browser_refresh(local, Source::Local);
  ASSERT_TRUE(run_until_answered(local, 1));
  ASSERT_EQ(local.rows.size(), 1u);
  EXPECT_EQ(local.rows[0].host_name, "Ada's game");
  EXPECT_EQ(local.rows[0].map_name, "mp_loop");
  EXPECT_EQ(local.rows[0].address, SocketAddress::v4(127, 0, 0, 1, port));

  Browser favs = test_browser();
  favs.favourites = {fmt::format("127.0.0.1:{}", silent.local_port()), fmt::format("127.0.0.1:{}", port),
                     "name.invalid"};
  browser_refresh(favs, Source::Favourites);
  ASSERT_EQ(favs.rows.size(), 2u);  // the unresolvable one gets no row
  for (const auto& r : favs.rows) EXPECT_FALSE(r.answered);
  EXPECT_EQ(favs.rows[0].host_name, favs.favourites[0]);
  // Waits for one answer only, because the silent socket's row will not get one.
  ASSERT_TRUE(run_until_answered(favs, 1));
  ASSERT_EQ(favs.rows.size(), 2u);
  EXPECT_EQ(favs.rows[0].host_name, "Ada's game");  // answered sorts first by ping
  EXPECT_EQ(favs.rows[1].host_name, favs.favourites[0]);
  EXPECT_FALSE(favs.rows[1].answered);
}

}  // namespace
}  // namespace net
