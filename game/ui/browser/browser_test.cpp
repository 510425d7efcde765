/*
 * Drives the browser commands through browser_ui_script and checks what they leave in the view,
 * the dvars and the request queue. The later tests also pass that queue to browser_apply_requests
 * with a net::Browser filled by hand, so that the way from a script word to the listed rows is
 * covered. Each case starts from fresh records, because requests pile up in the view until they
 * are applied.
 */
#include "game/ui/browser/browser.hpp"

#include <gtest/gtest.h>

#include "game/ui/ui.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::browser {
namespace {

// One listed row is enough to tell a valid selection (0) from one past the list. The row is put
// straight into the view, so a net::Browser without rows will not confirm it.
UiRecords fresh() {
  UiRecords s = ui_records_new(nullptr, default_setting_pages(), StatsStore{});
  BrowserRow a;
  a.fields = {"10.0.0.1:28960", "Alpha", "mp_x", "3/18", "war", "40"};
  s.browser.list = {a};
  return s;
}

// The words are copied into a vector because browser_ui_script takes a span of strings; the vector
// outlives the call.
bool run(MenuRecords s, std::initializer_list<std::string> words) {
  std::vector<std::string> w(words);
  return browser_ui_script(s, w);
}

TEST(BrowserCommands, SortColumnsAndNumbers) {
  struct Case {
    std::vector<std::string> words;
    std::uint8_t key;
  };
  // Covers upper case, an unknown column, and a missing or unreadable argument. " 4.9 " is trimmed
  // and cut to column 4, which is key 3, and "-0.5" is cut to column 0.
  for (const Case& c : std::vector<Case>{{{"SERVERSORT", "2"}, 1},
                                         {{"serversort", "1"}, 5},
                                         {{"serversort", "9"}, 5},
                                         {{"serversort"}, 0},
                                         {{"serversort", "x"}, 0},
                                         {{"serversort", " 4.9 "}, 3},
                                         {{"serversort", "-0.5"}, 0}}) {
    UiRecords s = fresh();
    EXPECT_TRUE(browser_ui_script(s, c.words));
    ASSERT_EQ(s.browser.requests.size(), 1u);
    EXPECT_EQ(s.browser.requests[0].kind, BrowserRequest::Kind::Sort);
    EXPECT_EQ(s.browser.requests[0].key, c.key) << c.words[0] << " " << (c.words.size() > 1 ? c.words[1] : "");
  }
  EXPECT_EQ(browser_number("nan"), 0);
  EXPECT_EQ(browser_number("1e20"), 2147483647);
  // The lowest 32-bit value is written as a subtraction because 2147483648 doesn't fit an int
  // before the minus is applied.
  EXPECT_EQ(browser_number("-1e20"), -2147483647 - 1);
  EXPECT_EQ(browser_number("-3.7"), -3);
}

TEST(BrowserCommands, SourcesFavouritesAndUnknownWords) {
  struct Case {
    const char* net_source;
    std::uint8_t want;
  };
  // "1.7" is cut to 1, while 7 and the empty text fall back to 0.
  for (const Case& c : std::vector<Case>{{"1.7", 1}, {"2", 2}, {"7", 0}, {"", 0}}) {
    UiRecords s = fresh();
    s.browser.selected = 0;
    dvar_set(s.core, s.stats, "ui_netSource", c.net_source);
    EXPECT_TRUE(run(s, {"updateFilter"}));
    EXPECT_EQ(s.browser.source, c.want) << c.net_source;
    // The dvar is written back in its normal form, so "1.7" reads "1" afterwards.
    EXPECT_EQ(dvar_get(s.core, "ui_netSource"), std::to_string(c.want));
    EXPECT_FALSE(s.browser.selected);
    ASSERT_EQ(s.browser.requests.size(), 1u);
    EXPECT_EQ(s.browser.requests[0].kind, BrowserRequest::Kind::Source);
  }

  UiRecords s = fresh();
  EXPECT_TRUE(run(s, {"addfavorite"}));
  // The word returned true above although nothing was queued: handled and effective are two
  // different things.
  EXPECT_TRUE(s.browser.requests.empty()) << "no selection, nothing queued";
  s.browser.selected = 5;  // past the rows: not selected
  run(s, {"deletefavorite"});
  EXPECT_TRUE(s.browser.requests.empty());
  s.browser.selected = 0;
  run(s, {"addfavorite"});
  run(s, {"deletefavorite"});
  run(s, {"createfavorite"});
  // The two favourite commands that ran without a valid selection left nothing behind, so the
  // count starts with the first valid one.
  ASSERT_EQ(s.browser.requests.size(), 3u);
  EXPECT_EQ(s.browser.requests[0].kind, BrowserRequest::Kind::AddFavourite);
  EXPECT_EQ(s.browser.requests[0].address, "10.0.0.1:28960");
  EXPECT_EQ(s.browser.requests[1].kind, BrowserRequest::Kind::RemoveFavourite);
  EXPECT_EQ(s.browser.requests[2].address, "") << "an empty address is queued as it is";
  EXPECT_TRUE(run(s, {"closejoin"}));
  EXPECT_TRUE(run(s, {"refreshfilter"}));
  EXPECT_EQ(s.browser.requests.back().kind, BrowserRequest::Kind::Refresh);
  EXPECT_FALSE(run(s, {"lobbyStart"}));
  EXPECT_FALSE(run(s, {}));
}

TEST(BrowserCommands, JoinShowsThePopupOnlyWithASelection) {
  UiRecords s = fresh();
  run(s, {"joinserver"});
  // Without a selection the join returns before it touches the error text.
  EXPECT_EQ(dvar_get(s.core, "com_errorMessage"), "");
  s.browser.selected = 0;
  run(s, {"joinserver"});
  EXPECT_EQ(dvar_get(s.core, "com_errorMessage"), "Can't join Alpha yet: multiplayer is still to come.");
}

TEST(BrowserCommands, RequestsReachTheServerBrowser) {
  UiRecords s = fresh();
  net::Browser b = net::browser_new(std::nullopt);
  s.browser.selected = 0;
  run(s, {"addfavorite"});
  // The spaces around the address are deliberate: the favourites must hold it trimmed.
  dvar_set(s.core, s.stats, "ui_favoriteAddress", " 10.0.0.2:28960 ");
  run(s, {"createfavorite"});
  run(s, {"createfavorite"});
  browser_apply_requests(s.browser, b);
  // Three additions were queued but two entries remain, as the repeated address is not added
  // twice.
  EXPECT_EQ(b.favourites, (std::vector<std::string>{"10.0.0.1:28960", "10.0.0.2:28960"}));
  EXPECT_TRUE(s.browser.requests.empty());
  // The browser has no rows, so the row from fresh() is replaced by an empty list and index 0
  // falls past its end.
  EXPECT_TRUE(s.browser.list.empty()) << "the rows shown are the browser's";
  EXPECT_FALSE(s.browser.selected) << "nothing left to select";
  run(s, {"serversort", "3"});
  browser_apply_requests(s.browser, b);
  // Menu column 3 arrives as sort key 2.
  EXPECT_EQ(b.sort_column, 2);
}


// The rows show what a player reads: the map's and the mode's display names,
// no player count for a server that gives no maximum, "---" for no ping.
TEST(BrowserRows, TextsOfTheListedServers) {
  UiRecords s = fresh();
  net::Browser b = net::browser_new(std::nullopt);
  net::ServerRow answered;
  answered.host_name = "Alpha";
  answered.map_name = "mp_drillyard";
  answered.game_type = "war";
  answered.hardcore = true;
  answered.answered = true;
  answered.ping_ms = 42;
  answered.clients = 5;
  answered.max_clients = 16;
  net::ServerRow silent;
  silent.host_name = "Bravo";
  silent.map_name = "mp_unknown_yard";
  // The second row keeps its defaults for game type, players and answer, which is what brings out
  // the empty texts and the dashes.
  b.rows = {answered, silent};
  browser_apply_requests(s.browser, b);
  ASSERT_EQ(s.browser.list.size(), 2u);
  const auto& a = s.browser.list[0].fields;
  EXPECT_EQ(a[2], "Drill Yard");
  EXPECT_EQ(a[3], "5/16");
  EXPECT_EQ(a[4], "HC Team Deathmatch");
  EXPECT_EQ(a[5], "42");
  const auto& q = s.browser.list[1].fields;
  // A map without a display name shows its own name without the "mp_" prefix.
  EXPECT_EQ(q[2], "unknown_yard");
  EXPECT_EQ(q[3], "") << "no maximum, no count";
  EXPECT_EQ(q[4], "") << "no game type sent";
  EXPECT_EQ(q[5], "---");
}

// "refreshfilter" asks the listed servers again: the list stays as it is
// (a change of source is what starts the list anew).
TEST(BrowserRows, ARefreshAsksTheListedServersAgain) {
  UiRecords s = fresh();
  net::Browser b = net::browser_new(std::nullopt);
  net::ServerRow row;
  row.host_name = "Alpha";
  row.address = net::SocketAddress::v4(127, 0, 0, 1, 28999);
  b.rows = {row};
  run(s, {"refreshfilter"});
  browser_apply_requests(s.browser, b);
  ASSERT_EQ(b.rows.size(), 1u);
  EXPECT_EQ(b.rows[0].host_name, "Alpha");
  // The row from fresh() has been replaced by the browser's one row, so the count alone stays the
  // same.
  EXPECT_EQ(s.browser.list.size(), 1u);
}

// Deleting a favourite leaves no row selected, and a change of source starts
// the list from its top with nothing selected.
TEST(BrowserRows, DeleteAndSourceChangeClearTheSelection) {
  UiRecords s = fresh();
  net::Browser b = net::browser_new(std::nullopt);
  b.favourites = {"10.0.0.1:28960", "10.0.0.9:28960"};
  net::ServerRow kept;
  kept.address = net::SocketAddress::v4(10, 0, 0, 9, 28960);
  // Two rows keep index 0 within the list after the deletion, so the cleared selection must come
  // from the delete request and not from the bounds check.
  b.rows = {kept, kept};
  s.browser.selected = 0;
  run(s, {"deletefavorite"});
  browser_apply_requests(s.browser, b);
  EXPECT_EQ(b.favourites, std::vector<std::string>{"10.0.0.9:28960"});
  EXPECT_EQ(s.browser.list.size(), 2u);
  EXPECT_FALSE(s.browser.selected);
  s.browser.selected = 1;
  s.browser.scroll = 7;
  dvar_set(s.core, s.stats, "ui_netSource", "2");
  run(s, {"refreshservers"});
  // No requests have been applied since the command: the selection and the scroll are reset as
  // soon as it runs.
  EXPECT_FALSE(s.browser.selected);
  EXPECT_EQ(s.browser.scroll, 0);
}

// The game-type filter keeps the servers of the chosen game type only.
TEST(BrowserRows, TheGameTypeFilterKeepsItsServers) {
  UiRecords s = fresh();
  net::Browser b = net::browser_new(std::nullopt);
  net::ServerRow war, dm;
  war.host_name = "Alpha";
  // Upper case on purpose, since game types are compared without regard to case.
  war.game_type = "WAR";
  dm.host_name = "Bravo";
  dm.game_type = "dm";
  b.rows = {war, dm};
  s.browser.filter = 1;
  s.browser.filter_requests.push_back("war");
  browser_apply_requests(s.browser, b);
  ASSERT_EQ(s.browser.list.size(), 1u);
  EXPECT_EQ(s.browser.list[0].fields[1], "Alpha");
  EXPECT_TRUE(s.browser.filter_requests.empty());
  s.browser.filter = 0;
  // The queued entry marks the filter as changed; its content is not read, as the rebuild goes by
  // the filter number.
  s.browser.filter_requests.push_back(std::nullopt);
  browser_apply_requests(s.browser, b);
  EXPECT_EQ(s.browser.list.size(), 2u);
}

}  // namespace
}  // namespace ui::browser
