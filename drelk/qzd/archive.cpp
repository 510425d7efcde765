/*
 * Mounts zip files through libzip and serves whole entries from them by normalised path. Mounting
 * opens each archive in turn, checks its local headers through a separate file handle and puts the
 * usable names into one hash index, where a later name replaces an equal earlier one. A read looks
 * up the index, locks the one archive named there, checks the sizes its directory declares and
 * then unpacks the entry in chunks. The index and the archive list are filled while mounting and
 * only read afterwards, so just the libzip handles need a lock.
 */
#include "drelk/qzd/archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <unordered_map>

#include <fmt/format.h>

#include "base/bytes.hpp"

namespace drelk {
namespace {

// SipHash-1-3 with a per-set random key, so crafted archive names cannot
// force collisions in the index.
struct SeededHash {
  std::uint64_t k0 = 0, k1 = 0;

  // b must stay within 1 to 63: a rotation by 0 would shift by 64 bits, which is undefined.
  static std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

  std::size_t operator()(const std::string& s) const {
    std::uint64_t v0 = 0x736f6d6570736575ull ^ k0, v1 = 0x646f72616e646f6dull ^ k1;
    std::uint64_t v2 = 0x6c7967656e657261ull ^ k0, v3 = 0x7465646279746573ull ^ k1;
    auto round = [&] {
      v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
      v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
      v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
      v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
    };
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const std::uint64_t m = base::load_le<std::uint64_t>(p + i);
      v3 ^= m, round(), v0 ^= m;
    }
    // The last block holds the 0 to 7 leftover bytes, low byte first, with the length modulo 256
    // in its top byte. For a 10-byte string the loop above takes bytes 0 to 7, and this block
    // becomes 10 << 56 | p[9] << 8 | p[8].
    std::uint64_t last = std::uint64_t(n & 0xFF) << 56;
    for (std::size_t j = 0; i + j < n; ++j) last |= std::uint64_t(p[i + j]) << (8 * j);
    v3 ^= last, round(), v0 ^= last;
    v2 ^= 0xFF;
    round(), round(), round();
    return static_cast<std::size_t>(v0 ^ v1 ^ v2 ^ v3);
  }
};

// A short read counts as failure, so a range that reaches past the end of the file gives false.
bool read_at(std::FILE* f, std::uint64_t offset, std::uint8_t* out, std::size_t n) {
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f) == n;
}

// Mounting leaves out only Damaged entries; Unknown ones are indexed just like Ok ones.
enum class LocalHeader { Ok, Damaged, Unknown };

