/*
 * Writes layouts as text and carries them from the host to guests in an online game. The host
 * packs the text with raw deflate, puts a fingerprint in front and cuts the stream into parts. A
 * guest gathers the parts in SyncedLayout, joins and unpacks them, then compares its own
 * fingerprint with the announced one before installing the text. When packing or unpacking fails,
 * the map is played without a layout, which an installed empty text stands for.
 */
#include "game/layout/sync.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <zlib.h>

#include "base/bytes.hpp"
#include "base/fs.hpp"
#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"

namespace layout {

namespace ml = layout;
using multiplayer::protocol::lobby::Layout;

namespace {

// Knows only ASCII white space, a narrower set than layout_words splits at. Empty text is blank
// too.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A map key a peer may name: what the lobby's encoder accepts, and one
// plain file-name component (the key later names "{key}.txt").
bool acceptable_map_key(std::string_view key) {
  // The length is checked first, then printable ASCII without '^', and last the file-name rule.
  if (key.empty() || key.size() > multiplayer::protocol::kMaxMapLength) return false;
  for (char c : key)
    if (c < 32 || c > 126 || c == '^') return false;
  return base::is_safe_path_component(key);
}

// Replaces an earlier override. `gathering` is left alone, so the caller deals with that.
void install(ml::SyncedLayout& synced, std::string_view map, std::string text) {
  synced.layout = std::pair<std::string, std::string>(std::string(map), std::move(text));
}

}  // namespace

std::string layout_to_text(std::string_view map_key, std::span<const ml::LayoutLine> lines) {
  std::string out = fmt::format(
      "# {}'s placed objects, from the map editor (F7): model, x y z (Wrenfall units), turn (quaternion), scale.\n",
      map_key);
  for (const ml::LayoutLine& l : lines) {
    // The inverse of the conversion in layout_parse_line: position (2.54, 1.27, -5.08) is written
    // as 100 200 50. The minus sign sits in the divisor of y, which comes from the engine's z.
    const float x = l.position.x / 0.0254f, y = l.position.z / -0.0254f, z = l.position.y / 0.0254f;
    out += fmt::format("{} {:.2f} {:.2f} {:.2f} {:.5f} {:.5f} {:.5f} {:.5f} {:.3f}", l.name, x, y, z, l.rotation.x,
                       l.rotation.y, l.rotation.z, l.rotation.w, l.scale);
    for (float e : l.extras) out += fmt::format(" {:.3f}", e);
    out += '\n';
  }
  return out;
}

std::uint64_t layout_fingerprint(std::span<const ml::LayoutLine> lines) {
  // Fingerprints the records as rewritten, not the text they came from, so comments, spacing and
  // refused lines make no difference. The header is cut off below, which is why the empty key does
  // no harm.
  const std::string text = layout_to_text("", lines);
  std::vector<std::uint8_t> fed;
  fed.reserve(text.size());
  std::size_t start = text.find('\n');
  start = start == std::string::npos ? text.size() : start + 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fed.insert(fed.end(), line.begin(), line.end());
    // The byte 0xFF never occurs in UTF-8, so it marks the line ends without being mistaken for
    // text.
    fed.push_back(0xFF);
    start = end + 1;
  }
  return base::siphash13(fed);
}

// Padded to 16 digits, so 255 reads 00000000000000ff and two fingerprints line up in the log.
std::string fingerprint_text(std::uint64_t fingerprint) { return fmt::format("{:016x}", fingerprint); }

base::Result<std::vector<std::uint8_t>> deflate_raw(std::span<const std::uint8_t> bytes) {
  z_stream z{};
  // Negative window bits mean a raw stream without the zlib header and checksum. inflate_raw must
  // use the same -15.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return base::fail("deflate init failed");
  // deflateBound gives the largest size the result can take, so the single Z_FINISH call below has
  // room to end the stream. The buffer is cut to the written size afterwards.
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())));
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const std::size_t written = out.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return base::fail("deflate failed");
  out.resize(written);
  return out;
}

// `limit` caps the unpacked size, because a small stream can unpack to a very large one.
base::Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> bytes, std::size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return base::fail("inflate init failed");
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // The same chunk is reused each round, so its pointer and size have to be set again before
    // each call.
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      // Z_BUF_ERROR means no progress was possible, which with a fresh output chunk points to
      // input that ran out.
      return base::fail(rc == Z_BUF_ERROR ? "the stream ends early" : "corrupt deflate stream");
    }
    const std::size_t got = sizeof chunk - z.avail_out;
    // Tested before the chunk is appended, so `out` never grows past the limit. Exactly `limit`
    // bytes are still accepted.
    if (out.size() + got > limit) {
      inflateEnd(&z);
      return base::fail(fmt::format("more than {} bytes unpacked", limit));
    }
    out.insert(out.end(), chunk, chunk + got);
    // No output, no input left and no end mark: another round could not get further.
    if (rc == Z_OK && got == 0 && z.avail_in == 0) {
      inflateEnd(&z);
      return base::fail("the stream ends early");
    }
  }
  inflateEnd(&z);
  return out;
}

std::vector<Layout> layout_sync_no_layout_message(std::string_view map_key) {
  eng::log::info("online: no layout for {} to send: friends play it as it comes", map_key);
  // Zero parts is the message for "no layout". It is still sent, so that guests install an empty
  // text and don't fall back to files of their own.
  return {Layout{std::string(map_key), 0, 0, {}}};
}

