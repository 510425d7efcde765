#pragma once
// The server browser menus' commands: sorting by column, favourites, the
// source tabs, refreshes and the join button. They queue requests that the
// match networking's server browser works off; joining a listed server is
// not offered, so the join shows an error popup that says so.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "game/ui/browser_records.hpp"
#include "game/ui/record_set.hpp"
#include "net/browser.hpp"

namespace ui::browser {

// The sort key of a "serversort" column: 0 password, 1 host name, 2 map,
// 3 players, 4 game type, 5 ping.
std::uint8_t sort_key_of_column(std::int32_t column);
// A number argument: trimmed, read as a decimal, truncated towards zero and
// saturated to 32 bits; 0 when it does not read (or is NaN).
std::int32_t browser_number(std::string_view text);

// Stores the source (1 and 2 as they are, anything else 0), writes it back
// to ui_netSource, clears the selection and queues the source change.
void browser_net_source_set(MenuCore& core, StatsStore& stats, BrowserView& browser, std::uint8_t source);
void browser_join_server(MenuRecords state);
// Carries out a browser command; false when the word is not one of them.
bool browser_ui_script(MenuRecords state, std::span<const std::string> words);

// Works the queued requests off against the server browser and shows its
// rows (the selection is dropped when it falls past the list).
void browser_apply_requests(BrowserView& view, net::Browser& browser);

}  // namespace ui::browser
