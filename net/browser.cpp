/*
 * Fills a list of game servers over one non-blocking UDP socket and keeps the favourites in a text
 * file, one per line. A refresh picks addresses from the favourites, the master server or the
 * local hosts and sends each a query, noted in `pending` with its challenge and send time.
 * browser_poll then reads what has arrived, matches answers to those notes and turns them into
 * sorted rows. All state lives in the Browser passed in, and the caller supplies the time, so rows
 * fill only while it keeps polling.
 */
#include "net/browser.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "net/responder.hpp"

namespace net {

// Without a user data folder there is no path; browser_new then starts with no favourites and
// browser_save_favourites does nothing.
std::optional<std::filesystem::path> default_favourites_file() {
  auto dir = base::user_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "favorites.txt";
}

// No text gives an empty list, while a read error goes back to the caller: browser_new treats the
// two differently.
base::Result<std::vector<std::string>> read_favourites(const std::filesystem::path& file) {
  std::vector<std::string> out;
  auto text = TW_TRY(base::read_user_text(file));
  if (!text) return out;
  std::string_view rest = *text;
  while (!rest.empty()) {
    std::size_t cut = rest.find('\n');
    std::string_view line = base::trim_unicode(rest.substr(0, cut));
    if (!line.empty()) out.emplace_back(line);
    // With "a\n\nb" the rest goes from "\nb" to "b" to empty: the blank line is skipped, and the
    // last line counts without a newline after it.
    rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
  }
  return out;
}

base::Result<void> write_favourites(const std::filesystem::path& file, std::span<const std::string> favourites) {
  std::string text;
  for (const auto& f : favourites) text += f + "\n";
  // A bare file name has no parent path, so there is no folder to create.
  if (file.has_parent_path())
    if (auto made = base::create_folders(file.parent_path()); !made) return made;
  return base::atomic_write_file(file, text);
}

Browser browser_new(std::optional<std::filesystem::path> favourites_file) {
  Browser browser;
  browser.favourites_file = std::move(favourites_file);
  if (browser.favourites_file) {
    auto read = read_favourites(*browser.favourites_file);
    if (read) {
      browser.favourites = std::move(*read);
    } else {
      spdlog::warn("browser: {}; no favourites", read.error().to_string());
      // Makes the next save set the unread file aside before writing a new one in its place.
      browser.favourites_unreadable = true;
    }
  }
  browser.master_text = master_address_text();
  return browser;
}

// Opened on first use, on a port the system picks. A failed attempt stores nothing, so the next
// call tries again. browser_poll reads until nothing is left, which needs the non-blocking mode.
UdpSocket* browser_socket(Browser& browser) {
  if (browser.socket) return &*browser.socket;
  auto socket = udp_bind_host_port(browser.bind_host, 0);
  if (!socket || !socket->set_nonblocking() || !socket->set_broadcast()) return nullptr;
  browser.socket = std::move(*socket);
  return &*browser.socket;
}

void browser_send_getinfo(Browser& browser, const SocketAddress& to, Clock::time_point now) {
  std::string challenge = new_query_challenge();
  UdpSocket* socket = browser_socket(browser);
  if (!socket || !socket->send_to(to, getinfo_packet(challenge))) return;
  // Noted only once the send succeeded. A second query to the same address replaces the first,
  // whose challenge then no longer matches.
  browser.pending[to] = PendingQuery{std::move(challenge), now};
}

void browser_refresh(Browser& browser, Source source, Clock::time_point now) {
  browser.source = source;
  browser.rows.clear();
  // Answers to the previous refresh find no entry here, or one with another challenge, and are
  // dropped.
  browser.pending.clear();
  browser.master.reset();
  browser.status.reset();
  browser.listed_by_master = 0;
  browser.refresh_started = now;
  switch (source) {
    case Source::Favourites:
      for (const auto& text : browser.favourites) {
        auto address = resolve_master_address(text);
        if (!address) {
          spdlog::warn("net: can't find favourite {}", text);
          continue;
        }
        browser_send_getinfo(browser, *address, now);
        // The row is listed before any answer, under the text the user saved; an answer from that
        // address replaces it whole.
        ServerRow row;
        row.host_name = text;
        row.address = *address;
        browser.rows.push_back(std::move(row));
      }
      break;
    case Source::Internet: {
      std::optional<SocketAddress> master;
      for (const auto& a : resolve_addresses(browser.master_text))
        if (!a.v6) {
          master = a;
          break;
        }
      if (!master) {
        browser.status = fmt::format("Can't find the master server {}", browser.master_text);
        break;
      }
      if (UdpSocket* socket = browser_socket(browser)) socket->send_to(*master, getservers_packet());
      // browser_handle_datagram takes server lists from this address only.
      browser.master = master;
      break;
    }
    case Source::Local:
      for (std::uint16_t port : browser.local_ports)
        for (const auto& ip : browser.local_hosts)
          browser_send_getinfo(browser, SocketAddress::v4(ip[0], ip[1], ip[2], ip[3], port), now);
      break;
  }
  browser_sort(browser);
}

void browser_query_all(Browser& browser, Clock::time_point now) {
  std::vector<SocketAddress> addresses;
  for (const auto& row : browser.rows) addresses.push_back(row.address);
  for (const auto& a : addresses) browser_send_getinfo(browser, a, now);
}

void browser_save_favourites(Browser& browser) {
  if (!browser.favourites_file) return;
  // Writing now would replace the unread file with a list that lacks its entries. If it can't be
  // set aside, nothing is written and the flag stays, so the next save tries again.
  if (browser.favourites_unreadable) {
    auto kept = base::keep_file_aside(*browser.favourites_file);
    if (!kept) {
      spdlog::warn("browser: {}; the favourites are not saved", kept.error().to_string());
      return;
    }
    spdlog::warn("browser: {} could not be read; kept as {}", browser.favourites_file->string(), kept->string());
    browser.favourites_unreadable = false;
  }
  (void)write_favourites(*browser.favourites_file, browser.favourites);
}

void browser_add_favourite(Browser& browser, std::string_view text) {
  std::string_view trimmed = base::trim_unicode(text);
  if (trimmed.empty()) return;
  for (const auto& f : browser.favourites)
    if (base::iequals(f, trimmed)) return;
  browser.favourites.emplace_back(trimmed);
  browser_save_favourites(browser);
}

void browser_remove_favourite(Browser& browser, std::string_view text) {
  std::string_view trimmed = base::trim_unicode(text);
  std::erase_if(browser.favourites, [&](const std::string& f) { return base::iequals(f, trimmed); });
  std::erase_if(browser.rows, [&](const ServerRow& r) { return r.address.to_string() == trimmed; });
  browser_save_favourites(browser);
}

bool browser_row_less(const ServerRow& a, const ServerRow& b, std::uint8_t column, bool direction) {
  // Swapping the arguments, rather than negating the result, keeps equal rows equal in both
  // directions, as the sort requires.
  if (!direction) return browser_row_less(b, a, column, true);
  // An unanswered row counts as the largest 32-bit value, so it comes after the answered ones when
  // sorted upwards.
  auto ping = [](const ServerRow& r) { return r.answered ? r.ping_ms : 4294967295u; };
  switch (column) {
    case 1:
      return base::utf8_lower(a.host_name) < base::utf8_lower(b.host_name);
    case 2:
      return a.map_name < b.map_name;
    case 3:
      // Reversed on purpose: the first click on this column puts the fullest servers on top.
      return a.clients > b.clients;
    case 4:
      return a.game_type < b.game_type;
    case 5:
      return ping(a) < ping(b);
    default:
      return !a.password && b.password;
  }
}

// Runs again after each answer; being stable, it leaves rows that compare equal in their order.
void browser_sort(Browser& browser) {
  std::stable_sort(browser.rows.begin(), browser.rows.end(), [&](const ServerRow& a, const ServerRow& b) {
    return browser_row_less(a, b, browser.sort_column, browser.sort_direction);
  });
}

void browser_sort_by(Browser& browser, std::uint8_t column) {
  if (column == browser.sort_column) {
    browser.sort_direction = !browser.sort_direction;
  } else {
    browser.sort_column = column;
    browser.sort_direction = true;
  }
  browser_sort(browser);
}

namespace {

bool same_server(const SocketAddress& a, const SocketAddress& b) {
  if (a == b) return true;
  return a.port == b.port && a.is_loopback() && b.is_loopback();
}

void take_server_list(Browser& browser, std::string_view rest, Clock::time_point now) {
  // The count runs over all list packets since the refresh. Taking the minimum first keeps the
  // unsigned subtraction from wrapping: at or past the limit the room is 0.
  std::size_t room = kMaxListedServers - std::min(kMaxListedServers, browser.listed_by_master);
  auto listed = parse_server_list(rest, room);
  browser.listed_by_master += listed.size();
  for (const auto& a : listed) browser_send_getinfo(browser, a, now);
}

// Looks for the query being answered under the exact sender, then under an equivalent loopback
// address, then under the IPv4 broadcast address with the sender's port. The challenge must match
// before a row changes.
void take_info_response(Browser& browser, const SocketAddress& from, std::string_view rest, Clock::time_point now) {
  InfoMap info = infostring_parse(base::utf8_lossy(rest));
  auto name = info.find("gamename");
  if (name == info.end() || name->second != kGameName) return;
  auto pending = browser.pending.find(from);
  bool direct = pending != browser.pending.end();
  if (!direct && from.is_loopback())
    pending = std::find_if(browser.pending.begin(), browser.pending.end(),
                           [&](const auto& entry) { return same_server(entry.first, from); });
  direct = pending != browser.pending.end();
  if (!direct && !from.v6) pending = browser.pending.find(SocketAddress::v4(255, 255, 255, 255, from.port));
  if (pending == browser.pending.end()) return;
  auto challenge = info.find("challenge");
  if (challenge == info.end() || challenge->second != pending->second.challenge) return;
  auto elapsed = now - pending->second.sent;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - secs);
  // Whole milliseconds, rounded down: 1.2345 s gives 1 * 1000 + 234 = 1234. A `now` earlier than
  // the send time gives 0.
  auto ping = static_cast<std::uint32_t>(std::max<std::int64_t>(0, secs.count() * 1000 + nanos.count() / 1000000));
  // A broadcast entry stays, since several servers may answer it; it goes when it expires.
  if (direct) browser.pending.erase(pending);

