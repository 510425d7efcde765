/*
 * Turns a hello into the bytes of one packet and back, and hashes the room or code it names into a
 * steering tag. encode_hello picks a branch by the variant's alternative and writes that kind into
 * the header; decode_hello switches on the kind and reads the same fields in the same order. The
 * two must change together, since a field added on one side alone shifts what the other reads.
 */
#include "multiplayer/protocol/hello.hpp"

#include "base/hash.hpp"
#include "base/random.hpp"

namespace multiplayer::protocol {

// Each branch assigns the header before adding its body, because the assignment replaces whatever
// the buffer holds. A failed check drops the local writer, so the caller gets no partial packet.
base::Result<Bytes> encode_hello(const Hello& hello) {
  return std::visit(
      Overload{
          [](const hello::Host& h) -> base::Result<Bytes> {
            base::ByteWriter w;
            w.buffer() = write_packet_header(Kind::Host);
            TW_TRY_VOID(write_map_id(w, h.map));
            return w.take();
          },
          [](const hello::JoinInvite& h) -> base::Result<Bytes> {
            base::ByteWriter w;
            w.buffer() = write_packet_header(Kind::JoinInvite);
            w.u64(h.room).bytes(h.secret);
            return w.take();
          },
          [](const hello::JoinCode& h) -> base::Result<Bytes> {
            TW_TRY_VOID(check_lobby_code(h.code));
            base::ByteWriter w;
            w.buffer() = write_packet_header(Kind::JoinCode);
            w.bytes(h.code.bytes);
            return w.take();
          },
          [](const hello::Browse&) -> base::Result<Bytes> { return write_packet_header(Kind::Browse); },
          [](const hello::JoinListed& h) -> base::Result<Bytes> {
            base::ByteWriter w;
            w.buffer() = write_packet_header(Kind::JoinListed);
            w.u64(h.room);
            return w.take();
          },
      },
      hello);
}

base::Result<Hello> decode_hello(std::span<const std::uint8_t> bytes) {
  const PacketHeader header = TW_TRY(read_packet_header(bytes, kControlLimit));
  auto cursor = packet_cursor(header.body);
  Hello out;
  switch (static_cast<Kind>(header.kind)) {
    case Kind::Host:
      out = hello::Host{TW_TRY(read_map_id(cursor))};
      break;
    case Kind::JoinInvite: {
      // The room takes 8 bytes and the secret 32, so a body of 39 fails here before any field is
      // read.
      if (cursor.remaining() < 40) return base::fail("truncated packet");
      hello::JoinInvite h;
      h.room = TW_TRY(cursor.u64());
      const auto secret = TW_TRY(cursor.bytes(32));
      std::copy(secret.begin(), secret.end(), h.secret.begin());
      out = h;
      break;
    }
    case Kind::JoinCode: {
      if (cursor.remaining() < 8) return base::fail("truncated packet");
      hello::JoinCode h;
      const auto code = TW_TRY(cursor.bytes(8));
      std::copy(code.begin(), code.end(), h.code.bytes.begin());
      TW_TRY_VOID(check_lobby_code(h.code));
      out = h;
      break;
    }
    case Kind::Browse:
      out = hello::Browse{};
      break;
    case Kind::JoinListed: {
      if (cursor.remaining() < 8) return base::fail("truncated packet");
      out = hello::JoinListed{TW_TRY(cursor.u64())};
      break;
    }
    default:
      return base::fail("invalid hello");
  }
  // The cases read just their own fields, so extra bytes are noticed at this shared step; for
  // Browse that means any body at all.
  TW_TRY_VOID(expect_end(cursor));
  return out;
}

namespace {

// FNV-1a over the key's bytes, then a mix that spreads every bit over the
// low ones, which the remainder by a small thread count keeps.
std::uint32_t tag_of(std::span<const std::uint8_t> key) { return base::lowbias32(base::fnv1a32(key)); }

}  // namespace

std::uint32_t steering_tag(RoomId room) {
  std::array<std::uint8_t, 8> bytes;
  // Shifting puts the highest byte first whatever the machine's byte order, so the hash agrees
  // everywhere: room 0x0102 gives six zero bytes, then 1 and 2.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(room >> (56 - 8 * i));
  return tag_of(bytes);
}

std::uint32_t steering_tag(const LobbyCode& code) { return tag_of(code.bytes); }

// The generic branch takes Host and Browse. It would also take an alternative added later, which
// gets no tag until it has its own branch.
std::optional<std::uint32_t> steering_tag(const Hello& hello) {
  return std::visit(Overload{
                        [](const hello::JoinCode& h) -> std::optional<std::uint32_t> { return steering_tag(h.code); },
                        [](const hello::JoinInvite& h) -> std::optional<std::uint32_t> { return steering_tag(h.room); },
                        [](const hello::JoinListed& h) -> std::optional<std::uint32_t> { return steering_tag(h.room); },
                        [](const auto&) -> std::optional<std::uint32_t> { return std::nullopt; },
                    },
                    hello);
}

}  // namespace multiplayer::protocol