// Checks every entry's local header once (its signature, and that the data
// it announces starts inside the file). The zip reader parses the directory itself;
// this only walks the directory's offsets, in the same order. Anything it
// cannot follow (zip64 fields, an unusual layout) is left to the zip reader.
std::vector<LocalHeader> check_local_headers(const char* path, std::uint64_t entries) {
  std::vector<LocalHeader> out(entries, LocalHeader::Unknown);
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return out;
  // Stays all Unknown unless the lambda below gets through the whole directory. Each early return
  // drops what was found so far, so a half-followed directory never marks an entry as damaged.
  std::vector<LocalHeader> result = out;
  [&] {
    if (fseeko(f, 0, SEEK_END) != 0) return;
    const std::uint64_t size = static_cast<std::uint64_t>(ftello(f));
    // The end record is 22 bytes plus a comment of at most 65535 bytes, so it must start within
    // this tail.
    const std::uint64_t tail_len = std::min<std::uint64_t>(size, 22 + 65535);
    std::vector<std::uint8_t> tail(tail_len);
    if (!read_at(f, size - tail_len, tail.data(), tail.size())) return;
    std::optional<std::size_t> eocd;
    // Searches backwards from the last place where 22 bytes still fit. The start value is one too
    // high because the condition decrements before the body runs: a 22-byte tail starts at 1 and
    // tests only i = 0. The comment length must also fit in the tail, which rejects signature
    // bytes that merely occur inside other data.
    for (std::size_t i = tail.size() >= 22 ? tail.size() - 22 + 1 : 0; i-- > 0;) {
      if (base::load_le<std::uint32_t>(&tail[i]) == 0x06054b50u && i + 22 + base::load_le<std::uint16_t>(&tail[i + 20]) <= tail.size()) {
        eocd = i;
        break;
      }
    }
    if (!eocd) return;
    const std::uint8_t* e = &tail[*eocd];
    const std::uint64_t count = base::load_le<std::uint16_t>(e + 10), cd_size = base::load_le<std::uint32_t>(e + 12), cd_offset = base::load_le<std::uint32_t>(e + 16);
    // The results are used by entry number, so the count must equal libzip's. The sum is taken in
    // 64 bits and cannot wrap, and bounding it by the file size also bounds the buffer allocated
    // next.
    if (count != entries || count == 0xFFFF || cd_offset == 0xFFFFFFFFu || cd_offset + cd_size > size) return;
    std::vector<std::uint8_t> cd(cd_size);
    if (!read_at(f, cd_offset, cd.data(), cd.size())) return;
    std::vector<LocalHeader> found;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      if (pos + 46 > cd.size() || base::load_le<std::uint32_t>(&cd[pos]) != 0x02014b50u) return;
      const std::uint8_t* r = &cd[pos];
      const std::uint32_t csize = base::load_le<std::uint32_t>(r + 20), local = base::load_le<std::uint32_t>(r + 42);
      // Moves past the fixed 46 bytes and the name, extra field and comment. This has to happen
      // before the continue statements below, or the next round would read the same record again.
      pos += 46 + std::size_t{base::load_le<std::uint16_t>(r + 28)} + base::load_le<std::uint16_t>(r + 30) + base::load_le<std::uint16_t>(r + 32);
      // All ones means that the real value sits in a zip64 extra field. The entry still gets an
      // element, since found must keep one per record for the positions to match the entry
      // numbers.
      if (local == 0xFFFFFFFFu || csize == 0xFFFFFFFFu) {
        found.push_back(LocalHeader::Unknown);
        continue;
      }
      std::uint8_t lh[30];
      if (!read_at(f, local, lh, sizeof lh) || base::load_le<std::uint32_t>(lh) != 0x04034b50u) {
        found.push_back(LocalHeader::Damaged);
        continue;
      }
      // Data that runs past the end is the read's error, not the mount's.
      const std::uint64_t data_start = std::uint64_t{local} + 30 + base::load_le<std::uint16_t>(lh + 26) + base::load_le<std::uint16_t>(lh + 28);
      found.push_back(data_start <= size ? LocalHeader::Ok : LocalHeader::Damaged);
    }
    result = std::move(found);
  }();
  std::fclose(f);
  return result;
}

std::string zip_message(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  // The text belongs to err, so it is copied before zip_error_fini releases it.
  std::string m = zip_error_strerror(&err);
  zip_error_fini(&err);
  return m;
}

// Deflate cannot expand more than about 1032 to 1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// The read buffer starts at most this large and then at most doubles what
// was read so far, so a declared size the data does not fill is never
// allocated in full.
constexpr std::uint64_t kFirstReadCapacity = 16u << 20;

// Whether `size` bytes can come from `comp_size` bytes of this method, with
// no overflow however large the declared sizes.
bool size_backed_by(std::uint64_t size, std::uint64_t comp_size, bool stored) {
  if (stored) return size <= comp_size;
  constexpr std::uint64_t kSlack = 64;
  // Same as size <= 1032 * comp_size + 64, but without a product that could wrap. With comp_size
  // 10 the limit is 10384: (10384 - 65) / 1032 is 9, which passes, while 10385 gives 10 and is
  // refused.
  return size <= kSlack || (size - kSlack - 1) / kMaxDeflateRatio < comp_size;
}

}  // namespace

