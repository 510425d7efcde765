#pragma once
// The server browser menus' records: the listed rows, the requests the menus
// leave for the match networking's browser, and the menus' view of the list.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// A row of the server browser's list: address, host name, map, players,
// game type and ping as texts, then the hardcore and password flags.
struct BrowserRow {
  std::array<std::string, 6> fields;
  std::array<std::uint8_t, 2> numbers{};
};
// What the server browser menus ask of the match networking's browser.
struct BrowserRequest {
  enum class Kind : std::uint8_t { Refresh, Sort, AddFavourite, RemoveFavourite, Source };
  Kind kind = Kind::Refresh;
  std::uint8_t key = 0;  // sort key or source
  std::string address;   // favourites
};
// The server browser menus' part of the menus' state.
struct BrowserView {
  std::int64_t scroll = 0;
  std::uint8_t source = 0;  // 0 local, 1 internet, 2 favourites
  std::uint64_t filter = 0;  // game-type filter: 0 all, 1 to 6 the game types
  std::vector<std::optional<std::string>> filter_requests;  // game-type key, none for all
  std::size_t rows = 0;  // servers listed
  std::vector<BrowserRow> list;
  std::vector<BrowserRequest> requests;  // worked off by the server browser each frame
  std::optional<std::int64_t> selected;
  std::optional<std::pair<std::int64_t, std::chrono::steady_clock::time_point>> last_click;
  std::vector<std::int64_t> join_requests;  // rows double-clicked, for the server browser
};

}  // namespace ui
