/*
 * Backs zone values with reference-counted block memory and reads struct members by name.
 * GenericStorage::allocate moves a cursor through blocks that StorageBlocks::add takes from a
 * process-wide cache or the heap; when the last reference goes, the blocks return to that cache or
 * are freed. A mutex guards the cache but not the cursor, so only one thread at a time may
 * allocate from a storage. The getters find a member through generic_struct_member, then test
 * which kind its value holds, and give an empty result if either step misses.
 */
#include "drelk/generic/value.hpp"

#include <cstring>
#include <map>
#include <mutex>

namespace drelk {

namespace detail {
void storage_retain(GenericStorage* s) noexcept { s->refs_.fetch_add(1, std::memory_order_relaxed); }
// The acquire-release order makes what other holders did with the storage visible to the thread
// that deletes it; taking a reference needs no such order.
void storage_release(GenericStorage* s) noexcept {
  if (s->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete s;
}

namespace {
// Blocks of storages gone, by size, for the next storages to take.
constexpr std::size_t kCacheLimit = 32u << 20;
// `bytes` is the sum of the block sizes in `blocks`; both change together under `lock`.
struct BlockCache {
  std::mutex lock;
  std::multimap<std::size_t, std::byte*> blocks;
  std::size_t bytes = 0;
};
BlockCache& block_cache() {
  static BlockCache* c = new BlockCache();  // never destroyed: storages may go while the program exits
  return *c;
}
}  // namespace

StorageBlocks::~StorageBlocks() {
  BlockCache& c = block_cache();
  std::lock_guard hold(c.lock);
  for (const Block& b : blocks_) {
    // A block that would pass the limit is freed, yet a smaller one after it may still fit: with
    // 30 MiB cached, a 4 MiB block goes and a 2 MiB block stays.
    if (c.bytes + b.size <= kCacheLimit) {
      c.blocks.emplace(b.size, b.p);
      c.bytes += b.size;
    } else {
      delete[] b.p;
    }
  }
}

std::span<std::byte> StorageBlocks::add(std::size_t n) {
  {
    // The smallest cached block that holds n bytes, if it is not much larger.
    BlockCache& c = block_cache();
    std::lock_guard hold(c.lock);
    // A request for 100 KiB takes a cached block of 100 to 200 KiB, and leaves a larger one for
    // bigger requests.
    if (auto it = c.blocks.lower_bound(n); it != c.blocks.end() && it->first <= 2 * n) {
      // Recorded with its full size, not n, so the cache total stays right when the block returns.
      // If push_back throws, the cache still owns the block.
      blocks_.push_back({it->second, it->first});
      c.bytes -= it->first;
      c.blocks.erase(it);
      return {blocks_.back().p, blocks_.back().size};
    }
  }
  // Growing the list first means the push_back below cannot throw and leak the new block.
  blocks_.reserve(blocks_.size() + 1);
  blocks_.push_back({new std::byte[n], n});
  return {blocks_.back().p, n};
}

std::size_t storage_blocks_cached() {
  BlockCache& c = block_cache();
  std::lock_guard hold(c.lock);
  return c.bytes;
}

void storage_blocks_drop_cache() {
  BlockCache& c = block_cache();
  std::lock_guard hold(c.lock);
  for (const auto& [size, p] : c.blocks) delete[] p;
  c.blocks.clear();
  c.bytes = 0;
}
}  // namespace detail

// A new storage starts at zero references; the returned reference makes it one.
GenericStorageRef GenericStorage::make() { return GenericStorageRef(new GenericStorage()); }

GenericStorage::~GenericStorage() = default;

void* GenericStorage::allocate(std::size_t n, std::size_t align) {
  // At an address ending in 13 with alignment 8 the pad is 3. The outer remainder turns a pad of 8
  // into 0 when the cursor is already aligned.
  std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align;
  if (!cursor_ || pad + n > left_) {
    // Blocks grow with the storage, so a big zone takes few of them.
    constexpr std::size_t kMin = 64 * 1024, kMax = 8 * 1024 * 1024;
    // The first block is 64 KiB, the second 128 KiB, the fourth 384 KiB, and from 64 blocks on the
    // size stays at 8 MiB.
    std::size_t size = std::clamp<std::size_t>(blocks_.count() * kMin * 2, kMin, kMax);
    // A large request may exceed the maximum; adding `align` leaves room for the worst padding,
    // which is worked out again for the new block's address.
    if (n + align > size) size = n + align;
    const std::span<std::byte> block = blocks_.add(size);
    cursor_ = block.data();
    left_ = block.size();
    pad = (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align;
  }
  std::byte* p = cursor_ + pad;
  cursor_ = p + n;
  left_ -= pad + n;
  return p;
}

std::span<const std::uint8_t> GenericStorage::adopt_image(std::span<const std::uint8_t> image) {
  // In the storage's own blocks, so that reading zone after zone copies
  // each image into memory an earlier one left, not into fresh pages.
  std::uint8_t* p = make_bytes_for_overwrite(image.size());
  // An empty image may have a null data pointer, which memcpy must not be given.
  if (!image.empty()) std::memcpy(p, image.data(), image.size());
  image_ = {p, image.size()};
  return image_;
}

std::span<const std::uint8_t> GenericStorage::adopt_image(std::span<const std::uint8_t> image,
                                                          std::shared_ptr<const void> owner) {
  // The image must lie in memory that `owner` keeps alive, as only the span is stored.
  image_owner_ = std::move(owner);
  image_ = image;
  return image_;
}

const GenericValue* generic_struct_member(const GenericStruct& s, std::string_view name) {
  for (const GenericMember& m : s.members)
    if (m.name == name) return &m.value;
  return nullptr;
}

const GenericStruct* generic_get_struct(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return nullptr;
  const auto* list = std::get_if<gv::Structs>(v);
  if (!list || list->items.empty()) return nullptr;
  return &list->items.front();
}

// The span points into the struct's own list, so it must not outlive that list or a change to it.
std::span<const GenericStruct> generic_get_structs(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return {};
  const auto* list = std::get_if<gv::Structs>(v);
  if (!list) return {};
  return list->items;
}

std::optional<std::string> generic_get_string(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return std::nullopt;
  const auto* str = std::get_if<gv::String>(v);
  if (!str) return std::nullopt;
  return str->value.str();
}

// Null texts keep their place as nullopt, so indexes match the array. A single String reads as a
// list of one.
std::vector<std::optional<std::string>> generic_get_strings(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return {};
  if (const auto* list = std::get_if<gv::Strings>(v)) {
    std::vector<std::optional<std::string>> out;
    out.reserve(list->items.size());
    for (const GenericText& t : list->items) out.push_back(t.str());
    return out;
  }
  if (const auto* one = std::get_if<gv::String>(v)) return {one->value.str()};
  return {};
}

// An asset member with an empty link also gives nullopt, just like a missing member.
std::optional<std::uint32_t> generic_get_asset_ref(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return std::nullopt;
  const auto* a = std::get_if<gv::Asset>(v);
  if (!a) return std::nullopt;
  return a->link.index;
}

std::vector<AssetLink> generic_get_items(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (!v) return {};
  // A single asset gives one link even when that link is empty.
  if (const auto* a = std::get_if<gv::Asset>(v)) return {a->link};
  if (const auto* list = std::get_if<gv::Assets>(v)) return list->links;
  return {};
}

namespace {
// Fixed weights per struct and member, so that the copy budget (and what a
// zone is refused for) does not follow the layout of these types.
constexpr std::size_t kStructWeight = 112, kMemberWeight = 56, kTextWeight = 40;

// Recurses with generic_value_weight. A struct with a 4-letter type name, 8 raw bytes and one
// member "name" holding 5 characters weighs 112 + 4 + 8 + 56 + 4 + (5 + 16) = 205.
std::size_t struct_weight(const GenericStruct& s) {
  std::size_t w = kStructWeight + s.type_name.size() + s.raw.size();
  for (const GenericMember& m : s.members) w += kMemberWeight + m.name.size() + generic_value_weight(m.value);
  return w;
}
}  // namespace

std::size_t generic_value_weight(const GenericValue& v) {
  struct Visitor {
    std::size_t operator()(const gv::Structs& s) const {
      std::size_t w = 0;
      for (const GenericStruct& g : s.items) w += struct_weight(g);
      return w;
    }
    std::size_t operator()(const gv::Bytes& b) const { return b.data.size(); }
    std::size_t operator()(const gv::String& s) const { return s.value ? s.value->size() : 0; }
    std::size_t operator()(const gv::Strings& s) const {
      std::size_t w = 0;
      // A null text still costs its fixed 40, so a long array of nulls is not free.
      for (const GenericText& e : s.items) w += kTextWeight + (e ? e->size() : 0);
      return w;
    }
    std::size_t operator()(const gv::Asset&) const { return sizeof(AssetLink); }
    std::size_t operator()(const gv::Assets& a) const { return a.links.size() * sizeof(AssetLink); }
  };
  return std::visit(Visitor{}, v) + 16;
}

}  // namespace drelk
