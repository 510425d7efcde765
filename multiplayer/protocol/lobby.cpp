/*
 * Encodes and decodes lobby messages, laid out as a two-byte version, a one-byte tag and a body
 * that depends on the tag. encode_lobby_message takes the tag from the message's position in the
 * LobbyMessage variant and lets encode_body write the fields; decode_lobby_message checks the
 * version and lets decode_body read them back by tag. Profiles, names and asset names have helpers
 * shared by several messages. Limits are checked in both directions, so a changed field, order or
 * range has to be changed in both. sanitize_player_name stands apart and turns free text into a
 * usable name.
 */
#include "multiplayer/protocol/lobby.hpp"

#include <bit>
#include <cmath>

#include "base/utf8.hpp"

namespace multiplayer::protocol {

namespace {

// Printable ASCII without '^', the same set that sanitize_player_name keeps.
bool printable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E && b != '^'; }
bool asset_byte(std::uint8_t b) { return is_word_byte(b) || b == '+' || b == ':'; }
bool finite_small(float v) {
  // The mask selects the exponent bits, which are all ones just for infinity and NaN. Testing bits
  // rather than comparing floats still works when the compiler is told to assume there are no
  // NaNs. The bound is inclusive on both sides.
  return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u && std::fabs(v) <= 100000.0f;
}

// A name has at least one character, and since only ASCII passes, the limit in bytes is also a
// limit in characters.
bool valid_name(std::string_view s, std::size_t limit) {
  if (s.empty() || s.size() > limit) return false;
  for (char c : s)
    if (!printable(static_cast<std::uint8_t>(c))) return false;
  return true;
}

// Unlike a name, an asset name may be empty; the class message uses that for a slot with nothing
// in it.
bool valid_asset(std::string_view s) {
  if (s.size() > kMaxAssetNameLength) return false;
  for (char c : s)
    if (!asset_byte(static_cast<std::uint8_t>(c))) return false;
  return true;
}

base::Result<void> write_name(base::ByteWriter& w, std::string_view s, std::size_t limit) {
  if (!valid_name(s, limit)) return base::fail("invalid name");
  // The length goes into one byte, so a limit passed here must not exceed 255; a name of 256 bytes
  // would be written with length 0.
  w.u8(static_cast<std::uint8_t>(s.size())).text(s);
  return {};
}

base::Result<void> write_asset(base::ByteWriter& w, std::string_view s) {
  if (!valid_asset(s)) return base::fail("invalid asset name");
  w.u8(static_cast<std::uint8_t>(s.size())).text(s);
  return {};
}

void write_vec(base::ByteWriter& w, const Vec3& v) {
  for (float f : v) w.f32(f);
}

// Takes the floats as they come, including NaN and infinity, so callers must run finite_small on
// the result.
base::Result<Vec3> read_vec(base::ByteReader& r) {
  Vec3 v;
  for (float& f : v) f = TW_TRY(r.f32());
  return v;
}

// Gives a message type its tag, its index in the variant plus one: index 0 gives 1 and index 14
// gives 15, the last case in decode_body. Reordering the variant or inserting an alternative in
// the middle renumbers the tags, and the switch there has to follow.
template <class T>
constexpr std::uint8_t tag_of() {
  return static_cast<std::uint8_t>(
      []<std::size_t... I>(std::index_sequence<I...>) {
        // The fold visits every index and stores the one whose type matches. With no match the
        // index stays 0 and the tag would be 1, so T must be one of the alternatives, without
        // const or reference.
        std::size_t index = 0;
        ((std::is_same_v<T, std::variant_alternative_t<I, LobbyMessage>> ? (index = I) : 0), ...);
        return index;
      }(std::make_index_sequence<std::variant_size_v<LobbyMessage>>{}) +
      1);
}

// Writes the fields without the tag. Some checks come after earlier fields are written, so on
// failure the writer holds a partial body; encode_lobby_message then returns the error and drops
// it.
base::Result<void> encode_body(base::ByteWriter& w, const LobbyMessage& message) {
  return std::visit(
      Overload{
          [&](const lobby::Join& m) -> base::Result<void> {
            TW_TRY_VOID(write_name(w, m.build, kMaxNameLength));
            return encode_profile(w, m.profile);
          },
          [&](const lobby::SwitchTeam&) -> base::Result<void> { return {}; },
          [&](const lobby::Lobby& m) -> base::Result<void> {
            // Members and both bot lists share one limit: 10 members with 5 and 4 bots make 19 and
            // are refused. It also keeps each count within its one byte.
            if (m.members.size() + m.bots[0].size() + m.bots[1].size() > 18) return base::fail("lobby too large");
            if (!valid_name(m.settings.map, kMaxMapLength)) return base::fail("invalid name");
            if (m.settings.hardcore > 1) return base::fail("invalid flag");
            w.u8(static_cast<std::uint8_t>(m.settings.map.size())).text(m.settings.map);
            // Apart from hardcore, these settings are passed through with any value a byte can
            // hold.
            w.u8(m.settings.mode).u8(m.settings.time).u8(m.settings.score).u8(m.settings.difficulty).u8(
                m.settings.hardcore);
            w.u8(static_cast<std::uint8_t>(m.members.size()));
            for (std::size_t i = 0; i < m.members.size(); ++i) {
              const Member& member = m.members[i];
              if (member.team > 1) return base::fail("invalid team");
              // Compares each member with those before it, so a peer appears once per lobby. With
              // 18 members that is at most 153 comparisons.
              for (std::size_t j = 0; j < i; ++j)
                if (m.members[j].peer == member.peer) return base::fail("duplicate member");
              w.u16(member.peer);
              TW_TRY_VOID(encode_profile(w, member.profile));
              w.u8(member.team);
            }
            // Both lists are written even when empty, each then as a single zero count, because
            // the decoder reads two counts every time.
            for (const auto& list : m.bots) {
              w.u8(static_cast<std::uint8_t>(list.size()));
              for (const auto& name : list) TW_TRY_VOID(write_name(w, name, kMaxNameLength));
            }
            return {};
          },
          [&](const lobby::Start&) -> base::Result<void> { return {}; },
          [&](const lobby::Refused& m) -> base::Result<void> {
            // An enum can hold a value outside its named ones, so the number is checked before it
            // is sent.
            if (static_cast<std::uint8_t>(m.reason) > 3) return base::fail("invalid refusal");
            w.u8(static_cast<std::uint8_t>(m.reason));
            return {};
          },
          [&](const lobby::Pawn& m) -> base::Result<void> {
            const PawnInfo& p = m.info;
            if (p.team > 1) return base::fail("invalid team");
            w.u16(p.id).u16(p.peer);
            TW_TRY_VOID(write_name(w, p.name, kMaxNameLength));
            w.u8(p.team);
            TW_TRY_VOID(write_asset(w, p.weapon));
            w.u16(p.kills).u16(p.deaths);
            return {};
          },
          [&](const lobby::PawnGone& m) -> base::Result<void> {
            w.u16(m.id);
            return {};
          },
          [&](const lobby::Class& m) -> base::Result<void> {
            const protocol::Class& c = m.loadout;
            // At most two guns and three perks, the same limits the decoder applies before it
            // loops.
            if (c.guns.size() > 2 || c.perks.size() > 3) return base::fail("invalid class");
            w.u8(static_cast<std::uint8_t>(c.guns.size()));
            for (const Gun& g : c.guns) {
              TW_TRY_VOID(write_asset(w, g.weapon));
              w.u8(g.extra);
            }
            w.u8(static_cast<std::uint8_t>(c.perks.size()));
            for (const auto& perk : c.perks) TW_TRY_VOID(write_asset(w, perk));
            // A missing special or inventory is written as an empty asset name. An optional that
            // holds an empty string looks the same on the wire and comes back as missing.
            TW_TRY_VOID(write_asset(w, c.special.value_or("")));
            TW_TRY_VOID(write_asset(w, c.inventory.value_or("")));
            return {};
          },
          [&](const lobby::MatchOver& m) -> base::Result<void> {
            if (m.winner > 2) return base::fail("invalid winner");
            w.u8(m.winner);
            return {};
          },
          [&](const lobby::Kill& m) -> base::Result<void> {
            if (m.location > 4) return base::fail("invalid hit location");
            w.u16(m.victim).u16(m.attacker);
            TW_TRY_VOID(write_asset(w, m.weapon));
            w.u8(m.location);
            return {};
          },
          [&](const lobby::Scores& m) -> base::Result<void> {
            w.u32(m.allies).u32(m.axis);
            return {};
          },
          [&](const lobby::Throw& m) -> base::Result<void> {
            // Every float is tested before the first write, and one bad component refuses the
            // whole message.
            bool ok = m.kind <= 3 && finite_small(m.fuse);
            for (float f : m.at) ok = ok && finite_small(f);
            for (float f : m.velocity) ok = ok && finite_small(f);
            if (!ok) return base::fail("invalid throw");
            w.u16(m.thrower).u8(m.kind);
            write_vec(w, m.at);
            write_vec(w, m.velocity);
            w.f32(m.fuse);
            return {};
          },
          [&](const lobby::Launch& m) -> base::Result<void> {
            bool ok = finite_small(m.yaw);
            for (float f : m.from) ok = ok && finite_small(f);
            for (float f : m.dir) ok = ok && finite_small(f);
            if (!ok) return base::fail("invalid launch");
            w.u16(m.shooter);
            TW_TRY_VOID(write_asset(w, m.weapon));
            write_vec(w, m.from);
            write_vec(w, m.dir);
            w.f32(m.yaw);
            return {};
          },
          [&](const lobby::Game& m) -> base::Result<void> {
            // The length field has two bytes, so kMaxGameMessage must stay within 65535. An empty
            // message is refused here and in the decoder.
            if (m.message.empty() || m.message.size() > kMaxGameMessage) return base::fail("invalid game message");
            w.u16(static_cast<std::uint16_t>(m.message.size())).bytes(m.message);
            return {};
          },
          [&](const lobby::Layout& m) -> base::Result<void> {
            // With parts at 3, part may be 0 to 2. With parts at 0 the part number is not checked
            // at all, and the data may be empty in either case.
            if (m.parts > kMaxLayoutParts || (m.parts != 0 && m.part >= m.parts) || m.data.size() > kMaxLayoutData)
              return base::fail("invalid layout part");
            TW_TRY_VOID(write_name(w, m.map, kMaxMapLength));
            w.u8(m.part).u8(m.parts).u16(static_cast<std::uint16_t>(m.data.size())).bytes(m.data);
            return {};
          },
      },
      message);
}

// Each case reads its fields in the order encode_body writes them, and its number must equal what
// tag_of gives that type. Leftover bytes are not noticed here but in decode_lobby_message, which
// also covers the messages without a body.
base::Result<LobbyMessage> decode_body(std::uint8_t tag, base::ByteReader& r) {
  switch (tag) {
    case 1: {
      lobby::Join m;
      m.build = TW_TRY(read_name(r, kMaxNameLength));
      m.profile = TW_TRY(decode_profile(r));
      return m;
    }
    case 2:
      return lobby::SwitchTeam{};
    case 3: {
      lobby::Lobby m;
      m.settings.map = TW_TRY(read_name(r, kMaxMapLength));
      m.settings.mode = TW_TRY(r.u8());
      m.settings.time = TW_TRY(r.u8());
      m.settings.score = TW_TRY(r.u8());
      m.settings.difficulty = TW_TRY(r.u8());
      m.settings.hardcore = TW_TRY(r.u8());
      if (m.settings.hardcore > 1) return base::fail("invalid flag");
      const std::uint8_t count = TW_TRY(r.u8());
      // Checked before reserve and the loop, so a count of 200 fails without memory being set
      // aside for it.
      if (count > 18) return base::fail("lobby too large");
      m.members.reserve(count);
      for (std::uint8_t i = 0; i < count; ++i) {
        Member member;
        member.peer = TW_TRY(r.u16());
        member.profile = TW_TRY(decode_profile(r));
        member.team = TW_TRY(r.u8());
        if (member.team > 1) return base::fail("invalid team");
        // The new member is not in the list yet, so it is never compared with itself.
        for (const Member& earlier : m.members)
          if (earlier.peer == member.peer) return base::fail("duplicate member");
        m.members.push_back(std::move(member));
      }
      for (auto& list : m.bots) {
        const std::uint8_t bots = TW_TRY(r.u8());
        // Bounds one list before its names are read; the sum can be tested only once both are in.
        // 18 members and 1 bot pass each single limit and fail the total below with 19.
        if (bots > 18) return base::fail("lobby too large");
        list.reserve(bots);
        for (std::uint8_t i = 0; i < bots; ++i) list.push_back(TW_TRY(read_name(r, kMaxNameLength)));
      }
      if (m.members.size() + m.bots[0].size() + m.bots[1].size() > 18) return base::fail("lobby too large");
      return m;
    }
    case 4:
      return lobby::Start{};
    case 5: {
      const std::uint8_t reason = TW_TRY(r.u8());
      // Has to precede the cast, so that a Refusal made here is within 0 to 3.
      if (reason > 3) return base::fail("invalid refusal");
      return lobby::Refused{static_cast<Refusal>(reason)};
    }
    case 6: {
      PawnInfo p;
      p.id = TW_TRY(r.u16());
      p.peer = TW_TRY(r.u16());
      p.name = TW_TRY(read_name(r, kMaxNameLength));
      p.team = TW_TRY(r.u8());
      p.weapon = TW_TRY(read_asset_name(r));
      p.kills = TW_TRY(r.u16());
      p.deaths = TW_TRY(r.u16());
      if (p.team > 1) return base::fail("invalid team");
      return lobby::Pawn{std::move(p)};
    }
    case 7:
      return lobby::PawnGone{TW_TRY(r.u16())};
    case 8: {
      protocol::Class c;
      const std::uint8_t guns = TW_TRY(r.u8());
      if (guns > 2) return base::fail("invalid class");
      for (std::uint8_t i = 0; i < guns; ++i) {
        Gun g;
        g.weapon = TW_TRY(read_asset_name(r));
        g.extra = TW_TRY(r.u8());
        c.guns.push_back(std::move(g));
      }
      const std::uint8_t perks = TW_TRY(r.u8());
      if (perks > 3) return base::fail("invalid class");
      for (std::uint8_t i = 0; i < perks; ++i) c.perks.push_back(TW_TRY(read_asset_name(r)));
      std::string special = TW_TRY(read_asset_name(r));
      // Turns the empty name back into "not set", the reverse of value_or in encode_body.
      if (!special.empty()) c.special = std::move(special);
      std::string inventory = TW_TRY(read_asset_name(r));
      if (!inventory.empty()) c.inventory = std::move(inventory);
      return lobby::Class{std::move(c)};
    }
    case 9: {
      const std::uint8_t winner = TW_TRY(r.u8());
      if (winner > 2) return base::fail("invalid winner");
      return lobby::MatchOver{winner};
    }
    case 10: {
      lobby::Kill m;
      m.victim = TW_TRY(r.u16());
      m.attacker = TW_TRY(r.u16());
      m.weapon = TW_TRY(read_asset_name(r));
      m.location = TW_TRY(r.u8());
      if (m.location > 4) return base::fail("invalid hit location");
      return m;
    }
    case 11: {
      lobby::Scores m;
      m.allies = TW_TRY(r.u32());
      m.axis = TW_TRY(r.u32());
      return m;
    }
    case 12: {
      // The body has a fixed size: 2 bytes for the thrower, 1 for the kind, 12 for each of the two
      // vectors and 4 for the fuse, 31 in all. Launch has no such test because its weapon name
      // varies in length.
      if (r.remaining() < 31) return base::fail("truncated lobby message");
      lobby::Throw m;
      m.thrower = TW_TRY(r.u16());
      m.kind = TW_TRY(r.u8());
      m.at = TW_TRY(read_vec(r));
      m.velocity = TW_TRY(read_vec(r));
      m.fuse = TW_TRY(r.f32());
      // Any bit pattern can arrive as a float, so the values are tested after reading and before
      // the message is handed on.
      bool ok = m.kind <= 3 && finite_small(m.fuse);
      for (float f : m.at) ok = ok && finite_small(f);
      for (float f : m.velocity) ok = ok && finite_small(f);
      if (!ok) return base::fail("invalid throw");
      return m;
    }
    case 13: {
      lobby::Launch m;
      m.shooter = TW_TRY(r.u16());
      m.weapon = TW_TRY(read_asset_name(r));
      m.from = TW_TRY(read_vec(r));
      m.dir = TW_TRY(read_vec(r));
      m.yaw = TW_TRY(r.f32());
      bool ok = finite_small(m.yaw);
      for (float f : m.from) ok = ok && finite_small(f);
      for (float f : m.dir) ok = ok && finite_small(f);
      if (!ok) return base::fail("invalid launch");
      return m;
    }
    case 14: {
      const std::uint16_t len = TW_TRY(r.u16());
      if (len == 0 || len > kMaxGameMessage) return base::fail("invalid game message");
      const auto raw = TW_TRY(r.bytes(len));
      // Copies the bytes, so the message does not depend on the input buffer staying alive.
      return lobby::Game{Bytes(raw.begin(), raw.end())};
    }
    case 15: {
      lobby::Layout m;
      m.map = TW_TRY(read_name(r, kMaxMapLength));
      m.part = TW_TRY(r.u8());
      m.parts = TW_TRY(r.u8());
      const std::uint16_t len = TW_TRY(r.u16());
      // The same condition as in encode_body with the part comparison turned round. The length is
      // tested before the data is read.
      if (m.parts > kMaxLayoutParts || (m.parts != 0 && m.parts <= m.part) || len > kMaxLayoutData)
        return base::fail("invalid layout part");
      const auto raw = TW_TRY(r.bytes(len));
      m.data.assign(raw.begin(), raw.end());
      return m;
    }
    default:
      // Tag 0 ends here too; tag_of adds one and so does not produce it.
      return base::fail("unknown lobby message");
  }
}

}  // namespace

