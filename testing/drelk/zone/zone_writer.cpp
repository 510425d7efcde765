/*
 * Builds zone images and the fastfile containers around them. ZoneWriter keeps two things in step:
 * the byte stream, and a running size for each block, from which addresses are made. A caller
 * writes the script strings, then the asset list, then the assets' data in list order, and takes
 * the image at the end. StructBytes fills a struct by member name, and the whole-asset writers
 * emit those bytes followed by the strings and arrays that their inline pointers announce.
 */
#include "testing/drelk/zone/zone_writer.hpp"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "drelk/schema/types.hpp"
#include "drelk/zone/embedded_schema.hpp"
#include "drelk/zone/reader.hpp"
#include "drelk/generic/access.hpp"

namespace testing::drelk {
namespace schema = ::drelk::zone::schema;

// Reserves the header, so that the counts and pointer words at offsets 44 to 56 can be patched in
// later.
ZoneWriter::ZoneWriter() { out_.zeros(60); }

void ZoneWriter::script_strings(const std::vector<std::string>& strings) {
  script_strings_raw(static_cast<std::uint32_t>(strings.size()), kInline);
  align(4);
  // All the pointer words come before the first string. The strings \"\" and \"ab\" take 8 bytes
  // of pointers and then 1 + 3 bytes of text.
  for (std::size_t i = 0; i < strings.size(); ++i) {
    sizes_[block_] += 4;
    out_.u32(kInline);
  }
  for (const std::string& s : strings) string(s);
}

void ZoneWriter::script_strings_raw(std::uint32_t count, std::uint32_t pointer_word) {
  out_.patch<std::uint32_t>(44, count);
  out_.patch<std::uint32_t>(48, pointer_word);
}

std::vector<std::uint32_t> ZoneWriter::asset_list(const std::vector<AssetEntry>& entries) {
  // A count declared earlier survives this call, though every entry is still written; one declared
  // afterwards patches the header directly.
  if (!count_forced_) asset_count_ = static_cast<std::uint32_t>(entries.size());
  out_.patch<std::uint32_t>(52, asset_count_);
  out_.patch<std::uint32_t>(56, kInline);
  std::uint32_t base = align(4);
  std::vector<std::uint32_t> slots;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out_.u32(entries[i].type).u32(entries[i].pointer);
    sizes_[block_] += 8;
    // An entry is 8 bytes, type then pointer, so the pointer of entry 2 is at base + 20.
    slots.push_back(base + static_cast<std::uint32_t>(8 * i + 4));
  }
  return slots;
}

void ZoneWriter::declare_asset_count(std::uint32_t count) {
  asset_count_ = count;
  count_forced_ = true;
  out_.patch<std::uint32_t>(52, count);
}

void ZoneWriter::push_block(std::uint32_t block) {
  stack_.push_back(block_);
  // Block 0 is temporary: its size is saved on entry and restored by the matching pop_block, so
  // successive assets reuse the same addresses.
  if (block == 0) temp_.push_back(sizes_[0]);
  block_ = block;
}

void ZoneWriter::pop_block() {
  if (stack_.empty()) throw std::logic_error("zone writer: block stack underflow");
  std::uint32_t leaving = block_;
  block_ = stack_.back();
  stack_.pop_back();
  if (leaving == 0) {
    sizes_[0] = temp_.back();
    temp_.pop_back();
  }
}

std::uint32_t ZoneWriter::align(std::uint32_t a) {
  if (a == 0) a = 1;
  // Rounds up with a mask, so the alignment must be a power of two: size 13 aligned to 4 becomes
  // 16. The stream gets no bytes for the gap.
  sizes_[block_] = (sizes_[block_] + a - 1) & ~(a - 1);
  return ::drelk::zone_address(block_, sizes_[block_]);
}

std::uint32_t ZoneWriter::data(std::span<const std::uint8_t> bytes, std::uint32_t alignment) {
  std::uint32_t addr = align(alignment);
  sizes_[block_] += static_cast<std::uint32_t>(bytes.size());
  // Blocks 1 to 3 grow in size but put nothing in the stream.
  if (!(block_ >= 1 && block_ <= 3)) out_.bytes(bytes);
  return addr;
}