  auto text = [&](const char* key) {
    auto it = info.find(key);
    return it == info.end() ? std::string() : it->second;
  };
  ServerRow row;
  row.host_name = text("hostname");
  row.map_name = text("mapname");
  row.game_type = text("gametype");
  row.version = text("version");
  row.clients = info_get_u32(info, "clients");
  row.max_clients = info_get_u32(info, "sv_maxclients");
  row.hardcore = info_get_u32(info, "hc") != 0;
  row.password = info_get_u32(info, "pswrd") != 0;
  row.answered = true;
  row.ping_ms = ping;
  row.address = from;
  bool found = false;
  // No early exit: two favourites that resolve to one address both get the answer. That is why the
  // row is copied here and moved only afterwards.
  for (auto& existing : browser.rows)
    if (same_server(existing.address, from)) {
      existing = row;
      found = true;
    }
  if (!found) browser.rows.push_back(std::move(row));
  browser_sort(browser);
}

}  // namespace

void browser_handle_datagram(Browser& browser, const SocketAddress& from, std::span<const std::uint8_t> bytes,
                             Clock::time_point now) {
  auto split = split_oob_command(bytes);
  if (!split) return;
  if (split->command == "getserversResponse") {
    if (browser.master && *browser.master == from) take_server_list(browser, split->rest, now);
  } else if (split->command == "infoResponse") {
    take_info_response(browser, from, split->rest, now);
  }
}

void browser_expire_pending(Browser& browser, Clock::time_point now) {
  // Whole seconds are compared, so an entry lasts until 3 s have passed: 2.9 s counts as 2 and
  // stays.
  std::erase_if(browser.pending, [&](const auto& entry) {
    return std::chrono::duration_cast<std::chrono::seconds>(now - entry.second.sent).count() > 2;
  });
}

void browser_poll(Browser& browser, Clock::time_point now) {
  if (!browser.socket) return;
  std::array<std::uint8_t, kBrowserDatagramBytes> buffer;
  while (auto datagram = browser.socket->receive(buffer)) {
    if (datagram->truncated) continue;
    browser_handle_datagram(browser, datagram->from, std::span(buffer.data(), datagram->size), now);
  }
  // Comes after the reading, so an answer already waiting in the socket still finds its entry.
  browser_expire_pending(browser, now);
}

}  // namespace net