// All ranges are tested before the first write, so a refused profile leaves the writer as it was.
// A name of 6 characters takes 11 bytes: its length, the text and four single-byte numbers.
base::Result<void> encode_profile(base::ByteWriter& w, const Profile& p) {
  if (p.rank > 54 || p.prestige > 10) return base::fail("invalid rank");
  if (!valid_name(p.name, kMaxNameLength)) return base::fail("invalid name");
  if (p.games > 15 || p.uses > 15) return base::fail("invalid games");
  w.u8(static_cast<std::uint8_t>(p.name.size())).text(p.name);
  w.u8(p.rank).u8(p.prestige).u8(p.games).u8(p.uses);
  return {};
}

// Reads all fields before testing the numbers, so a profile cut short is reported by the reader,
// not as a bad range.
base::Result<Profile> decode_profile(base::ByteReader& r) {
  Profile p;
  p.name = TW_TRY(read_name(r, kMaxNameLength));
  p.rank = TW_TRY(r.u8());
  p.prestige = TW_TRY(r.u8());
  p.games = TW_TRY(r.u8());
  p.uses = TW_TRY(r.u8());
  if (p.games > 15 || p.uses > 15) return base::fail("invalid games");
  if (p.rank > 54 || p.prestige > 10) return base::fail("invalid rank");
  return p;
}