std::uint32_t ZoneWriter::string(std::string_view s) {
  std::uint32_t addr = ::drelk::zone_address(block_, sizes_[block_]);
  sizes_[block_] += static_cast<std::uint32_t>(s.size() + 1);
  if (!(block_ >= 1 && block_ <= 3)) out_.cstring(s);
  return addr;
}

std::uint32_t ZoneWriter::insert_slot() {
  // Works on block 4 whatever the current block is, and writes nothing to the stream. With 13
  // bytes used, the slot is at 16, its address is 0x40000010, and the block grows to 20.
  sizes_[4] = (sizes_[4] + 3) & ~3u;
  std::uint32_t addr = 0x40000000u | sizes_[4];
  sizes_[4] += 4;
  return addr;
}

void ZoneWriter::raw(std::span<const std::uint8_t> bytes) { out_.bytes(bytes); }

std::vector<std::uint8_t> ZoneWriter::image() const { return out_.buffer(); }

// Starts all zero, so members that are never set read as 0 or null.
StructBytes::StructBytes(std::string_view type) : type_(type), bytes_(schema_size(type), 0) {}

std::uint32_t StructBytes::offset_of(std::string_view path) const {
  // Walks the path the way member access does, through the schema's offsets.
  const auto& s = ::drelk::zone::zone_schema();
  std::string running(type_);
  std::uint32_t offset = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t sep = path.find("::", start);
    std::string_view seg = path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    std::uint32_t index = 0;
    std::string_view name = seg;
    if (auto br = seg.find('['); br != std::string_view::npos) {
      name = seg.substr(0, br);
      // stoul stops at the closing bracket, so \"2]\" gives 2.
      index = static_cast<std::uint32_t>(std::stoul(std::string(seg.substr(br + 1))));
    }
    auto m = schema::schema_member_offset(s, running, name);
    if (!m) throw std::invalid_argument("no member " + std::string(path) + " in " + type_);
    auto r = schema::schema_resolve_type(s.types, m->member->type);
    // An array of pointers steps by 4 bytes, anything else by the size of its resolved type: index
    // 2 into 12-byte elements adds 24. The pointer may come from the member itself or from the
    // type it resolves to.
    std::uint32_t stride = (m->member->ptr + r.ptr) ? 4 : schema::schema_type_layout(s.types, r.name).size;
    offset += m->offset + index * stride;
    running = r.name;
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  return offset;
}

namespace {
template <class T>
void put(std::vector<std::uint8_t>& b, std::uint32_t at, T v) {
  // Checked before the copy, so a failed write leaves the bytes unchanged.
  if (at + sizeof(T) > b.size()) throw std::out_of_range("struct bytes: member past the end");
  std::memcpy(b.data() + at, &v, sizeof(T));
}
}  // namespace

