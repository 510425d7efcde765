/*
 * Carries control packets over a connection's byte stream, each as a two-byte length, low byte
 * first, and then 1 to 1400 bytes. The writer and both readers enforce the same range. One reader
 * waits for a frame until the deadline; the other never waits and takes a frame only once it has
 * wholly arrived.
 */
#include <asio/co_spawn.hpp>

#include "multiplayer/transport/quic.hpp"

namespace multiplayer::transport {

namespace {
constexpr std::size_t kMaxFrame = 1400;
}

asio::awaitable<base::Result<Bytes>> read_control_frame(Connection& stream, Deadline deadline) {
  std::uint8_t len_bytes[2];
  if (auto r = co_await stream.read_exact(len_bytes, deadline); !r) co_return std::unexpected(r.error());
  // Bytes 0x2C 0x01 give 44 + 256 = 300.
  const std::size_t len = len_bytes[0] | (len_bytes[1] << 8);
  // Checked before allocating, so the peer's length can't ask for more than kMaxFrame.
  if (len == 0 || len > kMaxFrame) co_return base::fail("invalid control frame length");
  Bytes frame(len);
  if (auto r = co_await stream.read_exact(frame, deadline); !r) co_return std::unexpected(r.error());
  co_return frame;
}

asio::awaitable<base::Result<void>> write_control_frame(Connection& stream, std::span<const std::uint8_t> packet,
                                                        Deadline deadline) {
  if (packet.empty() || packet.size() > kMaxFrame) co_return base::fail("invalid control frame length");
  Bytes frame;
  frame.reserve(packet.size() + 2);
  frame.push_back(static_cast<std::uint8_t>(packet.size() & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(packet.size() >> 8));
  frame.insert(frame.end(), packet.begin(), packet.end());
  // One write of the whole frame, so frames never interleave.
  co_return co_await stream.write_all(frame, deadline);
}

base::Result<std::optional<Bytes>> take_buffered_frame(Connection& stream) {
  const auto buffered = stream.stream_buffered();
  if (buffered.size() >= 2) {
    const std::size_t len = buffered[0] | (buffered[1] << 8);
    if (len == 0 || len > kMaxFrame) return base::fail("invalid control frame length");
    if (buffered.size() >= 2 + len) {
      // Copied before stream_consume, which may clear or shift the buffer this span points into.
      Bytes frame(buffered.begin() + 2, buffered.begin() + 2 + static_cast<std::ptrdiff_t>(len));
      stream.stream_consume(2 + len);
      return std::optional<Bytes>(std::move(frame));
    }
  }
  // Asked only after looking for a whole frame, so frames that arrived before the stream ended are
  // still delivered. A partial frame stays unconsumed for the next call.
  if (auto e = stream.stream_error()) return base::fail(*e);
  return std::optional<Bytes>();
}

}  // namespace multiplayer::transport
