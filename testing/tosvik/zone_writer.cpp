/*
 * Builds a zone image as one byte stream while tracking a separate position for each memory block,
 * because the addresses that pointers use are block positions and not stream offsets. The header
 * is reserved at the start and filled in piece by piece, with the total size and block positions
 * added when the image is taken. An asset is written between begin_root and end_root, its data in
 * reading order. Struct bytes are prepared apart from the stream, with member offsets looked up in
 * the schema by path.
 */
#include "testing/tosvik/zone_writer.hpp"

#include <cstring>
#include <stdexcept>

#include "drelk/schema/types.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tosvik/zone/schema.hpp"

namespace testing::tosvik {
namespace zs = ::drelk::zone::schema;

namespace {
// Stores the bit pattern lowest byte first, floats included: 0x01020304 becomes 04 03 02 01. T can
// be at most 8 bytes wide.
template <class T>
void store_le(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(T));
    p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}
}  // namespace

// Reserves the header's 56 bytes in the stream only; no block position moves.
SorrelZoneWriter::SorrelZoneWriter() { out_.buffer().resize(56, 0); }

void SorrelZoneWriter::script_strings_raw(std::uint32_t count, std::uint32_t word) {
  store_le<std::uint32_t>(out_.buffer().data() + 40, count);
  store_le<std::uint32_t>(out_.buffer().data() + 44, word);
}

void SorrelZoneWriter::script_strings(const std::vector<std::string>& strings) {
  script_strings_raw(static_cast<std::uint32_t>(strings.size()), kInline);
  std::vector<std::uint32_t> words(strings.size(), kInline);
  u32s(words);
  for (const std::string& s : strings) string(s);
}

// Returns the address of each entry's pointer word, for later data to refer to: entry 2 has its
// type at base + 16 and its pointer at base + 20.
std::vector<std::uint32_t> SorrelZoneWriter::asset_list(const std::vector<AssetEntry>& entries) {
  if (!count_forced_) asset_count_ = static_cast<std::uint32_t>(entries.size());
  store_le<std::uint32_t>(out_.buffer().data() + 48, asset_count_);
  store_le<std::uint32_t>(out_.buffer().data() + 52, kInline);
  std::uint32_t base = align(4);
  std::vector<std::uint32_t> fields;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out_.u32(entries[i].type).u32(entries[i].pointer);
    // These words bypass data(), so the block position is moved by hand.
    pos_[block_] += 8;
    fields.push_back(base + static_cast<std::uint32_t>(8 * i + 4));
  }
  return fields;
}

// Overrides the count whether called before or after asset_list, which can leave the header's
// count different from the entries written.
void SorrelZoneWriter::declare_asset_count(std::uint32_t count) {
  asset_count_ = count;
  count_forced_ = true;
  store_le<std::uint32_t>(out_.buffer().data() + 48, count);
}

// Block 0 is temporary: its position is saved on entry and restored by the matching pop_block, so
// successive assets reuse the same addresses. The bytes stay in the stream.
void SorrelZoneWriter::push_block(std::uint32_t block) {
  stack_.push_back(block_);
  if (block == 0) temp_.push_back(pos_[0]);
  block_ = block;
}

void SorrelZoneWriter::pop_block() {
  if (stack_.empty()) throw std::logic_error("zone writer: block stack underflow");
  std::uint32_t leaving = block_;
  block_ = stack_.back();
  stack_.pop_back();
  if (leaving == 0) {
    pos_[0] = temp_.back();
    temp_.pop_back();
  }
}

// Rounds the position up and returns the address, with the block number in the top four bits:
// position 5 in block 3 aligned to 4 gives 0x30000008. The padding moves the position only; no
// bytes go into the stream.
std::uint32_t SorrelZoneWriter::align(std::uint32_t a) {
  if (a == 0) a = 1;
  pos_[block_] = (pos_[block_] + a - 1) / a * a;
  return (block_ << 28) | pos_[block_];
}

std::uint32_t SorrelZoneWriter::data(std::span<const std::uint8_t> bytes, std::uint32_t alignment) {
  std::uint32_t addr = align(alignment);
  pos_[block_] += static_cast<std::uint32_t>(bytes.size());
  // Data in block 2 takes up address space but is not stored in the stream.
  if (block_ != 2) out_.bytes(bytes);
  return addr;
}

std::uint32_t SorrelZoneWriter::u32s(const std::vector<std::uint32_t>& words, std::uint32_t alignment) {
  base::ByteWriter w;
  for (std::uint32_t v : words) w.u32(v);
  return data(w.buffer(), alignment);
}

std::uint32_t SorrelZoneWriter::string(std::string_view s) {
  std::vector<std::uint8_t> b(s.begin(), s.end());
  b.push_back(0);
  return data(b, 1);
}

