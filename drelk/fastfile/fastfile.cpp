#include "drelk/fastfile/fastfile.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/bytes.hpp"
#include "base/fs.hpp"
#include "base/debug_text.hpp"
#include "base/utf8.hpp"

namespace drelk {

namespace {

// Debug-quoted text: double quotes, backslash escapes for quotes,
// backslashes and control characters.
std::string quoted(std::span<const std::uint8_t> bytes) { return base::debug_quote(base::utf8_lossy(bytes)); }

base::Result<void> check_harnak_header(std::span<const std::uint8_t> d) {
  if (d.size() < 12) return base::fail("file too small to be a fastfile");
  if (std::memcmp(d.data(), "QZffu100", 8) != 0)
    return base::fail(fmt::format("bad magic [{}] (signed/console fastfiles are not supported)", fmt::join(d.first(8), ", ")));
  std::uint32_t version = base::load_le<std::uint32_t>(d, 8);
  if (version != 5) return base::fail(fmt::format("unsupported fastfile version {} (expected 5, PC Harnak)", version));
  return {};
}
}  // namespace

ZoneImage::ZoneImage(ZoneImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

ZoneImage& ZoneImage::operator=(ZoneImage&& other) noexcept {
  if (this != &other) {
    ZoneImage gone(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

ZoneImage::~ZoneImage() {
  if (data_ != nullptr) ::munmap(data_, mapped_);
}

bool operator==(const ZoneImage& a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Reserves address space for the image and makes it usable step by step as
// the inflater writes; the unused tail is returned at the end. The first
// reservation is a guess from the compressed size, never the cap itself: a
// 2 GiB reservation per zone would fail every load under an address-space
// limit. When the guess is used up the reservation grows: in place, or,
// for an image no one reads while it is inflated, wherever the system puts
// it (the pages move, the bytes are not copied).
class ZoneImageBuilder {
 public:
  // Memory is made usable this much at a time.
  static constexpr std::size_t kCommitStep = 1u << 20;

  ZoneImageBuilder(std::size_t limit, bool movable) : limit_(limit), movable_(movable) {}
  ZoneImageBuilder(const ZoneImageBuilder&) = delete;
  ZoneImageBuilder& operator=(const ZoneImageBuilder&) = delete;

  // Reserves `want` bytes (at most the limit); when that much address
  // space cannot be had, as little as `least`.
  bool reserve(std::size_t want, std::size_t least) {
    want = round_up(std::min(want, limit_));
    least = round_up(std::min(least, want));
    if (want == 0) return true;
    for (std::size_t n = want;; n = std::max(least, n / 2)) {
      void* p = ::mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (p != MAP_FAILED) {
        image_.data_ = static_cast<std::uint8_t*>(p);
        image_.mapped_ = reserved_ = n;
        return true;
      }
      if (n <= least) return false;
    }
  }

  // Room to write after the bytes so far, committing the next step when the
  // current one is full; empty at the limit or when memory cannot be had.
  std::span<std::uint8_t> room() {
    if (image_.size_ == committed_ && committed_ < limit_) {
      if (committed_ == reserved_ && !grow()) return {};
      const std::size_t next = std::min(reserved_, committed_ + kCommitStep);
      if (::mprotect(image_.data_ + committed_, next - committed_, PROT_READ | PROT_WRITE) != 0) return {};
      committed_ = next;
    }
    return {image_.data_ + image_.size_, std::min(committed_, limit_) - image_.size_};
  }
  void wrote(std::size_t n) { image_.size_ += n; }
  std::size_t size() const { return image_.size_; }
  std::size_t reserved() const { return reserved_; }
  const std::uint8_t* data() const { return image_.data_; }

  ZoneImage finish() {
    const std::size_t keep = round_up(image_.size_);
    if (keep < image_.mapped_) {
      ::munmap(image_.data_ + keep, image_.mapped_ - keep);
      image_.mapped_ = keep;
      if (keep == 0) image_.data_ = nullptr;
    }
    return std::move(image_);
  }

 private:
  static std::size_t round_up(std::size_t n) {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
  }
  // Doubles the reservation (at least one step more, at most the limit);
  // when that much cannot be had, one step more.
  bool grow() {
    const std::size_t top = round_up(limit_);
    if (reserved_ >= top) return false;
    if (reserved_ == 0) return reserve(kCommitStep, kCommitStep);
    const std::size_t one_more = std::min(top, reserved_ + kCommitStep);
    for (std::size_t n : {std::min(top, std::max(reserved_ * 2, one_more)), one_more}) {
      void* p = ::mremap(image_.data_, reserved_, n, movable_ ? MREMAP_MAYMOVE : 0);
      if (p == MAP_FAILED) continue;
      // The added tail comes with the old pages' access; it is made usable
      // step by step like the rest.
      image_.data_ = static_cast<std::uint8_t*>(p);
      (void)::mprotect(image_.data_ + reserved_, n - reserved_, PROT_NONE);
      image_.mapped_ = reserved_ = n;
      return true;
    }
    return false;
  }
  std::size_t limit_;
  bool movable_;
  std::size_t reserved_ = 0;
  std::size_t committed_ = 0;
  ZoneImage image_;
};

namespace {

std::size_t clamp_max_out(std::uint64_t max_out) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(max_out, std::numeric_limits<std::size_t>::max() / 2));
}

// Deflate packs at most 1032 bytes into one (a run of longest matches, each
// coded in two bits): no stream inflates past this. Plus a step for the
// stream's own header and a final partial block.
std::size_t deflate_bound(std::size_t stream_bytes) {
  constexpr std::size_t kMaxRatio = 1032;
  if (stream_bytes > (std::numeric_limits<std::size_t>::max() / 2) / kMaxRatio)
    return std::numeric_limits<std::size_t>::max() / 2;
  return stream_bytes * kMaxRatio + ZoneImageBuilder::kCommitStep;
}

// A first guess at the inflated size: deflate rarely packs a zone more than
// sixteenfold.
std::size_t likely_size(std::size_t stream_bytes) {
  return std::min(deflate_bound(stream_bytes), stream_bytes * 16 + ZoneImageBuilder::kCommitStep);
}

// Inflates `stream` into `out` (reserved for one byte past `max_out`, which
// tells a stream that exceeds the cap from one that ends there), at most
// `chunk` bytes an inflater call. `wrote`, when given, is told the size
// after each call; it stops the inflation by returning false.
base::Result<void> inflate_into(ZoneImageBuilder& out, std::span<const std::uint8_t> stream, std::size_t max_out,
                                std::size_t chunk, const std::function<bool(std::size_t)>& wrote) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return base::fail("inflater could not start");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  constexpr std::size_t kIn = 1u << 30;
  chunk = std::clamp<std::size_t>(chunk, 1, 1u << 30);
  std::size_t fed = 0;
  for (;;) {
    if (z.avail_in == 0 && fed < stream.size()) {
      const std::size_t n = std::min(kIn, stream.size() - fed);
      z.next_in = const_cast<Bytef*>(stream.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    const std::span<std::uint8_t> room = out.room();
    if (room.empty()) {
      if (out.size() > max_out) return base::fail(fmt::format("inflated zone image exceeds {} bytes", max_out));
      return base::fail("inflater could not get memory");
    }
    z.next_out = room.data();
    z.avail_out = static_cast<uInt>(std::min(chunk, room.size()));
    const uInt offered = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.wrote(offered - z.avail_out);
    if (out.size() > max_out) return base::fail(fmt::format("inflated zone image exceeds {} bytes", max_out));
    if (rc == Z_STREAM_END) return {};
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed >= stream.size()) return base::fail("unexpected end of file");
    if (rc != Z_OK && rc != Z_BUF_ERROR) return base::fail(z.msg ? z.msg : "corrupt deflate stream");
    if (wrote && !wrote(out.size())) return base::fail("inflation stopped");
  }
}

}  // namespace

base::Result<ZoneImage> inflate_zlib(std::span<const std::uint8_t> stream, std::uint64_t max_out) {
  const std::size_t cap = clamp_max_out(max_out);
  // No one reads the image before it is whole: it may move as it grows.
  ZoneImageBuilder out(cap + 1, true);
  if (!out.reserve(likely_size(stream.size()), ZoneImageBuilder::kCommitStep))
    return base::fail("inflater could not reserve memory");
  TW_TRY_VOID(inflate_into(out, stream, cap, std::size_t{1} << 30, {}));
  return out.finish();
}

struct ZoneStream::State {
  // Its reader holds the image's address: it grows only in place.
  explicit State(std::size_t cap) : out(cap + 1, false) {}
  // The bytes ready, with kEnded set once the inflater has stopped: one
  // word, so that a reader waiting on it wakes for either.
  static constexpr std::uint64_t kEnded = 1ull << 63;
  ZoneImageBuilder out;
  std::atomic<std::uint64_t> word{0};
  std::atomic<bool> stop{false};
  std::optional<base::Error> error;  // set before kEnded
  std::thread inflater;
};

base::Result<std::unique_ptr<ZoneStream>> ZoneStream::start(std::span<const std::uint8_t> stream, std::uint64_t max_out,
                                                            std::size_t chunk) {
  const std::size_t cap = clamp_max_out(max_out);
  std::unique_ptr<ZoneStream> z(new ZoneStream);
  z->s_ = std::make_unique<State>(cap);
  State* s = z->s_.get();
  // All the image can grow to, so it never has to move; under an
  // address-space limit, less, and the rest in place if the room is there.
  if (!s->out.reserve(deflate_bound(stream.size()), likely_size(stream.size())))
    return base::fail("inflater could not reserve memory");
  auto inflate = [s, stream, cap, chunk] {
    auto publish = [s](std::size_t n) {
      s->word.store(n, std::memory_order_release);
      s->word.notify_all();
      return !s->stop.load(std::memory_order_relaxed);
    };
    base::Result<void> done = inflate_into(s->out, stream, cap, chunk, publish);
    if (!done) s->error = std::move(done).error();
    s->word.store(s->out.size() | State::kEnded, std::memory_order_release);
    s->word.notify_all();
  };
  try {
    s->inflater = std::thread(inflate);
  } catch (const std::system_error&) {
    inflate();  // no thread to be had: the whole image now, on this one
  }
  return z;
}

ZoneStream::~ZoneStream() {
  if (s_ && s_->inflater.joinable()) {
    s_->stop.store(true, std::memory_order_relaxed);
    s_->inflater.join();
  }
}

const std::uint8_t* ZoneStream::data() const { return s_->out.data(); }

std::size_t ZoneStream::wait_for(std::size_t n) {
  const auto enough = [n](std::uint64_t w) { return (w & State::kEnded) != 0 || w >= n; };
  std::uint64_t w = s_->word.load(std::memory_order_acquire);
  if (enough(w)) return static_cast<std::size_t>(w & ~State::kEnded);
  // The next piece is usually a few tens of microseconds away: a reader
  // that catches up with the inflater polls for it before it sleeps, since
  // waking a sleeping thread can take longer than the piece itself.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
  for (unsigned k = 1; !enough(w); ++k) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    w = s_->word.load(std::memory_order_acquire);
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  while (!enough(w)) {
    s_->word.wait(w, std::memory_order_acquire);
    w = s_->word.load(std::memory_order_acquire);
  }
  return static_cast<std::size_t>(w & ~State::kEnded);
}

base::Result<ZoneImage> ZoneStream::finish() {
  if (s_->inflater.joinable()) s_->inflater.join();  // after it, the error is seen
  if (s_->error) return base::fail(*s_->error);
  return s_->out.finish();
}

base::Result<std::unique_ptr<ZoneStream>> drelk_stream_fastfile(std::span<const std::uint8_t> d, std::uint64_t max_out,
                                                                std::size_t chunk) {
  TW_TRY_VOID(check_harnak_header(d));
  return ZoneStream::start(d.subspan(12), max_out, chunk);
}

base::Result<ZoneImage> drelk_decode_fastfile(std::span<const std::uint8_t> d, std::uint64_t max_out) {
  TW_TRY_VOID(check_harnak_header(d));
  return inflate_zlib(d.subspan(12), max_out);
}

base::Result<std::vector<std::uint8_t>> read_fastfile_bytes(const std::filesystem::path& path) {
  auto bytes = base::read_file(path);
  if (!bytes) {
    const base::Error* why = bytes.error().cause();
    return base::fail(base::Error("reading " + base::utf8_lossy(path.native()), why ? *why : bytes.error()));
  }
  return bytes;
}

base::Result<ZoneImage> drelk_load_fastfile(const std::filesystem::path& path) {
  const std::string shown = base::utf8_lossy(path.native());
  auto bytes = TW_TRY(read_fastfile_bytes(path));
  auto image = drelk_decode_fastfile(bytes);
  if (!image) return base::fail(base::Error("decompressing " + shown, std::move(image).error()));
  return image;
}

std::vector<std::uint8_t> tosvik_join_payload(std::span<const std::uint8_t> d) {
  std::vector<std::uint8_t> joined;
  joined.reserve(d.size());
  std::size_t c = kSignedHeaderEnd;
  while (c < d.size()) {
    std::size_t e = std::min(d.size(), c + kSignedBlockSize);
    if (c + kSignedBlockSkip < d.size()) joined.insert(joined.end(), d.begin() + static_cast<std::ptrdiff_t>(c + kSignedBlockSkip),
                                                       d.begin() + static_cast<std::ptrdiff_t>(e));
    c = e;
  }
  return joined;
}

base::Result<ZoneImage> tosvik_decode_fastfile(std::span<const std::uint8_t> d, std::uint64_t max_out) {
  if (d.size() <= 8212 || std::memcmp(d.data(), "QZff0100", 8) != 0) return base::fail("not a Sorrel fastfile");
  std::uint32_t version = base::load_le<std::uint32_t>(d, 8);
  if (version != 276) return base::fail(fmt::format("unsupported fastfile version {} (expected 276, PC Sorrel)", version));
  if (std::memcmp(d.data() + 21, "QZffs100", 8) != 0) return base::fail("not a signed (QZffs100) fastfile");
  std::vector<std::uint8_t> joined = tosvik_join_payload(d);
  return inflate_zlib(joined, max_out);
}

std::string tosvik_describe_fastfile(std::span<const std::uint8_t> d) {
  std::string magic = d.size() >= 8 ? quoted(d.first(8)) : std::string("\"\"");
  std::string version = d.size() >= 12 ? std::to_string(base::load_le<std::uint32_t>(d, 8)) : std::string("--");
  std::string signed_magic = d.size() >= 29 ? quoted(d.subspan(21, 8)) : std::string("\"\"");
  return "magic " + magic + ", version " + version + ", then " + signed_magic;
}

base::Result<ZoneImage> tosvik_load_fastfile(const std::filesystem::path& path) {
  const std::string shown = base::utf8_lossy(path.native());
  auto bytes = TW_TRY(read_fastfile_bytes(path));
  auto image = tosvik_decode_fastfile(bytes);
  if (!image)
    return base::fail(base::Error(fmt::format("decompressing {} ({} bytes, {})", shown, bytes.size(),
                                              tosvik_describe_fastfile(bytes)),
                                  std::move(image).error()));
  return image;
}

base::Result<ZoneImage> decode_unsigned_fastfile(std::span<const std::uint8_t> file, std::uint32_t version,
                                                 std::string_view game, std::uint64_t max_out) {
  if (file.size() < 12 || std::memcmp(file.data(), "QZffu100", 8) != 0) return base::fail("not an unsigned fastfile");
  const std::uint32_t found = base::load_le<std::uint32_t>(file, 8);
  if (found != version)
    return base::fail(fmt::format("unsupported fastfile version {} (expected {}, PC {})", found, version, game));
  return inflate_zlib(file.subspan(12), max_out);
}

base::Result<ZoneImage> load_unsigned_fastfile(const std::filesystem::path& path, FastfileDecode decode) {
  auto bytes = base::read_file(path);
  if (!bytes) return base::fail(bytes.error().context("reading " + path.string()));
  auto image = decode(*bytes);
  if (!image) return base::fail(image.error().context("decompressing " + path.string()));
  return image;
}

}  // namespace drelk
