#pragma once
// Map layouts in an online match: the layout writer and its 64-bit
// fingerprint, and the sync by which every guest plays the host's layout.
// The host packs its text (raw DEFLATE, level 9) into at most 64 `Layout`
// lobby messages of 1000 bytes; each packed stream starts with the
// fingerprint of the objects it holds, so a guest can tell whether the
// text it unpacked is the one the host sent. A guest gathers the parts and
// installs the text as the layout override; a layout that does not unpack,
// unpacks past the size cap or whose fingerprint differs is refused with a
// warning and the guest plays the stock map.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/layout/layout_text.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace layout {

inline constexpr std::size_t kLayoutPartBytes = 1000;
inline constexpr std::size_t kLayoutMaxParts = 64;
inline constexpr std::size_t kLayoutMaxText = 1048576;

// The header line, then one line per object: name, x y z (inches, 2
// decimals), the quaternion x y z w (5 decimals), the scale (3 decimals) and
// the extras (3 decimals).
std::string layout_to_text(std::string_view map_key, std::span<const layout::LayoutLine> lines);
// SipHash-1-3 (zero keys) of the written lines after the header, each
// followed by one 0xFF byte.
std::uint64_t layout_fingerprint(std::span<const layout::LayoutLine> lines);
std::string fingerprint_text(std::uint64_t fingerprint);  // 16 lowercase hex digits

// Raw DEFLATE at level 9; inflation refuses a stream that is corrupt, does
// not end, or whose output passes `limit` bytes.
base::Result<std::vector<std::uint8_t>> deflate_raw(std::span<const std::uint8_t> bytes);
base::Result<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> bytes, std::size_t limit);

// Host: the messages carrying this map's layout (read with read_map_layout),
// or the one "no layout" message.
std::vector<multiplayer::protocol::lobby::Layout> layout_sync_pack(const layout::SyncedLayout* synced,
                                                                   std::string_view map_key);
// The same from a text in hand.
std::vector<multiplayer::protocol::lobby::Layout> layout_sync_pack_text(std::string_view map_key,
                                                                        std::string_view text);
std::vector<multiplayer::protocol::lobby::Layout> layout_sync_no_layout_message(std::string_view map_key);

// Guest: one received part, gathered in `synced`; installs the override
// when the last missing part arrives.
void layout_sync_apply_host_layout(layout::SyncedLayout& synced, std::string_view map_key,
                                   std::uint8_t part, std::uint8_t parts, std::span<const std::uint8_t> bytes);
// Empties the override and the parts gathered (an online match torn down).
void clear_synced_layout(layout::SyncedLayout& synced);

}  // namespace layout
