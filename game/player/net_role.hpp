#pragma once
// The local game's part in a networked match, as the pawn layer reads it:
// written by the network play's own system each frame before the players'
// input is read; none (or all false) outside a networked match.
namespace player {

struct NetRole {
  bool networked = false;  // a relay lobby started this match
  bool guest = false;      // in the match as a guest of another player's host
  friend bool operator==(const NetRole&, const NetRole&) = default;
};

}  // namespace player