struct QzdArchiveSet::Impl {
  struct Archive {
    std::string path;
    std::uint64_t file_size = 0;  // the archive file's real size, at mount
    zip_t* zip = nullptr;
    std::mutex lock;  // guards the zip reader's file position
  };
  // Held by pointer because a std::mutex cannot be moved when the vector grows. The position in
  // this vector is the archive number stored in the index.
  std::vector<std::unique_ptr<Archive>> archives;
  // Normalised path to archive number and entry number. Lookups must normalise their path the same
  // way, or they miss.
  std::unordered_map<std::string, std::pair<std::size_t, std::uint64_t>, SeededHash> index;

  // The key is drawn once and handed to the map, which needs the same hash for a path during its
  // whole life.
  Impl() : index(0, make_hash()) {}
  ~Impl() {
    // Also runs when mounting fails halfway, closing the archives opened up to then. zip_discard
    // closes without writing anything back.
    for (auto& a : archives)
      if (a->zip != nullptr) zip_discard(a->zip);
  }
  static SeededHash make_hash() {
    std::random_device rd;
    SeededHash h;
    h.k0 = (std::uint64_t{rd()} << 32) ^ rd();
    h.k1 = (std::uint64_t{rd()} << 32) ^ rd();
    return h;
  }
};

QzdArchiveSet::QzdArchiveSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
QzdArchiveSet::~QzdArchiveSet() = default;
std::size_t QzdArchiveSet::archive_count() const { return impl_->archives.size(); }
const std::string& QzdArchiveSet::archive_path(std::size_t i) const { return impl_->archives.at(i)->path; }
std::size_t QzdArchiveSet::indexed_paths() const { return impl_->index.size(); }

std::vector<std::string> QzdArchiveSet::paths() const {
  std::vector<std::string> out;
  out.reserve(impl_->index.size());
  for (const auto& [path, where] : impl_->index) out.push_back(path);
  return out;
}

std::optional<std::pair<std::size_t, std::uint64_t>> QzdArchiveSet::locate(std::string_view path) const {
  auto it = impl_->index.find(qzd_normalize_path(path));
  if (it == impl_->index.end()) return std::nullopt;
  return it->second;
}

std::string qzd_normalize_path(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    // Only ASCII letters change, so the bytes of multi-byte characters pass through and the length
    // stays the same.
    if (c == '\\') c = '/';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

base::Result<std::shared_ptr<const QzdArchiveSet>> qzd_mount_archives(std::span<const std::filesystem::path> paths) {
  auto impl = std::make_unique<QzdArchiveSet::Impl>();
  for (const auto& p : paths) {
    const std::string path = p.string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return base::fail(base::Error(fmt::format("opening {}", path), base::Error(std::strerror(errno))));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
      // close may overwrite errno, so the cause is saved first.
      const int e = errno;
      ::close(fd);
      return base::fail(base::Error(fmt::format("opening {}", path), base::Error(std::strerror(e))));
    }
    int err = 0;
    // On success libzip owns the descriptor and closes it with the archive; on failure it is still
    // ours to close.
    zip_t* zip = zip_fdopen(fd, ZIP_RDONLY, &err);
    if (zip == nullptr) {
      ::close(fd);
      return base::fail(base::Error(fmt::format("reading zip directory of {}", path), base::Error(zip_message(err))));
    }
    auto archive = std::make_unique<QzdArchiveSet::Impl::Archive>();
    archive->path = path;
    archive->file_size = static_cast<std::uint64_t>(info.st_size);
    archive->zip = zip;
    // The archive is appended only after its entries are indexed, so the current size is the
    // number it will get.
    const std::size_t number = impl->archives.size();
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    const auto headers = check_local_headers(path.c_str(), static_cast<std::uint64_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
      // Skipping the entry here, before the index is touched, leaves a copy from an earlier
      // archive visible.
      if (headers[static_cast<std::size_t>(i)] == LocalHeader::Damaged) continue;
      // The raw flag gives the name bytes as stored, with no character set conversion, so lookups
      // compare plain bytes.
      const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (name == nullptr) continue;
      const std::string_view n(name);
      if (!n.empty() && (n.back() == '/' || n.back() == '\\')) continue;
      // Replacing instead of inserting is what lets later archives and later entries win; a plain
      // insert would keep the first.
      impl->index.insert_or_assign(qzd_normalize_path(n), std::pair{number, static_cast<std::uint64_t>(i)});
    }
    impl->archives.push_back(std::move(archive));
  }
  // The constructor is private and open to this friend only, which std::make_shared could not
  // call.
  return std::shared_ptr<const QzdArchiveSet>(new QzdArchiveSet(std::move(impl)));
}