// Reserves four aligned bytes in block 3 without writing anything to the stream, and leaves the
// current block as it was.
std::uint32_t SorrelZoneWriter::insert_slot() {
  push_block(3);
  std::uint32_t addr = align(4);
  pos_[3] += 4;
  pop_block();
  return addr;
}

void SorrelZoneWriter::raw(std::span<const std::uint8_t> bytes) { out_.bytes(bytes); }

// The root struct goes into block 0 and what follows it into block 3, until end_root undoes both
// pushes.
void SorrelZoneWriter::begin_root(std::span<const std::uint8_t> root, std::uint32_t alignment) {
  push_block(0);
  data(root, alignment);
  push_block(3);
}

void SorrelZoneWriter::end_root() {
  pop_block();
  pop_block();
}

// Works on a copy, so the writer can go on afterwards. The size counts the header, and the block
// positions are those at the time of the call.
std::vector<std::uint8_t> SorrelZoneWriter::image() const {
  std::vector<std::uint8_t> img = out_.buffer();
  store_le<std::uint32_t>(img.data(), static_cast<std::uint32_t>(img.size()));
  for (std::size_t i = 0; i < 8; ++i) store_le<std::uint32_t>(img.data() + 8 + 4 * i, pos_[i]);
  return img;
}

namespace {
const zs::Schema& schema() { return ::tosvik::tosvik_schema(); }

// Byte offset of a path ("a::b", "c[2]") in a type, through the schema.
std::uint32_t path_offset(std::string_view type, std::string_view path) {
  // Walks the path one segment at a time, adding each member's offset and carrying on in its type.
  // For "a::b" that is the offset of a plus the offset of b within a's type.
  std::string running(type);
  std::uint32_t offset = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t sep = path.find("::", start);
    std::string_view seg = path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    std::string_view name = seg;
    std::uint32_t index = 0;
    if (std::size_t br = seg.find('['); br != std::string_view::npos) {
      name = seg.substr(0, br);
      index = static_cast<std::uint32_t>(std::stoul(std::string(seg.substr(br + 1))));
    }
    auto found = zs::schema_member_offset(schema(), running, name);
    if (!found) throw std::logic_error("no member " + std::string(path) + " in " + std::string(type));
    zs::ResolvedType r = zs::schema_resolve_type(schema().types, found->member->type);
    // An element takes 4 bytes if the member or its typedef is a pointer, else the size of its
    // type: "c[2]" on an array of pointers adds 8.
    std::uint32_t stride = found->member->ptr + r.ptr ? 4 : zs::schema_type_layout(schema().types, r.name).size;
    offset += found->offset + index * stride;
    running = r.name;
    if (sep == std::string_view::npos) break;
    start = sep + 2;
  }
  return offset;
}

template <class T>
void put(std::vector<std::uint8_t>& b, std::uint32_t at, T v) {
  // Checked before storing, so a value too wide for the struct's end throws and leaves the bytes
  // unchanged.
  if (at + sizeof(T) > b.size()) throw std::logic_error("struct writer: member past the struct");
  store_le<T>(b.data() + at, v);
}
}  // namespace

std::uint32_t sorrel_size(std::string_view type) { return zs::schema_type_layout(schema().types, type).size; }
std::uint32_t sorrel_align(std::string_view type) { return zs::schema_type_layout(schema().types, type).align; }

// Members that are never set stay zero.
SorrelStruct::SorrelStruct(std::string_view type) : type_(type), bytes_(sorrel_size(type), 0) {}
std::uint32_t SorrelStruct::offset_of(std::string_view path) const { return path_offset(type_, path); }
SorrelStruct& SorrelStruct::u8(std::string_view p, std::uint8_t v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
SorrelStruct& SorrelStruct::u16(std::string_view p, std::uint16_t v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
SorrelStruct& SorrelStruct::u32(std::string_view p, std::uint32_t v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
SorrelStruct& SorrelStruct::f32(std::string_view p, float v) {
  put(bytes_, offset_of(p), v);
  return *this;
}
// Takes a plain byte offset and not a path, for content that is already laid out.
SorrelStruct& SorrelStruct::bytes_at(std::uint32_t offset, std::span<const std::uint8_t> b) {
  if (offset + b.size() > bytes_.size()) throw std::logic_error("struct writer: bytes past the struct");
  std::copy(b.begin(), b.end(), bytes_.begin() + offset);
  return *this;
}

std::vector<std::uint8_t> make_signed_fastfile(std::span<const std::uint8_t> image) {
  return testing::drelk::make_sorrel_fastfile(image);
}

}  // namespace testing::tosvik