// The setter called decides how many bytes are written, not the member's declared type.
StructBytes& StructBytes::u8(std::string_view p, std::uint8_t v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
StructBytes& StructBytes::u16(std::string_view p, std::uint16_t v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
StructBytes& StructBytes::u32(std::string_view p, std::uint32_t v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
StructBytes& StructBytes::f32(std::string_view p, float v) {
  put(bytes_, offset_of(p), v);
  return *this;
}

std::uint32_t schema_size(std::string_view type) {
  return schema::schema_type_layout(::drelk::zone::zone_schema().types, type).size;
}
std::uint32_t schema_align(std::string_view type) {
  return schema::schema_type_layout(::drelk::zone::zone_schema().types, type).align;
}

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data, int level) {
  // compressBound gives the worst-case size; compress2 then replaces len with the real one, to
  // which the buffer is trimmed.
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(len);
  if (compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
    throw std::runtime_error("zlib compress failed");
  out.resize(len);
  return out;
}

std::vector<std::uint8_t> make_harnak_fastfile(std::span<const std::uint8_t> image, std::uint32_t version) {
  base::ByteWriter w;
  w.text("QZffu100").u32(version);
  w.bytes(zlib_compress(image));
  return w.take();
}

std::vector<std::uint8_t> sorrel_container(std::span<const std::uint8_t> payload, std::uint32_t version) {
  base::ByteWriter w;
  w.text("QZff0100").u32(version).zeros(9).text("QZffs100").zeros(8184);
  std::size_t done = 0;
  // The payload is cut by size alone, so one zlib stream may run across several blocks: 5 MiB
  // makes blocks of 2, 2 and 1 MiB. An empty payload still gets one block of skipped bytes.
  do {
    std::size_t n = std::min<std::size_t>(0x200000, payload.size() - done);
    w.zeros(8192);
    w.bytes(payload.subspan(done, n));
    done += n;
  } while (done < payload.size());
  return w.take();
}

std::vector<std::uint8_t> make_sorrel_fastfile(std::span<const std::uint8_t> image, std::uint32_t version) {
  return sorrel_container(zlib_compress(image), version);
}

namespace {
// A hand-read asset's header goes to block 0; its data to block 4.
void header(ZoneWriter& w, const StructBytes& s) {
  w.push_block(0);
  w.data(s.bytes(), 4);
  w.push_block(4);
}
// Leaves block 4 and then block 0, which rewinds block 0 for the next asset. Every header call
// needs one of these.
void end_header(ZoneWriter& w) {
  w.pop_block();
  w.pop_block();
}
}  // namespace

void write_raw_file(ZoneWriter& w, std::string_view name, std::span<const std::uint8_t> bytes) {
  StructBytes s("RawFile");
  s.ptr("name", kInline).i32("len", static_cast<std::int32_t>(bytes.size())).ptr("buffer", kInline);
  header(w, s);
  w.string(name);
  std::vector<std::uint8_t> buf(bytes.begin(), bytes.end());
  // The closing zero is written but not counted in len: 10 bytes give len 10 and 11 bytes of data.
  buf.push_back(0);
  w.data(buf, 1);
  end_header(w);
}

void write_map_ents(ZoneWriter& w, std::string_view name, std::string_view text) {
  StructBytes s("MapEnts");
  // Unlike RawFile's len, this count includes the terminator: \"abc\" gives 4.
  s.ptr("name", kInline).ptr("entityString", kInline).i32("numEntityChars", static_cast<std::int32_t>(text.size() + 1));
  header(w, s);
  w.string(name);
  w.string(text);
  end_header(w);
}

void write_game_world_mp(ZoneWriter& w, std::string_view name) {
  StructBytes s("GameWorldMp");
  s.ptr("name", kInline);
  header(w, s);
  w.string(name);
  end_header(w);
}

void write_string_table(ZoneWriter& w, std::string_view name, int columns, const std::vector<std::string>& cells) {
  StructBytes s("StringTable");
  // Rounds down while every cell is still written, so pass a multiple of columns: 6 cells in 3
  // columns make 2 rows.
  int rows = columns > 0 ? static_cast<int>(cells.size()) / columns : 0;
  s.ptr("name", kInline).i32("columnCount", columns).i32("rowCount", rows).ptr("values", kInline);
  w.data(s.bytes(), schema_align("StringTable"));
  w.string(name);
  std::vector<std::uint8_t> words;
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (int k = 0; k < 4; ++k) words.push_back(0xFF);
  w.data(words, 4);
  for (const std::string& c : cells) w.string(c);
}

void write_localize_entry(ZoneWriter& w, std::string_view name, std::string_view value) {
  StructBytes s("LocalizeEntry");
  s.ptr("value", kInline).ptr("name", kInline);
  w.push_block(0);
  w.data(s.bytes(), schema_align("LocalizeEntry"));
  w.push_block(4);
  // The value goes before the name, matching the order of their pointers in the struct.
  w.string(value);
  w.string(name);
  w.pop_block();
  w.pop_block();
}

std::string build_entity_string(const std::vector<std::vector<std::pair<std::string, std::string>>>& entities) {
  std::string out;
  for (const auto& e : entities) {
    out += "{\n";
    // Nothing is escaped, so keys and values must not contain quotes.
    for (const auto& [k, v] : e) out += "\"" + k + "\" \"" + v + "\"\n";
    out += "}\n";
  }
  return out;
}

}  // namespace testing::drelk
