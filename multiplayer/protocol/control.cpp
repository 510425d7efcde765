/*
 * Turns relay control messages into packets and back: a header that carries the kind, then that
 * kind's fields. Encoding chooses the layout by the variant's alternative, decoding by the kind in
 * the header, so a change to one side's field order needs the same change on the other. Optional
 * parts of Welcome and Listing follow a flag byte, 1 for present and 0 for absent. Both directions
 * apply kControlLimit.
 */
#include "multiplayer/protocol/control.hpp"

namespace multiplayer::protocol {

namespace {

// The header becomes the writer's whole buffer, so fields written afterwards land behind it.
base::ByteWriter start(Kind kind) {
  base::ByteWriter w;
  w.buffer() = write_packet_header(kind);
  return w;
}

// Each case replaces w through start, so anything written before that call is lost. After an error
// w may hold half a packet, which the caller drops.
base::Result<void> encode_body(const RelayControl& message, base::ByteWriter& w) {
  return std::visit(
      Overload{
          [&](const control::Welcome& m) -> base::Result<void> {
            w = start(Kind::Welcome);
            w.u64(m.room).u16(m.peer);
            TW_TRY_VOID(write_map_id(w, m.map));
            if (m.invite) {
              w.u8(1).bytes(*m.invite);
            } else {
              w.u8(0);
            }
            if (m.code) {
              // The decoder runs the same check, so a code it would refuse is stopped here.
              TW_TRY_VOID(check_lobby_code(*m.code));
              w.u8(1).bytes(m.code->bytes);
            } else {
              w.u8(0);
            }
            return {};
          },
          [&](const control::PeerJoined& m) -> base::Result<void> {
            w = start(Kind::PeerJoined);
            w.u16(m.peer);
            return {};
          },
          [&](const control::PeerLeft& m) -> base::Result<void> {
            w = start(Kind::PeerLeft);
            w.u16(m.peer);
            return {};
          },
          [&](const control::Message& m) -> base::Result<void> {
            // The message carries no length field: it is whatever follows the peer, up to the
            // packet's end. 1 to 1200 bytes are accepted, 1201 refused.
            if (m.message.empty() || m.message.size() > kMaxMessageBytes) return base::fail("invalid message length");
            w = start(Kind::Message);
            w.u16(m.peer).bytes(m.message);
            return {};
          },
          [&](const control::Listing& m) -> base::Result<void> {
            w = start(Kind::Listing);
            if (m.listing) {
              w.u8(1);
              TW_TRY_VOID(encode_listing(w, *m.listing));
            } else {
              w.u8(0);
            }
            return {};
          },
          [&](const control::ListLobbies& m) -> base::Result<void> {
            w = start(Kind::ListLobbies);
            return encode_lobby_query(w, m.query);
          },
          [&](const control::FindLobbies& m) -> base::Result<void> {
            w = start(Kind::FindLobbies);
            return encode_lobby_query(w, m.query);
          },
          [&](const control::Lobbies& m) -> base::Result<void> {
            w = start(Kind::Lobbies);
            return encode_lobbies(w, m.total, m.last, m.entries);
          },
          [&](const control::CallElection&) -> base::Result<void> {
            w = start(Kind::CallElection);
            return {};
          },
          [&](const control::HostSwap& m) -> base::Result<void> {
            // On the wire 0 means that nobody swaps. A swap of 0 would be read back as none, so it
            // is refused; a swap of 7 is written as 7.
            if (m.swap && *m.swap == 0) return base::fail("the host can't swap with itself");
            w = start(Kind::HostSwap);
            w.u16(m.swap.value_or(0));
            return {};
          },
      },
      message);
}

}  // namespace

base::Result<Bytes> encode_relay_control(const RelayControl& message) {
  base::ByteWriter w;
  TW_TRY_VOID(encode_body(message, w));
  // Checked once the body is complete, since listings and lobby entries vary in size.
  if (w.size() > kControlLimit) return base::fail("control too large");
  return w.take();
}

base::Result<RelayControl> decode_relay_control(std::span<const std::uint8_t> bytes) {
  const PacketHeader header = TW_TRY(read_packet_header(bytes, kControlLimit));
  auto c = packet_cursor(header.body);
  RelayControl out;
  // The header's kind may be any value the sender chose; one without a case here ends in the
  // default and is refused.
  switch (static_cast<Kind>(header.kind)) {
    case Kind::Welcome: {
      // Room and peer take 8 + 2 bytes, the fixed start of this body.
      if (c.remaining() < 10) return base::fail("truncated packet");
      control::Welcome m;
      m.room = TW_TRY(c.u64());
      m.peer = TW_TRY(c.u16());
      m.map = TW_TRY(read_map_id(c));
      const std::uint8_t invite = TW_TRY(c.u8());
      if (invite == 1) {
        const auto raw = TW_TRY(c.bytes(32));
        Secret s;
        std::copy(raw.begin(), raw.end(), s.begin());
        m.invite = s;
      } else if (invite != 0) {
        return base::fail("invalid invite flag");
      }
      const std::uint8_t code = TW_TRY(c.u8());
      if (code == 1) {
        const auto raw = TW_TRY(c.bytes(8));
        LobbyCode lc;
        std::copy(raw.begin(), raw.end(), lc.bytes.begin());
        // Eight bytes are not yet a valid code; the check comes before the code is stored in the
        // message.
        TW_TRY_VOID(check_lobby_code(lc));
        m.code = lc;
      } else if (code != 0) {
        return base::fail("invalid code flag");
      }
      out = std::move(m);
      break;
    }
    case Kind::PeerJoined:
      out = control::PeerJoined{TW_TRY(c.u16())};
      break;
    case Kind::PeerLeft:
      out = control::PeerLeft{TW_TRY(c.u16())};
      break;
    case Kind::HostSwap: {
      const PeerId swap = TW_TRY(c.u16());
      // The reverse of the encoder's rule: 0 becomes no value, any other number the peer.
      out = control::HostSwap{swap == 0 ? std::nullopt : std::optional<PeerId>(swap)};
      break;
    }
    case Kind::Message: {
      control::Message m;
      m.peer = TW_TRY(c.u16());
      const auto rest = c.rest();
      if (rest.empty() || rest.size() > kMaxMessageBytes) return base::fail("invalid message length");
      // The bytes are copied, so the message doesn't depend on the packet's buffer.
      m.message.assign(rest.begin(), rest.end());
      // rest leaves the cursor where it was. Without this skip, expect_end would see the message
      // as leftover bytes.
      TW_TRY_VOID(c.skip(rest.size()));
      out = std::move(m);
      break;
    }
    case Kind::Listing: {
      const std::uint8_t flag = TW_TRY(c.u8());
      control::Listing m;
      if (flag == 1) {
        m.listing = TW_TRY(decode_listing(c));
      } else if (flag != 0) {
        return base::fail("invalid listing flag");
      }
      out = std::move(m);
      break;
    }
    case Kind::ListLobbies:
      out = control::ListLobbies{TW_TRY(decode_lobby_query(c))};
      break;
    case Kind::FindLobbies:
      out = control::FindLobbies{TW_TRY(decode_lobby_query(c))};
      break;
    case Kind::Lobbies:
      out = TW_TRY(decode_lobbies(c));
      break;
    case Kind::CallElection:
      // This kind has no fields, so its body must be empty.
      out = control::CallElection{};
      break;
    default:
      return base::fail("invalid relay control");
  }
  // Leftover bytes make the packet invalid: a PeerJoined body of 3 bytes fails because the peer
  // takes only 2.
  TW_TRY_VOID(expect_end(c));
  return out;
}

}  // namespace multiplayer::protocol