base::Result<std::optional<std::vector<std::uint8_t>>> qzd_read_file(const QzdArchiveSet& set, std::string_view path) {
  auto it = set.impl_->index.find(qzd_normalize_path(path));
  if (it == set.impl_->index.end()) return std::optional<std::vector<std::uint8_t>>{};
  auto& archive = *set.impl_->archives[it->second.first];
  const zip_uint64_t entry = it->second.second;
  // Held until the function returns, because the stat, open and read calls all use the same zip
  // handle. Reads from one archive therefore take turns, while reads from different archives can
  // overlap.
  std::lock_guard lock(archive.lock);
  auto opening = [&](std::string cause) {
    return base::fail(base::Error(fmt::format("opening {} in {}", path, archive.path), base::Error(std::move(cause))));
  };

  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive.zip, entry, 0, &st) != 0) return opening(zip_error_strerror(zip_get_error(archive.zip)));
  // An enciphered entry is refused as it is; only the errors of opening its data name the entry.
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return base::fail("Password required to decrypt file");
  if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return opening("Compression method not supported");
  // Both sizes come from the archive's own directory: the compressed one must
  // fit in the file, and the uncompressed one must follow from it.
  if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return opening("entry sizes unknown");
  // This must come before the ratio check, which takes the compressed size as given: a huge
  // compressed size would justify any uncompressed one.
  if (st.comp_size > archive.file_size)
    return opening(fmt::format("declared compressed size {} exceeds the archive's {} bytes", st.comp_size,
                               archive.file_size));
  if (!size_backed_by(st.size, st.comp_size, st.comp_method == ZIP_CM_STORE))
    return opening(fmt::format("declared size {} exceeds what {} stored bytes can hold", st.size, st.comp_size));

  zip_file_t* file = zip_fopen_index(archive.zip, entry, 0);
  if (file == nullptr) {
    // The message is copied before the error it belongs to is cleared on the shared handle.
    std::string m = zip_error_strerror(zip_get_error(archive.zip));
    zip_error_clear(archive.zip);
    return opening(std::move(m));
  }
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(std::min(st.size, kFirstReadCapacity)));
  std::uint8_t chunk[16384];
  // Reads on until libzip reports the end instead of stopping at st.size, as the CRC can only be
  // judged once all data has been seen.
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
    if (n < 0) {
      std::string m = zip_error_strerror(zip_file_get_error(file));
      zip_fclose(file);
      return base::fail(std::move(m));
    }
    if (n == 0) break;
    // Checked before the chunk is added, so out never grows beyond the declared size, and the min
    // below always leaves room for this chunk.
    if (out.size() + static_cast<std::size_t>(n) > st.size) {
      zip_fclose(file);
      return base::fail(zip_message(ZIP_ER_INCONS));
    }
    if (out.size() + static_cast<std::size_t>(n) > out.capacity())
      out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, 2 * (out.size() + std::uint64_t(n)))));
    out.insert(out.end(), chunk, chunk + n);
  }
  zip_fclose(file);
  return std::optional<std::vector<std::uint8_t>>(std::move(out));
}

}  // namespace drelk
