/*
 * Menu commands take effect in two stages. browser_ui_script changes the view and the dvars at
 * once, but for the network side it just appends to view.requests. browser_apply_requests later
 * drains that queue into net::Browser and copies the resulting rows into view.list as display
 * texts. The selection is an index into view.list, not a server's identity, so it is checked
 * against the list's size before use and again after the requests are worked off.
 */
#include "game/ui/browser/browser.hpp"

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/bots/chat.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::browser {
namespace {

// Gives null for no selection, a negative index or one past the list, so callers need a single
// test. The pointer goes into view.list and is good until that list changes.
const BrowserRow* selected_row(const BrowserView& view) {
  if (!view.selected || *view.selected < 0) return nullptr;
  const auto i = static_cast<std::size_t>(*view.selected);
  return i < view.list.size() ? &view.list[i] : nullptr;
}

void queue(BrowserView& view, BrowserRequest::Kind kind, std::uint8_t key = 0, std::string address = {}) {
  view.requests.push_back({kind, key, std::move(address)});
}

}  // namespace

std::uint8_t sort_key_of_column(std::int32_t column) {
  switch (column) {
    // The mapping isn't the identity: column 2 gives key 1 (map names are key 2), and an unknown
    // column such as 9 sorts by ping like column 1.
    case 0: return 0;
    case 1: return 5;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 5;
  }
}

std::int32_t browser_number(std::string_view text) {
  auto v = base::parse_f64(base::trim_unicode(text));
  if (!v || std::isnan(*v)) return 0;
  const double t = std::trunc(*v);
  // Both limits are exact as doubles, so the cast below gets a value in range; infinities and 1e20
  // end here as well.
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(t);
}

void browser_net_source_set(MenuCore& core, StatsStore& stats, BrowserView& browser, std::uint8_t source) {
  browser.source = source == 1 || source == 2 ? source : 0;
  dvar_set(core, stats, "ui_netSource", std::to_string(browser.source));
  browser.selected.reset();
  browser.scroll = 0;
  queue(browser, BrowserRequest::Kind::Source, browser.source);
}

void browser_join_server(MenuRecords state) {
  const BrowserRow* row = selected_row(state.browser);
  if (!row) return;
  // The row lives in the view's list; the copy keeps its texts valid whatever the calls below do
  // to the records.
  const BrowserRow copy = *row;
  spdlog::info("ui: join {} ({}) asked for; there's no multiplayer yet", copy.fields[1], copy.fields[0]);
  dvar_set(state.core, state.stats, "com_errorMessage",
           "Can't join " + copy.fields[1] + " yet: multiplayer is still to come.");
  menu_open(state, "error_popmenu");
}

bool browser_ui_script(MenuRecords state, std::span<const std::string> words) {
  if (words.empty()) return false;
  const std::string word = base::to_ascii_lower(words[0]);
  // These words are accepted with nothing to do, so the caller still gets true.
  if (word == "closejoin" || word == "serverstatus" || word == "stopserverrefresh") {
  } else if (word == "serversort") {
    // A missing or unreadable column counts as column 0, which sorts by key 0.
    queue(state.browser, BrowserRequest::Kind::Sort, sort_key_of_column(words.size() > 1 ? browser_number(words[1]) : 0));
  } else if (word == "joinserver") {
    browser_join_server(state);
  } else if (word == "addfavorite" || word == "deletefavorite") {
    // Without a valid selection nothing is queued, yet the word still counts as handled.
    if (const BrowserRow* row = selected_row(state.browser))
      queue(state.browser, word == "addfavorite" ? BrowserRequest::Kind::AddFavourite : BrowserRequest::Kind::RemoveFavourite, 0,
            row->fields[0]);
  } else if (word == "createfavorite") {
    queue(state.browser, BrowserRequest::Kind::AddFavourite, 0, dvar_get(state.core, "ui_favoriteAddress"));
  } else if (word == "refreshfilter") {
    queue(state.browser, BrowserRequest::Kind::Refresh);
  } else if (word == "updatefilter" || word == "refreshservers") {
    const std::int32_t n = browser_number(dvar_get(state.core, "ui_netSource"));
    // The full 32-bit number is tested before it is narrowed: 257 cast to eight bits would become
    // 1, but here it gives source 0.
    browser_net_source_set(state.core, state.stats, state.browser, n == 1 || n == 2 ? static_cast<std::uint8_t>(n) : 0);
  } else {
    return false;
  }
  return true;
}

void browser_apply_requests(BrowserView& view, net::Browser& browser) {
  std::vector<BrowserRequest> requests;
  // Swapping empties the view's queue before the work starts, so each request is carried out once;
  // the local copy also tells the rebuild test below whether there were any.
  requests.swap(view.requests);
  for (const BrowserRequest& r : requests) switch (r.kind) {
      case BrowserRequest::Kind::Refresh:
        // The listed servers are asked again; the list itself stays.
        net::browser_query_all(browser);
        break;
      case BrowserRequest::Kind::Source:
        net::browser_refresh(browser, static_cast<net::Source>(r.key > 2 ? 0 : r.key));
        break;
      case BrowserRequest::Kind::Sort: net::browser_sort_by(browser, r.key); break;
      case BrowserRequest::Kind::AddFavourite:
        net::browser_add_favourite(browser, r.address);
        net::browser_save_favourites(browser);
        break;
      case BrowserRequest::Kind::RemoveFavourite:
        net::browser_remove_favourite(browser, r.address);
        net::browser_save_favourites(browser);
        // The index would otherwise stay and could point at a different server once the rows move
        // up.
        view.selected.reset();
        break;
    }
  // The game-type filter the player chose (the filter item keeps its number).
  const bool filter_changed = !view.filter_requests.empty();
  view.filter_requests.clear();
  // Filter 1 picks "war" and 6 picks "sab"; 0 or anything above 6 means no filter.
  static constexpr std::string_view kFilterKeys[] = {"war", "dm", "dom", "sd", "koth", "sab"};
  const std::optional<std::string_view> filter =
      view.filter >= 1 && view.filter <= std::size(kFilterKeys)
          ? std::optional(kFilterKeys[view.filter - 1])
          : std::nullopt;
  // With a filter set the list is rebuilt on every call, as its size may rightly differ from the
  // browser's. filter_changed covers the step back to 0, when no filter is left to force it.
  if (filter_changed || filter || view.list.size() != browser.rows.size() || !requests.empty() ||
      view.rows != browser.rows.size()) {
    view.list.clear();
    for (const net::ServerRow& row : browser.rows) {
      if (filter && !base::iequals(row.game_type, *filter)) continue;
      BrowserRow out;
      // The order is a contract: selected_row's users read the address from field 0 and the host
      // name from field 1.
      out.fields = {row.address.to_string(),
                    row.host_name,
                    bots::chat::map_display_name(row.map_name),
                    row.max_clients == 0 ? std::string()
                                         : std::to_string(row.clients) + "/" + std::to_string(row.max_clients),
                    row.game_type.empty() ? std::string() : game_mode_display_name(row.game_type, row.hardcore),
                    row.answered ? std::to_string(row.ping_ms) : std::string("---")};
      out.numbers = {static_cast<std::uint8_t>(row.hardcore), static_cast<std::uint8_t>(row.password)};
      view.list.push_back(std::move(out));
    }
    view.rows = view.list.size();
  }
  // This has to follow the rebuild, since a filter may have shortened the list under the selected
  // index.
  if (view.selected && (*view.selected < 0 ||
                                 static_cast<std::size_t>(*view.selected) >= view.list.size()))
    view.selected.reset();
}

}  // namespace ui::browser