std::vector<Layout> layout_sync_pack_text(std::string_view map_key, std::string_view text) {
  if (is_blank(text)) return layout_sync_no_layout_message(map_key);
  // Parsed only for the fingerprint and the object count in the log; what is sent is the text
  // itself, comments included.
  const auto objects = ml::layout_parse_text(text);
  const std::uint64_t fingerprint = layout_fingerprint(objects);
  auto packed = deflate_raw(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!packed) {
    eng::log::warn("online: couldn't pack the layout: {}", packed.error().message());
    return layout_sync_no_layout_message(map_key);
  }
  // The fingerprint travels in front of the stream.
  base::ByteWriter w;
  // The fingerprint takes the first 8 bytes, which the guest reads before it unpacks the rest.
  w.u64(fingerprint).bytes(*packed);
  const std::vector<std::uint8_t> stream = w.take();
  // Rounds up: a stream one byte longer than a full part needs two parts.
  const std::size_t parts = (stream.size() + kLayoutPartBytes - 1) / kLayoutPartBytes;
  // Guests drop messages with more parts than this, so a larger layout is replaced by the "no
  // layout" message before it is sent.
  if (parts > kLayoutMaxParts) {
    eng::log::warn("online: the {} layout is too big to send ({} bytes packed): friends play the map without it",
                   map_key, stream.size());
    return layout_sync_no_layout_message(map_key);
  }
  eng::log::info("online: sending the {} layout: {} objects, {} bytes ({} packed, {} parts), fingerprint {}", map_key,
                 objects.size(), text.size(), stream.size(), parts, fingerprint_text(fingerprint));
  std::vector<Layout> out;
  for (std::size_t i = 0; i < parts; ++i) {
    // The last part may be shorter than the others, hence the min.
    const std::size_t from = i * kLayoutPartBytes, to = std::min(stream.size(), from + kLayoutPartBytes);
    out.push_back(Layout{std::string(map_key), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(parts),
                         std::vector<std::uint8_t>(stream.begin() + from, stream.begin() + to)});
  }
  return out;
}

std::vector<Layout> layout_sync_pack(const ml::SyncedLayout* synced, std::string_view map_key) {
  auto text = ml::read_map_layout(synced, map_key);
  if (!text) return layout_sync_no_layout_message(map_key);
  return layout_sync_pack_text(map_key, *text);
}

void layout_sync_apply_host_layout(ml::SyncedLayout& synced, std::string_view map_key, std::uint8_t part,
                                   std::uint8_t parts, std::span<const std::uint8_t> bytes) {
  // Checked before anything is stored, so one message can reserve no more than the allowed number
  // of slots and bytes.
  if (!acceptable_map_key(map_key) || parts > kLayoutMaxParts || bytes.size() > kLayoutPartBytes) {
    eng::log::warn("online: a layout part for an unusable map key or of a bad size was dropped");
    return;
  }
  if (parts == 0) {
    eng::log::info("online: the host has no layout for {}: playing it as it comes", map_key);
    install(synced, map_key, "");
    return;
  }
  auto& gathering = synced.gathering;
  // A part for another map or with another part count belongs to a different layout, so what was
  // gathered so far is thrown away.
  if (!gathering || gathering->map != map_key || gathering->slots.size() != parts)
    gathering =
        ml::SyncedLayout::Parts{std::string(map_key), std::vector<std::optional<std::vector<std::uint8_t>>>(parts)};
  // Parts may come in any order, and a repeated one overwrites its slot. An index outside the
  // range is ignored.
  if (part < parts) gathering->slots[part] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  // One empty slot means waiting for more; the part that fills the last gap goes on to unpack.
  for (const auto& slot : gathering->slots)
    if (!slot) return;
  std::vector<std::uint8_t> joined;
  for (const auto& slot : gathering->slots) joined.insert(joined.end(), slot->begin(), slot->end());
  // Cleared before unpacking, so a refused layout leaves no old parts behind and a new sending
  // starts from nothing.
  gathering.reset();

  auto refuse = [&](std::string_view why) {
    eng::log::warn("online: the host's {} layout didn't unpack ({}): playing it as it comes", map_key, why);
    // The empty text still counts as an override for this key, so the guest doesn't swap in a
    // layout file that differs from the host's game.
    install(synced, map_key, "");
  };
  // The fingerprint needs 8 bytes, so this must come before the load below.
  if (joined.size() < 8) return refuse("the stream ends early");
  const std::uint64_t announced = base::load_le<std::uint64_t>(joined.data());
  auto text = inflate_raw(std::span(joined).subspan(8), kLayoutMaxText);
  if (!text) return refuse(text.error().message());
  std::string s(text->begin(), text->end());
  if (!base::is_valid_utf8(s)) return refuse("not UTF-8 text");
  const auto objects = ml::layout_parse_text(s);
  const std::uint64_t got = layout_fingerprint(objects);
  // Compares records as both sides understand them, so a guest whose parser reads the text
  // differently refuses it as well.
  if (got != announced)
    return refuse(fmt::format("fingerprint {} where the host announced {}", fingerprint_text(got),
                              fingerprint_text(announced)));
  eng::log::info("online: playing the host's {} layout: {} objects, fingerprint {}", map_key, objects.size(),
                 fingerprint_text(got));
  install(synced, map_key, std::move(s));
}

// Dropping the override sends read_map_layout back to the player's own files, and dropping the
// parts keeps them from joining a later sending.
void clear_synced_layout(ml::SyncedLayout& synced) {
  synced.layout.reset();
  synced.gathering.reset();
}

}  // namespace layout
