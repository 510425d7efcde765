#pragma once
// The server browser: lists games that answer server queries, found through
// the master server, on the local network and this machine, or among the
// user's favourites. It queries each with getinfo, times the answer, keeps
// one row per answering server and sorts by the column the user picked.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/packets.hpp"
#include "net/udp.hpp"

namespace net {

// A master's list is cut here (the rest is ignored until the next refresh),
// so a master cannot make the browser flood the network with queries.
inline constexpr std::size_t kMaxListedServers = 1024;
// Bytes read of one datagram; a longer one is dropped whole.
inline constexpr std::size_t kBrowserDatagramBytes = 4096;

struct ServerRow {
  std::string host_name;
  std::string map_name;
  std::string game_type;
  std::string version;
  bool answered = false;
  std::uint32_t ping_ms = 0;
  SocketAddress address;
  std::uint32_t clients = 0;
  std::uint32_t max_clients = 0;
  bool hardcore = false;
  bool password = false;
};

enum class Source : std::uint8_t { Local = 0, Internet = 1, Favourites = 2 };

struct PendingQuery {
  std::string challenge;
  Clock::time_point sent;
};

struct Browser {
  std::vector<ServerRow> rows;
  std::vector<std::string> favourites;
  std::optional<std::filesystem::path> favourites_file;
  // The file was there but could not be read: it is kept aside (as
  // "favorites.txt.unreadable") before the first save writes a new one.
  bool favourites_unreadable = false;
  std::optional<std::string> menu_text;
  std::optional<std::string> status;
  std::optional<SocketAddress> master;
  std::map<SocketAddress, PendingQuery> pending;
  std::optional<UdpSocket> socket;
  std::optional<Clock::time_point> refresh_started;
  std::uint8_t sort_column = 5;
  bool sort_direction = true;
  Source source = Source::Local;
  std::size_t listed_by_master = 0;  // servers taken from the master since the refresh

  // Where refreshes look; the defaults are the real ones.
  std::string master_text;  // master_address_text() at creation
  std::string bind_host = "0.0.0.0";
  std::vector<std::array<std::uint8_t, 4>> local_hosts = {{255, 255, 255, 255}, {127, 0, 0, 1}};
  std::vector<std::uint16_t> local_ports = {28960, 28961, 28962, 28963};
};

// "favorites.txt" in the per-user data folder, or none without one.
std::optional<std::filesystem::path> default_favourites_file();
// Lines trimmed, empty ones skipped; a missing file is no favourites. Read as
// every per-user file is (base::read_user_file): a file that is no regular
// file, is larger than the per-user limit or is not UTF-8 is an error.
base::Result<std::vector<std::string>> read_favourites(const std::filesystem::path& file);
// Joined with "\n" and a final "\n", folder created first.
base::Result<void> write_favourites(const std::filesystem::path& file, std::span<const std::string> favourites);

// `favourites_file` is none when the program runs with a developer test
// switch: the browser then neither reads nor writes it.
Browser browser_new(std::optional<std::filesystem::path> favourites_file);

// The socket, made on first use (0.0.0.0 port 0, non-blocking, broadcast);
// null when it cannot be made.
UdpSocket* browser_socket(Browser& browser);
void browser_refresh(Browser& browser, Source source, Clock::time_point now = Clock::now());
void browser_query_all(Browser& browser, Clock::time_point now = Clock::now());
void browser_send_getinfo(Browser& browser, const SocketAddress& to, Clock::time_point now = Clock::now());
void browser_add_favourite(Browser& browser, std::string_view text);
void browser_remove_favourite(Browser& browser, std::string_view text);
// Writes the favourites file, keeping an unreadable one aside first.
void browser_save_favourites(Browser& browser);
// A new column sorts in its first order; the same column flips the order.
void browser_sort_by(Browser& browser, std::uint8_t column);
void browser_sort(Browser& browser);
bool browser_row_less(const ServerRow& a, const ServerRow& b, std::uint8_t column, bool direction);

// One datagram that reached the browser's socket.
void browser_handle_datagram(Browser& browser, const SocketAddress& from, std::span<const std::uint8_t> bytes,
                             Clock::time_point now);
// Reads every waiting datagram, then drops queries older than two whole seconds.
void browser_poll(Browser& browser, Clock::time_point now = Clock::now());
void browser_expire_pending(Browser& browser, Clock::time_point now);

}  // namespace net