// The length byte may claim up to 255 whatever the limit is, and valid_name refuses the excess
// afterwards. The UTF-8 check runs first, so malformed text gets that check's error rather than
// "invalid name".
base::Result<std::string> read_name(base::ByteReader& r, std::size_t limit) {
  const std::uint8_t len = TW_TRY(r.u8());
  const auto raw = TW_TRY(r.bytes(len));
  TW_TRY_VOID(check_utf8(raw));
  std::string s(raw.begin(), raw.end());
  if (!valid_name(s, limit)) return base::fail("invalid name");
  return s;
}

// Works like read_name but accepts length 0, which callers receive as an empty string.
base::Result<std::string> read_asset_name(base::ByteReader& r) {
  const std::uint8_t len = TW_TRY(r.u8());
  const auto raw = TW_TRY(r.bytes(len));
  TW_TRY_VOID(check_utf8(raw));
  std::string s(raw.begin(), raw.end());
  if (!valid_asset(s)) return base::fail("invalid asset name");
  return s;
}

base::Result<Bytes> encode_lobby_message(const LobbyMessage& message) {
  base::ByteWriter w;
  w.u16(kLobbyVersion);
  // The visitor sees a const reference, and decay_t strips it to the plain type that tag_of can
  // match.
  w.u8(std::visit([](const auto& m) { return tag_of<std::decay_t<decltype(m)>>(); }, message));
  TW_TRY_VOID(encode_body(w, message));
  // The limit covers the whole message, including the three bytes of version and tag.
  if (w.size() > kLobbyMessageLimit) return base::fail("lobby message too large");
  return w.take();
}

