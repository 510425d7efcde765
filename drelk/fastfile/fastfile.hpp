#pragma once
// Fastfile containers: Harnak's plain one ("QZffu100", version 5, a zlib
// stream from offset 12) and Sorrel's signed one ("QZff0100", version 276,
// signed header, payload in blocks). Each returns the inflated zone image.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace drelk {

// Inflation stops with an error past this many output bytes.
inline constexpr std::uint64_t kMaxZoneImageBytes = 2ull << 30;

// An inflated zone image. Its memory is mapped as the inflater fills it, so
// growing never copies and what it holds is its size rounded up to a page:
// a 1.9 GB image needs 1.9 GB, not the 3 GB of a doubling buffer.
class ZoneImage {
 public:
  ZoneImage() = default;
  ZoneImage(ZoneImage&& other) noexcept;
  ZoneImage& operator=(ZoneImage&& other) noexcept;
  ZoneImage(const ZoneImage&) = delete;
  ZoneImage& operator=(const ZoneImage&) = delete;
  ~ZoneImage();

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Bytes of memory held.
  std::size_t capacity() const { return mapped_; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  operator std::span<const std::uint8_t>() const { return bytes(); }

  friend bool operator==(const ZoneImage& a, std::span<const std::uint8_t> b);

 private:
  friend class ZoneImageBuilder;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
};

// A zlib stream inflated into one image; bytes after the stream's end are
// ignored. Past `max_out` bytes it stops with an error, never having held
// more than `max_out` plus a page.
base::Result<ZoneImage> inflate_zlib(std::span<const std::uint8_t> stream,
                                     std::uint64_t max_out = kMaxZoneImageBytes);

base::Result<ZoneImage> drelk_decode_fastfile(std::span<const std::uint8_t> file,
                                              std::uint64_t max_out = kMaxZoneImageBytes);

// A zone image inflated on a thread of its own while another thread reads
// it: a zone is read in the order it was written, so its reader needs only
// the bytes inflated so far. The bytes at data() that wait_for() has
// reported ready are written and stay where they are until the stream goes.
class ZoneStream {
 public:
  // The inflater publishes what it has written this many bytes at a time.
  static constexpr std::size_t kChunk = 64u << 10;

  // Starts inflating the zlib `stream`, which must outlive the inflation.
  static base::Result<std::unique_ptr<ZoneStream>> start(std::span<const std::uint8_t> stream,
                                                         std::uint64_t max_out = kMaxZoneImageBytes,
                                                         std::size_t chunk = kChunk);
  ZoneStream(const ZoneStream&) = delete;
  ZoneStream& operator=(const ZoneStream&) = delete;
  // Stops the inflater and waits for it.
  ~ZoneStream();

  const std::uint8_t* data() const;
  // Waits until at least `n` bytes are ready or the inflation has ended;
  // the bytes ready then (fewer than `n` only at the end).
  std::size_t wait_for(std::size_t n);
  // Waits for the end: the whole image, or what stopped the inflation
  // (the errors inflate_zlib gives). Called once.
  base::Result<ZoneImage> finish();

 private:
  ZoneStream() = default;
  struct State;
  std::unique_ptr<State> s_;
};
// The plain container's stream started (its header checked as
// drelk_decode_fastfile checks it).
base::Result<std::unique_ptr<ZoneStream>> drelk_stream_fastfile(std::span<const std::uint8_t> file,
                                                                std::uint64_t max_out = kMaxZoneImageBytes,
                                                                std::size_t chunk = ZoneStream::kChunk);
// A fastfile's bytes; an error "reading {path}" with the system's reason.
base::Result<std::vector<std::uint8_t>> read_fastfile_bytes(const std::filesystem::path& path);
base::Result<ZoneImage> drelk_load_fastfile(const std::filesystem::path& path);

base::Result<ZoneImage> tosvik_decode_fastfile(std::span<const std::uint8_t> file,
                                               std::uint64_t max_out = kMaxZoneImageBytes);
base::Result<ZoneImage> tosvik_load_fastfile(const std::filesystem::path& path);
std::string tosvik_describe_fastfile(std::span<const std::uint8_t> file);

// The optional games' unsigned container: "QZffu100", the game's version
// word, a zlib stream from byte 12. Errors: "not an unsigned fastfile",
// "unsupported fastfile version {v} (expected {e}, PC {game})".
base::Result<ZoneImage> decode_unsigned_fastfile(std::span<const std::uint8_t> file, std::uint32_t version,
                                                 std::string_view game, std::uint64_t max_out = kMaxZoneImageBytes);
// A file read whole and inflated by `decode` (a game's own decoding of the
// container above); errors carry "reading {path}" or "decompressing {path}".
using FastfileDecode = base::Result<ZoneImage> (*)(std::span<const std::uint8_t> file);
base::Result<ZoneImage> load_unsigned_fastfile(const std::filesystem::path& path, FastfileDecode decode);

// The joined payload of a signed container (no checks of the header).
std::vector<std::uint8_t> tosvik_join_payload(std::span<const std::uint8_t> file);

inline constexpr std::size_t kSignedHeaderEnd = 8213;
inline constexpr std::size_t kSignedBlockSize = 0x202000;
inline constexpr std::size_t kSignedBlockSkip = 8192;

}  // namespace drelk
