/*
 * Checks the lobby codec from both sides: values survive a round trip, and bad values or bytes
 * give an exact error text. Small helpers build a valid message, which the tables then spoil in
 * one or two places, so a case shows which check fires. Several decode cases patch bytes at
 * computed offsets and therefore depend on the exact field order and sizes. The last test ties
 * name cleaning to the encoder by sending its results through a Join.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "multiplayer/protocol/lobby.hpp"

namespace multiplayer::protocol {
namespace {

// Rank 54, prestige 10 and games 15 are the largest accepted values, so the default profile also
// tests the upper limits.
Profile profile(std::string name = "Ann") { return Profile{std::move(name), 54, 10, 15, 3}; }

// Builds a lobby that encodes as long as members plus twice bots_each is at most 18. Peer ids
// count up from 0 and are therefore unique, and teams alternate between 0 and 1.
lobby::Lobby lobby_of(std::size_t members, std::size_t bots_each) {
  lobby::Lobby m;
  // DecodeErrors counts on this map name being 12 characters long; changing its length shifts the
  // offsets used there.
  m.settings = Settings{"Harbor Night", 1, 10, 75, 2, 1};
  for (std::size_t i = 0; i < members; ++i)
    m.members.push_back(Member{static_cast<PeerId>(i), profile("P" + std::to_string(i)), static_cast<std::uint8_t>(i % 2)});
  // Both lists get the same names, which is accepted: uniqueness is required of peer ids, not of
  // bot names.
  for (auto& list : m.bots)
    for (std::size_t i = 0; i < bots_each; ++i) list.push_back("Bot " + std::to_string(i));
  return m;
}

// Folds success into the text "ok", so one table can hold accepted and refused cases together.
std::string enc_error(const LobbyMessage& m) {
  auto r = encode_lobby_message(m);
  return r ? "ok" : r.error().message();
}

std::string dec_error(const Bytes& b) {
  auto r = decode_lobby_message(b);
  return r ? "ok" : r.error().message();
}

TEST(LobbyMessages, RoundTrips) {
  // Two guns and three perks are the maximum. One optional is set and the other absent, so both
  // forms go through the codec.
  protocol::Class loadout{{Gun{"rifle:scope+grip", 2}, Gun{"pistol", 0}}, {"fast", "quiet", "tough"}, "knife", std::nullopt};
  // Covers the fifteen alternatives, many with values at their limits. Class appears filled and
  // empty, and Layout appears with a normal part number and with parts at 0.
  const std::vector<LobbyMessage> messages = {
      lobby::Join{"1.0.3 beta", profile()},
      lobby::SwitchTeam{},
      lobby_of(10, 4),
      lobby::Start{},
      lobby::Refused{Refusal::Map},
      lobby::Pawn{PawnInfo{3, 2, "Ann", 1, "rifle:scope", 9, 2}},
      lobby::PawnGone{3},
      lobby::Class{loadout},
      lobby::Class{protocol::Class{}},
      lobby::MatchOver{2},
      lobby::Kill{1, 2, "frag", 4},
      lobby::Scores{100, 4000000000u},
      lobby::Throw{1, 3, {1, 2, 3}, {-4, 5, 6}, 2.5f},
      lobby::Launch{2, "rocket", {0, 0, 100000}, {0, 1, 0}, -3},
      lobby::Game{Bytes(1192, 7)},
      lobby::Layout{"custom map", 4, 5, Bytes(1000, 1)},
      lobby::Layout{"custom map", 5, 0, {}},
  };
  for (const auto& m : messages) {
    auto bytes = encode_lobby_message(m);
    ASSERT_TRUE(bytes) << bytes.error().message() << " tag " << m.index() + 1;
    // The tag sits at index 2, behind the two version bytes. This catches a variant whose order no
    // longer matches the tags.
    EXPECT_EQ((*bytes)[2], m.index() + 1);
    auto back = decode_lobby_message(*bytes);
    ASSERT_TRUE(back) << back.error().message() << " tag " << m.index() + 1;
    // Variant equality compares the alternative held as well as its fields, so decoding to the
    // wrong type also fails here.
    EXPECT_EQ(*back, m);
  }
  EXPECT_EQ(*encode_lobby_message(lobby::Start{}), (Bytes{0x4C, 0x02, 4}));
  EXPECT_EQ(encode_lobby_message(lobby::Game{Bytes(1192, 7)})->size(), 1197u);
  // An empty special and inventory are two zero length bytes.
  EXPECT_EQ(*encode_lobby_message(lobby::Class{protocol::Class{}}), (Bytes{0x4C, 0x02, 8, 0, 0, 0, 0}));
}

TEST(LobbyMessages, EncodeErrors) {
  // Applies one edit to a fresh valid lobby of three members and one bot in each list, so edits
  // cannot leak from one case into another.
  auto with_lobby = [](auto edit) {
    lobby::Lobby m = lobby_of(3, 1);
    edit(m);
    return enc_error(m);
  };
  struct Case {
    const char* name;
    std::string got;
    const char* error;
  };
  // The encoder runs while this table is built, and the loop below only compares texts. Many rows
  // sit one step past a limit, such as rank 55 or 1193 game bytes. The row with rank 60 and games
  // 16 breaks two rules to pin down that encoding reports the rank first.
  const std::vector<Case> cases = {
      {"18 in all", enc_error(lobby_of(10, 4)), "ok"},
      {"19 in all", with_lobby([](lobby::Lobby& m) { m.bots[0].resize(16, "B"); }), "lobby too large"},
      {"duplicate member", with_lobby([](lobby::Lobby& m) { m.members[2].peer = m.members[1].peer; }), "duplicate member"},
      {"team 2", with_lobby([](lobby::Lobby& m) { m.members[1].team = 2; }), "invalid team"},
      {"map name", with_lobby([](lobby::Lobby& m) { m.settings.map = ""; }), "invalid name"},
      {"hardcore 2", with_lobby([](lobby::Lobby& m) { m.settings.hardcore = 2; }), "invalid flag"},
      {"bot name", with_lobby([](lobby::Lobby& m) { m.bots[1][0] = "a^b"; }), "invalid name"},
      {"build tab", enc_error(lobby::Join{"a\tb", profile()}), "invalid name"},
      {"name caret", enc_error(lobby::Join{"b", profile("A^nn")}), "invalid name"},
      {"name 25", enc_error(lobby::Join{"b", profile(std::string(25, 'a'))}), "invalid name"},
      {"rank 55", enc_error(lobby::Join{"b", Profile{"A", 55, 0, 0, 0}}), "invalid rank"},
      {"prestige 11", enc_error(lobby::Join{"b", Profile{"A", 0, 11, 0, 0}}), "invalid rank"},
      {"games 16", enc_error(lobby::Join{"b", Profile{"A", 0, 0, 16, 0}}), "invalid games"},
      {"rank before games", enc_error(lobby::Join{"b", Profile{"A", 60, 0, 16, 0}}), "invalid rank"},
      {"refusal", enc_error(lobby::Refused{static_cast<Refusal>(4)}), "invalid refusal"},
      {"pawn team", enc_error(lobby::Pawn{PawnInfo{1, 1, "a b", 2, "", 0, 0}}), "invalid team"},
      {"pawn weapon", enc_error(lobby::Pawn{PawnInfo{1, 1, "a b", 1, "a b", 0, 0}}), "invalid asset name"},
      {"3 guns", enc_error(lobby::Class{protocol::Class{{{}, {}, {}}, {}, {}, {}}}), "invalid class"},
      {"4 perks", enc_error(lobby::Class{protocol::Class{{}, {"a", "b", "c", "d"}, {}, {}}}), "invalid class"},
      {"perk name", enc_error(lobby::Class{protocol::Class{{}, {"a-b"}, {}, {}}}), "invalid asset name"},
      {"winner 3", enc_error(lobby::MatchOver{3}), "invalid winner"},
      {"location 5", enc_error(lobby::Kill{1, 2, "x", 5}), "invalid hit location"},
      {"kill weapon", enc_error(lobby::Kill{1, 2, std::string(49, 'x'), 0}), "invalid asset name"},
      {"throw nan fuse", enc_error(lobby::Throw{1, 0, {}, {}, std::nanf("")}), "invalid throw"},
      {"throw kind 4", enc_error(lobby::Throw{1, 4, {}, {}, 1}), "invalid throw"},
      {"launch 100001", enc_error(lobby::Launch{1, "r", {100001, 0, 0}, {}, 0}), "invalid launch"},
      {"game 1193", enc_error(lobby::Game{Bytes(1193, 0)}), "invalid game message"},
      {"game empty", enc_error(lobby::Game{}), "invalid game message"},
      {"layout 3 of 3", enc_error(lobby::Layout{"m", 3, 3, {}}), "invalid layout part"},
      {"layout parts 65", enc_error(lobby::Layout{"m", 0, 65, {}}), "invalid layout part"},
      {"layout data 1001", enc_error(lobby::Layout{"m", 0, 0, Bytes(1001, 0)}), "invalid layout part"},
      {"layout map", enc_error(lobby::Layout{std::string(49, 'm'), 0, 0, {}}), "invalid name"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error) << c.name;
}

TEST(LobbyMessages, DecodeErrors) {
  // Dereferenced without a check, which relies on lobby_of(3, 1) being a valid lobby.
  const Bytes good_lobby = *encode_lobby_message(lobby_of(3, 1));
  // Members start after version, tag, map (1 + 12) and five setting bytes.
  const std::size_t members_at = 3 + 13 + 5;
  // Takes the message by value, so the caller's bytes stay unchanged and calls can be nested to
  // patch two places.
  auto patched = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  const std::size_t member_size = 2 + 3 + 4 + 1;  // peer, name "P0", four bytes, team
  Bytes dup = good_lobby;
  // Index 21 + 1 + 10 = 32 is the low byte of the second peer id. Turning 1 into 0 repeats the
  // first member's id.
  dup[members_at + 1 + member_size] = 0;  // second member's peer id becomes 0
  Bytes dup_team = dup;
  // Index 21 + 1 + 20 - 1 = 41 is the second member's team. That member now has a repeated id and
  // a bad team, and the team is expected to be reported.
  dup_team[members_at + 1 + 2 * member_size - 1] = 2;
  Bytes ranks = *encode_lobby_message(lobby::Join{"b", Profile{"A", 0, 0, 0, 0}});
  // Join: version, tag, build "b" (2), name "A" (2), then rank, prestige, games, uses.
  const std::size_t rank_at = 3 + 2 + 2;
  // Rank is at index 7 and games two bytes later at 9. With both invalid, decoding reports games,
  // whereas encoding the same profile reports rank.
  Bytes rank_and_games = patched(patched(ranks, rank_at, 60), rank_at + 2, 16);
  Bytes throw_msg = *encode_lobby_message(lobby::Throw{1, 0, {}, {}, 1});
  Bytes launch_msg = *encode_lobby_message(lobby::Launch{1, "r", {}, {}, 0});
  Bytes launch_far = launch_msg;
  const float far = 100001.0f;
  // Skips three header bytes, two for the shooter and two for the length and letter of "r", which
  // lands on the first coordinate of from. 100000 is accepted, so 100001 is just outside the
  // range.
  std::memcpy(launch_far.data() + 3 + 2 + 2, &far, 4);
  // With a one-letter map name, part is at index 5 and parts at index 6, the places patched in the
  // table.
  Bytes layout = *encode_lobby_message(lobby::Layout{"m", 0, 0, {}});
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  // Some rows stop right after a bad count or length and still expect the range error, which shows
  // that the limit is checked before the contents are read. Lengths of game messages are low byte
  // first, so A9 04 is 0x04A9, or 1193. The 1201 zero bytes also have a wrong version, yet the
  // size is reported.
  const std::vector<Case> cases = {
      {"switch team", {0x4C, 0x02, 2}, "ok"},
      {"switch team trailing", {0x4C, 0x02, 2, 0}, "trailing lobby bytes"},
      {"wrong version", {0x4D, 0x02, 2}, "incompatible lobby message"},
      {"one byte", {0x4C}, "truncated lobby message"},
      {"two bytes", {0x4C, 0x02}, "truncated lobby message"},
      {"too large first", Bytes(1201, 0), "lobby message too large"},
      {"tag 0", {0x4C, 0x02, 0}, "unknown lobby message"},
      {"tag 16", {0x4C, 0x02, 16}, "unknown lobby message"},
      {"refusal 4", {0x4C, 0x02, 5, 4}, "invalid refusal"},
      {"winner 3", {0x4C, 0x02, 9, 3}, "invalid winner"},
      {"scores short", {0x4C, 0x02, 11, 1, 0, 0, 0}, "truncated lobby message"},
      {"lobby ok", good_lobby, "ok"},
      {"hardcore 2", patched(good_lobby, members_at - 1, 2), "invalid flag"},
      {"member count 19", patched(good_lobby, members_at, 19), "lobby too large"},
      {"duplicate member", dup, "duplicate member"},
      {"team before duplicate", dup_team, "invalid team"},
      {"games before rank", rank_and_games, "invalid games"},
      {"rank 55", patched(ranks, rank_at, 55), "invalid rank"},
      {"name caret", patched(ranks, 6, '^'), "invalid name"},
      {"name bad utf8", patched(ranks, 6, 0xFF), "invalid utf-8 sequence of 1 bytes from index 0"},
      {"throw short", Bytes(throw_msg.begin(), throw_msg.end() - 1), "truncated lobby message"},
      {"throw kind", patched(throw_msg, 5, 4), "invalid throw"},
      {"launch far", launch_far, "invalid launch"},
      {"game 0", {0x4C, 0x02, 14, 0, 0}, "invalid game message"},
      {"game 1193", {0x4C, 0x02, 14, 0xA9, 0x04}, "invalid game message"},
      {"game short", {0x4C, 0x02, 14, 2, 0, 1}, "truncated lobby message"},
      {"layout parts 65", patched(layout, 6, 65), "invalid layout part"},
      {"layout 3 of 3", patched(patched(layout, 5, 3), 6, 3), "invalid layout part"},
      {"layout 5 of 0", patched(layout, 5, 5), "ok"},
      {"class 3 guns", {0x4C, 0x02, 8, 3}, "invalid class"},
      {"class 4 perks", {0x4C, 0x02, 8, 0, 4}, "invalid class"},
      {"pawn team after fields", {0x4C, 0x02, 6, 1, 0, 1, 0, 1, 'a', 2, 0, 0, 0, 0, 0}, "invalid team"},
      {"kill location", {0x4C, 0x02, 10, 1, 0, 2, 0, 0, 5}, "invalid hit location"},
      {"asset space", {0x4C, 0x02, 10, 1, 0, 2, 0, 3, 'a', ' ', 'b', 0}, "invalid asset name"},
  };
  for (const auto& c : cases) EXPECT_EQ(dec_error(c.bytes), c.error) << c.name;

  // 18 members plus one bot: each list alone is fine, the sum is not.
  lobby::Lobby big = lobby_of(18, 0);
  // With no bots, the message ends in two zero bytes, the counts of the two bot lists.
  Bytes wire = *encode_lobby_message(big);
  wire[wire.size() - 2] = 1;  // first bot list: one bot
  // Inserting before the last byte puts the bot's length and name behind the first count and keeps
  // the second count at the end. The tail becomes 1, 1, 'B', 0, for 19 participants in total.
  wire.insert(wire.end() - 1, {1, 'B'});
  EXPECT_EQ(dec_error(wire), "lobby too large");
}

TEST(LobbyMessages, SanitizePlayerName) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The row with two spaces and 24 letters fixes the order of steps: the text is cut to 24
  // characters first and trimmed afterwards, leaving 22 letters. Carets, tabs and non-ASCII
  // letters are dropped, and a name with nothing left becomes "Player".
  const std::vector<Case> cases = {
      {"  Ann^Lee  ", "AnnLee"},
      {"^^\u00e9\u00e8", "Player"},
      {"", "Player"},
      {std::string(30, 'a'), std::string(24, 'a')},
      {"  " + std::string(24, 'b'), std::string(22, 'b')},
      {"a\tb", "ab"},
      {"Zo\u00eb", "Zo"},
  };
  for (const auto& c : cases) {
    const std::string got = sanitize_player_name(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    // A cleaned name must satisfy the encoder's own name rule, or a player could not join with it.
    EXPECT_TRUE(encode_lobby_message(lobby::Join{"b", profile(got)})) << c.in;
  }
}

}  // namespace
}  // namespace multiplayer::protocol
