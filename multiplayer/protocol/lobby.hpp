/*
 * Models each lobby message as a plain struct and joins them in one variant, whose index plus one
 * is the tag byte on the wire. An encoded message starts with the two version bytes and the tag,
 * followed by the fields of that struct. The structs enforce nothing themselves, so an
 * out-of-range value can be built and is refused only when it is encoded or decoded. Both
 * directions report failure through base::Result with a short text.
 */
#pragma once
// Lobby messages between a room's host and its players, carried inside a
// relay control Message, and the player records they hold.
#include <array>
#include <optional>
#include <variant>
#include <vector>

#include "multiplayer/protocol/wire.hpp"

namespace multiplayer::protocol {

// Sent low byte first at the start of a message: 588 is 0x024C, so the bytes are 4C 02. A message
// with another value is refused as incompatible.
inline constexpr std::uint16_t kLobbyVersion = 588;
inline constexpr std::size_t kLobbyMessageLimit = 1200;
inline constexpr std::size_t kMaxNameLength = 24;
inline constexpr std::size_t kMaxAssetNameLength = 48;
// Two version bytes, the tag and a 16-bit length come before the payload, so the largest Game
// message takes 5 + 1192 = 1197 bytes and stays under kLobbyMessageLimit.
inline constexpr std::size_t kMaxGameMessage = 1192;
inline constexpr std::size_t kMaxLayoutData = 1000;
inline constexpr std::uint8_t kMaxLayoutParts = 64;

struct Profile {
  std::string name;
  std::uint8_t rank = 0;      // 0 to 54
  std::uint8_t prestige = 0;  // 0 to 10
  // Values 0 to 15 pass and 16 is refused, because only the low four bits may be set.
  std::uint8_t games = 0;     // 4-bit mask
  std::uint8_t uses = 0;      // 4-bit mask
  friend bool operator==(const Profile&, const Profile&) = default;
};

struct Member {
  // Must be unique within a Lobby; a repeated id fails with "duplicate member".
  PeerId peer = 0;
  Profile profile;
  // 0 or 1; other values are refused in both directions.
  std::uint8_t team = 0;
  friend bool operator==(const Member&, const Member&) = default;
};

struct Settings {
  std::string map;
  std::uint8_t mode = 0;
  std::uint8_t time = 0;
  std::uint8_t score = 0;
  std::uint8_t difficulty = 0;
  // A flag held in a byte: 0 or 1, and 2 fails with "invalid flag".
  std::uint8_t hardcore = 0;
  friend bool operator==(const Settings&, const Settings&) = default;
};

struct Gun {
  std::string weapon;
  std::uint8_t extra = 0;
  friend bool operator==(const Gun&, const Gun&) = default;
};

struct Class {
  std::vector<Gun> guns;  // at most 2
  std::vector<std::string> perks;  // at most 3
  // Absence travels as a single zero length byte, which decodes back to nullopt.
  std::optional<std::string> special;
  std::optional<std::string> inventory;
  friend bool operator==(const Class&, const Class&) = default;
};

struct PawnInfo {
  std::uint16_t id = 0;
  PeerId peer = 0;
  std::string name;
  std::uint8_t team = 0;
  std::string weapon;
  std::uint16_t kills = 0;
  std::uint16_t deaths = 0;
  friend bool operator==(const PawnInfo&, const PawnInfo&) = default;
};

// The numbers go on the wire as one byte, so existing values must keep their meaning. A byte above
// 3 is refused.
enum class Refusal : std::uint8_t { Full = 0, Version = 1, Started = 2, Map = 3 };

using Vec3 = std::array<float, 3>;

namespace lobby {
struct Join {
  std::string build;
  Profile profile;
  friend bool operator==(const Join&, const Join&) = default;
};
struct SwitchTeam {
  // Needed although there are no fields, since comparing two LobbyMessage variants requires
  // equality of each alternative.
  friend bool operator==(const SwitchTeam&, const SwitchTeam&) = default;
};
struct Lobby {
  Settings settings;
  std::vector<Member> members;
  // Bots in both lists count with the members toward one limit of 18, so 10 members leave room for
  // 8 bots.
  std::array<std::vector<std::string>, 2> bots;
  friend bool operator==(const Lobby&, const Lobby&) = default;
};
struct Start {
  friend bool operator==(const Start&, const Start&) = default;
};
struct Refused {
  Refusal reason = Refusal::Full;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct Pawn {
  PawnInfo info;
  friend bool operator==(const Pawn&, const Pawn&) = default;
};
struct PawnGone {
  std::uint16_t id = 0;
  friend bool operator==(const PawnGone&, const PawnGone&) = default;
};
struct Class {
  // The namespace must be spelled out, because plain Class here would name this message struct
  // itself.
  protocol::Class loadout;
  friend bool operator==(const Class&, const Class&) = default;
};
struct MatchOver {
  std::uint8_t winner = 0;  // 0 to 2
  friend bool operator==(const MatchOver&, const MatchOver&) = default;
};
struct Kill {
  std::uint16_t victim = 0;
  std::uint16_t attacker = 0;
  std::string weapon;
  std::uint8_t location = 0;  // 0 to 4
  friend bool operator==(const Kill&, const Kill&) = default;
};
struct Scores {
  std::uint32_t allies = 0;
  std::uint32_t axis = 0;
  friend bool operator==(const Scores&, const Scores&) = default;
};
struct Throw {
  std::uint16_t thrower = 0;
  std::uint8_t kind = 0;  // 0 to 3
  Vec3 at{};
  // Encoding checks the numbers as well as the kind; a NaN fuse, for example, gives "invalid
  // throw".
  Vec3 velocity{};
  float fuse = 0;
  friend bool operator==(const Throw&, const Throw&) = default;
};
struct Launch {
  std::uint16_t shooter = 0;
  std::string weapon;
  Vec3 from{};
  Vec3 dir{};
  float yaw = 0;
  friend bool operator==(const Launch&, const Launch&) = default;
};
struct Game {
  Bytes message;  // 1 to 1,192 bytes of match networking
  friend bool operator==(const Game&, const Game&) = default;
};
struct Layout {
  std::string map;
  // Must be below parts when parts is not zero, so part 3 of 3 is refused. With parts at 0 that
  // comparison does not apply, and part 5 is accepted.
  std::uint8_t part = 0;
  std::uint8_t parts = 0;
  Bytes data;
  friend bool operator==(const Layout&, const Layout&) = default;
};
}  // namespace lobby

// Variant order follows the tags 1 to 15.
using LobbyMessage =
    std::variant<lobby::Join, lobby::SwitchTeam, lobby::Lobby, lobby::Start, lobby::Refused, lobby::Pawn,
                 lobby::PawnGone, lobby::Class, lobby::MatchOver, lobby::Kill, lobby::Scores, lobby::Throw,
                 lobby::Launch, lobby::Game, lobby::Layout>;

base::Result<Bytes> encode_lobby_message(const LobbyMessage& message);
// Checks the total size before the version and refuses bytes left over after the last field.
base::Result<LobbyMessage> decode_lobby_message(std::span<const std::uint8_t> bytes);

base::Result<void> encode_profile(base::ByteWriter& buffer, const Profile& profile);
base::Result<Profile> decode_profile(base::ByteReader& cursor);
// Printable name of 1 to `limit` characters.
base::Result<std::string> read_name(base::ByteReader& cursor, std::size_t limit);
// Asset name of 0 to 48 characters.
base::Result<std::string> read_asset_name(base::ByteReader& cursor);

// A printable name of 1 to 24 characters made from any text.
std::string sanitize_player_name(std::string_view text);

}  // namespace multiplayer::protocol