// The version is judged before the tag is required, so two bytes with a foreign version are
// reported as incompatible, not as truncated.
base::Result<LobbyMessage> decode_lobby_message(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kLobbyMessageLimit) return base::fail("lobby message too large");
  if (bytes.size() < 2) return base::fail("truncated lobby message");
  // Low byte first: bytes 5 and 0 read as version 5. The bytes are promoted to int, so the shift
  // loses nothing.
  if ((bytes[0] | (bytes[1] << 8)) != kLobbyVersion) return base::fail("incompatible lobby message");
  if (bytes.size() == 2) return base::fail("truncated lobby message");
  // The tests above guarantee three bytes, which subspan needs. With exactly three the reader
  // starts empty, enough for a Start or SwitchTeam.
  base::ByteReader r(bytes.subspan(3), "truncated lobby message");
  LobbyMessage out = TW_TRY(decode_body(bytes[2], r));
  if (!r.at_end()) return base::fail("trailing lobby bytes");
  return out;
}

// Drops characters a name may not hold, then trims spaces: two spaces, "^Al", a space and an
// accented letter become "Al". Each kept character is one byte, so the size test counts
// characters. Trimming follows the cut, so leading spaces use up part of the limit.
std::string sanitize_player_name(std::string_view text) {
  std::string kept;
  std::size_t pos = 0;
  while (pos < text.size() && kept.size() < kMaxNameLength) {
    const char32_t cp = base::decode_utf8_at(text, pos);
    if (cp >= 0x20 && cp <= 0x7E && cp != '^') kept.push_back(static_cast<char>(cp));
  }
  std::size_t b = 0, e = kept.size();
  auto blank = [](char c) { return c == ' '; };
  while (b < e && blank(kept[b])) ++b;
  while (e > b && blank(kept[e - 1])) --e;
  std::string out = kept.substr(b, e - b);
  // Text with nothing usable, such as only spaces, still yields a name, since valid_name refuses
  // an empty one.
  return out.empty() ? "Player" : out;
}

}  // namespace multiplayer::protocol
