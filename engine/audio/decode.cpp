/*
 * Turns encoded sound bytes held in memory into interleaved float frames. open_decoder picks a
 * format from the leading bytes and hands back a SampleSource that has already checked its
 * headers, so channel count and rate are known and nonzero before the first read. Each decoder
 * shares ownership of the bytes and keeps its own position, and read moves that position forward
 * until it returns 0. decode_all drives such a source to its end in blocks, and PcmSource offers
 * the same interface over samples that are already decoded.
 */
#include "engine/audio/decode.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

namespace eng::audio {

namespace {

// Assembles the value byte by byte, so it works at odd addresses and on a host of either byte
// order: 0x44 0xAC gives 0xAC44, which is 44100.
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// ---- WAV ----------------------------------------------------------------

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
// With this tag the real encoding stands further on in the format chunk; parse_wav replaces it, so
// the rest of the code sees only the real tag.
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint16_t kMaxChannels = 64;

// What parse_wav learned from the chunks. data is a view into the caller's bytes, so it is valid
// only while something keeps those bytes alive.
struct WavLayout {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::span<const std::uint8_t> data;
};

// Walks the chunk list once, picking out the format and the first data chunk and stepping over the
// rest. The checks on the values come after the walk, so a missing chunk is reported before a bad
// field.
base::Result<WavLayout> parse_wav(std::span<const std::uint8_t> b) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return base::fail("damaged WAV file: no RIFF/WAVE header");
  WavLayout w;
  bool have_fmt = false, have_data = false;
  // 64-bit positions matter here: a chunk size near 4 GiB added to the position cannot wrap round
  // and send the walk backwards.
  std::uint64_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::uint8_t* h = b.data() + pos;
    std::uint64_t size = le32(h + 4);
    std::uint64_t start = pos + 8;
    // A chunk may claim more bytes than the file has. Clamping keeps the reads in bounds and lets
    // a shortened file play what is left of its data.
    std::uint64_t avail = std::min<std::uint64_t>(size, b.size() - start);
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (avail < 16) return base::fail("damaged WAV file: short format chunk");
      const std::uint8_t* f = b.data() + start;
      w.tag = le16(f);
      w.channels = le16(f + 2);
      w.rate = le32(f + 4);
      w.bits = le16(f + 14);
      if (w.tag == kTagExtensible) {
        if (avail < 26) return base::fail("damaged WAV file: short format chunk");
        w.tag = le16(f + 24);  // the sub-format GUID begins with the plain tag
      }
      have_fmt = true;
    } else if (std::memcmp(h, "data", 4) == 0 && !have_data) {
      w.data = b.subspan(std::size_t(start), std::size_t(avail));
      have_data = true;
    }
    // Chunks are padded to an even length and the size field leaves the pad byte out: a 5-byte
    // chunk whose body starts at 20 is followed by one at 26. The unclamped size is used, so an
    // overlong chunk ends the loop.
    pos = start + size + (size & 1);
  }
  if (!have_fmt) return base::fail("damaged WAV file: no format chunk");
  if (!have_data) return base::fail("damaged WAV file: no data chunk");
  if (w.channels == 0 || w.channels > kMaxChannels || w.rate == 0)
    return base::fail("damaged WAV file: bad channel count or sample rate");
  // WavDecoder relies on this list: the bits are whole bytes, so the frame size is never zero, and
  // sample has a case for each pair let through here.
  bool ok = (w.tag == kTagPcm && (w.bits == 8 || w.bits == 16 || w.bits == 24 || w.bits == 32)) ||
            (w.tag == kTagFloat && (w.bits == 32 || w.bits == 64));
  if (!ok) return base::fail("unsupported WAV encoding");
  return w;
}

// Holds the shared bytes beside the layout because w_.data points into them. Moving the pointer
// into bytes_ leaves the vector where it is, so the view stays valid.
class WavDecoder final : public SampleSource {
 public:
  WavDecoder(SharedBytes bytes, WavLayout w) : bytes_(std::move(bytes)), w_(w), frame_bytes_(w.channels * (w.bits / 8)) {}
  std::uint16_t channels() const override { return w_.channels; }
  std::uint32_t sample_rate() const override { return w_.rate; }
  base::Result<std::size_t> read(std::span<float> out) override {
    std::size_t want = out.size() / w_.channels;
    // pos_ advances by whole frames only and so never passes the end. With 1001 bytes of 4-byte
    // frames, 250 are read; afterwards (1001 - 1000) / 4 is 0, which is the end signal from then
    // on.
    std::size_t left = (w_.data.size() - pos_) / frame_bytes_;  // a partial last frame is dropped
    std::size_t n = std::min(want, left);
    const std::uint8_t* p = w_.data.data() + pos_;
    std::size_t count = n * w_.channels;
    for (std::size_t i = 0; i < count; ++i) out[i] = sample(p, i);
    pos_ += n * frame_bytes_;
    return n;
  }

 private:
  float sample(const std::uint8_t* p, std::size_t i) const {
    // Packs both fields into one key: 16-bit PCM is 0x0110 and 32-bit float 0x0320. The bit count
    // is at most 64, so it cannot run into the tag.
    switch (w_.bits | (w_.tag << 8)) {
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1.0 and 192 becomes 0.5.
      case 8 | (kTagPcm << 8): return (float(p[i]) - 128.0f) / 128.0f;
      case 16 | (kTagPcm << 8): return float(std::int16_t(le16(p + 2 * i))) / 32768.0f;
      case 24 | (kTagPcm << 8): {
        const std::uint8_t* q = p + 3 * i;
        // Puts the three bytes at the top of the word so that the shift back down copies the sign
        // bit. Bytes 00 00 80 become 0x80000000, then -8388608, which is -1.0 after the division.
        std::int32_t v = std::int32_t((std::uint32_t(q[0]) << 8) | (std::uint32_t(q[1]) << 16) | (std::uint32_t(q[2]) << 24)) >> 8;
        return float(v) / 8388608.0f;
      }
      case 32 | (kTagPcm << 8): return float(double(std::int32_t(le32(p + 4 * i))) / 2147483648.0);
      case 32 | (kTagFloat << 8): {
        std::uint32_t u = le32(p + 4 * i);
        float f;
        // Copying the bits is the defined way to read an integer's pattern as a float; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&f, &u, 4);
        return f;
      }
      default: {  // 64-bit float
        std::uint64_t u = std::uint64_t(le32(p + 8 * i)) | (std::uint64_t(le32(p + 8 * i + 4)) << 32);
        double d;
        std::memcpy(&d, &u, 8);
        return float(d);
      }
    }
  }
  SharedBytes bytes_;
  WavLayout w_;
  std::size_t frame_bytes_;
  std::size_t pos_ = 0;
};

// ---- Ogg Vorbis ------------------------------------------------------------

struct MemFile {
  SharedBytes bytes;
  std::size_t pos = 0;
};

// Follows fread: the result counts whole items, not bytes, and 0 tells the library that the data
// has ended.
std::size_t mem_read(void* ptr, std::size_t size, std::size_t nmemb, void* source) {
  auto* m = static_cast<MemFile*>(source);
  if (size == 0) return 0;
  std::size_t left = m->bytes->size() - m->pos;
  std::size_t n = std::min(nmemb, left / size);
  std::memcpy(ptr, m->bytes->data() + m->pos, n * size);
  m->pos += n * size;
  return n;
}
int mem_seek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemFile*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->pos) : ogg_int64_t(m->bytes->size());
  ogg_int64_t to = base + offset;
  // A target outside the data is refused and pos is left as it was. Seeking exactly to the end is
  // allowed.
  if (to < 0 || to > ogg_int64_t(m->bytes->size())) return -1;
  m->pos = std::size_t(to);
  return 0;
}
long mem_tell(void* source) { return long(static_cast<MemFile*>(source)->pos); }

class VorbisDecoder final : public SampleSource {
 public:
  static base::Result<std::unique_ptr<SampleSource>> open(SharedBytes bytes) {
    // The library keeps the addresses of mem_ and vf_, so the object is put on the heap first and
    // only its owning pointer moves afterwards.
    auto d = std::unique_ptr<VorbisDecoder>(new VorbisDecoder(std::move(bytes)));
    // No close callback is needed, as the shared pointer in mem_ frees the bytes.
    ov_callbacks cb{mem_read, mem_seek, nullptr, mem_tell};
    if (ov_open_callbacks(&d->mem_, &d->vf_, nullptr, 0, cb) != 0) return base::fail("damaged Ogg Vorbis file");
    // From here on the destructor must call ov_clear, also when one of the checks below fails.
    d->open_ = true;
    vorbis_info* info = ov_info(&d->vf_, -1);
    if (!info || info->channels <= 0 || info->channels > kMaxChannels || info->rate <= 0)
      return base::fail("damaged Ogg Vorbis file");
    d->channels_ = std::uint16_t(info->channels);
    d->rate_ = std::uint32_t(info->rate);
    return std::unique_ptr<SampleSource>(std::move(d));
  }
  ~VorbisDecoder() override {
    if (open_) ov_clear(&vf_);
  }
  std::uint16_t channels() const override { return channels_; }
  std::uint32_t sample_rate() const override { return rate_; }
  base::Result<std::size_t> read(std::span<float> out) override {
    std::size_t want = out.size() / channels_;
    std::size_t got = 0;
    while (got < want && !ended_) {
      float** pcm = nullptr;
      int link = 0;
      // One call may give fewer frames than asked, hence the loop. The cap of 4096 also keeps the
      // request within an int.
      long n = ov_read_float(&vf_, &pcm, int(std::min<std::size_t>(want - got, 4096)), &link);
      // OV_HOLE is itself negative, so it has to be tested before the general error check.
      if (n == OV_HOLE) continue;  // a gap in the stream: go on after it
      if (n < 0) return base::fail("damaged Ogg Vorbis file");
      if (n == 0) {
        ended_ = true;
        break;
      }
      // An Ogg file can chain several streams, and a later one may have another channel count. The
      // caller's buffer is laid out for channels_, so a change ends in an error.
      vorbis_info* info = ov_info(&vf_, link);
      if (!info || info->channels != channels_) return base::fail("damaged Ogg Vorbis file");
      // The library gives one array per channel. In stereo with got at 10, frame 2 of channel 1
      // lands at (10 + 2) * 2 + 1 = 25.
      for (long f = 0; f < n; ++f)
        for (std::uint16_t c = 0; c < channels_; ++c) out[(got + std::size_t(f)) * channels_ + c] = pcm[c][f];
      got += std::size_t(n);
    }
    return got;
  }

 private:
  explicit VorbisDecoder(SharedBytes bytes) { mem_.bytes = std::move(bytes); }
  MemFile mem_;
  OggVorbis_File vf_{};
  bool open_ = false;
  bool ended_ = false;
  std::uint16_t channels_ = 0;
  std::uint32_t rate_ = 0;
};

// ---- MP3 -------------------------------------------------------------------

class Mp3Decoder final : public SampleSource {
 public:
  static base::Result<std::unique_ptr<SampleSource>> open(SharedBytes bytes) {
    static std::once_flag init;
    std::call_once(init, [] { mpg123_init(); });
    // d owns the handle from the start, so the early error returns below release it through the
    // destructor.
    auto d = std::unique_ptr<Mp3Decoder>(new Mp3Decoder(std::move(bytes)));
    int err = 0;
    d->mh_ = mpg123_new(nullptr, &err);
    if (!d->mh_) return base::fail("MP3 decoder unavailable");
    mpg123_param(d->mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted formats; the loop below then allows only 32-bit float, at each rate the
    // library knows. read depends on this, since it lets mpg123 write straight into the caller's
    // floats.
    mpg123_format_none(d->mh_);
    const long* rates = nullptr;
    std::size_t nrates = 0;
    mpg123_rates(&rates, &nrates);
    for (std::size_t i = 0; i < nrates; ++i) mpg123_format(d->mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(d->mh_) != MPG123_OK) return base::fail("damaged MP3 file");
    // The whole file goes in at once. Nothing is fed later, which is why a request for more input
    // counts as the end in read.
    if (mpg123_feed(d->mh_, d->bytes_->data(), d->bytes_->size()) != MPG123_OK) return base::fail("damaged MP3 file");
    long rate = 0;
    int channels = 0, encoding = 0;
    // Parses up to the first audio frame. A file that holds only a tag fails here, before a source
    // is handed out.
    if (mpg123_getformat(d->mh_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0 ||
        channels > 2 || encoding != MPG123_ENC_FLOAT_32)
      return base::fail("damaged MP3 file");
    d->rate_ = std::uint32_t(rate);
    d->channels_ = std::uint16_t(channels);
    return std::unique_ptr<SampleSource>(std::move(d));
  }
  ~Mp3Decoder() override {
    if (mh_) mpg123_delete(mh_);
  }
  std::uint16_t channels() const override { return channels_; }
  std::uint32_t sample_rate() const override { return rate_; }
  base::Result<std::size_t> read(std::span<float> out) override {
    // Rounds down to whole frames: 7 floats in stereo make 3 frames, or 24 bytes.
    std::size_t want_bytes = (out.size() / channels_) * channels_ * sizeof(float);
    std::size_t got = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    while (got < want_bytes && !ended_) {
      std::size_t done = 0;
      int r = mpg123_read(mh_, dst + got, want_bytes - got, &done);
      got += done;
      if (r == MPG123_OK) continue;
      // Reports a format, which need not differ from the earlier one, so only a real change of
      // channels or rate is an error.
      if (r == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(mh_, &rate, &channels, &encoding);
        if (channels != channels_ || std::uint32_t(rate) != rate_) return base::fail("damaged MP3 file");
        continue;
      }
      if (r == MPG123_NEED_MORE || r == MPG123_DONE) {  // everything was fed at open: this is the end
        ended_ = true;
        break;
      }
      return base::fail("damaged MP3 file");
    }
    std::size_t frame_bytes = channels_ * sizeof(float);
    // There is room for this, as want_bytes is a multiple of the frame size. In stereo, 12 bytes
    // get 4 zero bytes and count as 2 frames.
    if (got % frame_bytes) std::memset(dst + got, 0, frame_bytes - got % frame_bytes);  // complete a cut frame
    std::size_t frames = (got + frame_bytes - 1) / frame_bytes;
    decoded_ += frames;
    // decoded_ adds up over all calls, so this catches a file that never gave a frame, while a
    // normal end still returns 0.
    if (ended_ && decoded_ == 0) return base::fail("damaged MP3 file");
    return frames;
  }

 private:
  explicit Mp3Decoder(SharedBytes bytes) : bytes_(std::move(bytes)) {}
  SharedBytes bytes_;
  mpg123_handle* mh_ = nullptr;
  bool ended_ = false;
  std::size_t decoded_ = 0;
  std::uint16_t channels_ = 0;
  std::uint32_t rate_ = 0;
};

// Many of these can play one Pcm at the same time, since the samples are shared and const and only
// frame_ belongs to the source. The Pcm must have at least one channel, as read divides by that
// count.
class PcmSource final : public SampleSource {
 public:
  explicit PcmSource(std::shared_ptr<const Pcm> pcm) : pcm_(std::move(pcm)) {}
  std::uint16_t channels() const override { return pcm_->channels; }
  std::uint32_t sample_rate() const override { return pcm_->sample_rate; }
  base::Result<std::size_t> read(std::span<float> out) override {
    std::size_t n = std::min(out.size() / pcm_->channels, pcm_->frames() - frame_);
    std::copy_n(pcm_->samples.data() + frame_ * pcm_->channels, n * pcm_->channels, out.data());
    frame_ += n;
    return n;
  }

 private:
  std::shared_ptr<const Pcm> pcm_;
  std::size_t frame_ = 0;
};

// Example: FF FB 90 passes, with version bits 3, layer bits 1 (layer III) and bitrate index 9. The
// last test turns down sample rate index 3, which is reserved.
bool mp3_frame_sync(std::span<const std::uint8_t> b) {
  // 11 sync bits, a valid version, layer III..I, a bitrate index that is not "bad".
  return b.size() >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 3) & 3) != 1 && ((b[1] >> 1) & 3) != 0 &&
         (b[2] >> 4) != 0xF && ((b[2] >> 2) & 3) != 3;
}

}  // namespace

std::string_view format_name(Format f) {
  switch (f) {
    case Format::Wav: return "WAV";
    case Format::Vorbis: return "Ogg Vorbis";
    case Format::Mp3: return "MP3";
  }
  return "?";
}

// Each size test comes before its memcmp, so short or empty input is simply unrecognised. The
// frame sync is tried last because a few bits are weaker evidence than a name. A match says
// nothing about the rest of the file; opening it decides that.
std::optional<Format> detect_format(std::span<const std::uint8_t> b) {
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0)
    return Format::Wav;
  if (b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0) return Format::Vorbis;
  if (b.size() >= 3 && std::memcmp(b.data(), "ID3", 3) == 0) return Format::Mp3;
  if (mp3_frame_sync(b)) return Format::Mp3;
  return std::nullopt;
}

base::Result<std::unique_ptr<SampleSource>> open_decoder(SharedBytes bytes) {
  if (!bytes) return base::fail("unknown audio format");
  auto format = detect_format(*bytes);
  if (!format) return base::fail("unknown audio format");
  switch (*format) {
    case Format::Wav: {
      // Must run before bytes is moved from. The span inside w stays good because the decoder
      // takes over the same vector.
      auto w = parse_wav(*bytes);
      if (!w) return base::fail(w.error());
      return std::unique_ptr<SampleSource>(new WavDecoder(std::move(bytes), *w));
    }
    case Format::Vorbis: return VorbisDecoder::open(std::move(bytes));
    case Format::Mp3: return Mp3Decoder::open(std::move(bytes));
  }
  return base::fail("unknown audio format");
}

base::Result<Pcm> decode_all(SharedBytes bytes, std::size_t max_frames) {
  auto src = open_decoder(std::move(bytes));
  if (!src) return base::fail(src.error());
  Pcm pcm;
  pcm.channels = (*src)->channels();
  pcm.sample_rate = (*src)->sample_rate();
  constexpr std::size_t kBlock = 4096;
  for (;;) {
    std::size_t at = pcm.samples.size();
    // Checked before each further block and once more before the final empty read, so a returned
    // sound never exceeds the limit. With a limit of 8000, 4096 frames pass and 8192 fail.
    if (at / pcm.channels > max_frames) return base::fail("sound too long");
    pcm.samples.resize(at + kBlock * pcm.channels);
    // The span is made after the resize, because growing the vector may move its storage.
    auto n = (*src)->read(std::span<float>(pcm.samples).subspan(at));
    if (!n) return base::fail(n.error());
    // Cuts the block back to what was read, so the next one joins on without a gap and the final
    // empty read leaves nothing behind.
    pcm.samples.resize(at + *n * pcm.channels);
    if (*n == 0) break;
  }
  return pcm;
}

std::unique_ptr<SampleSource> pcm_source(std::shared_ptr<const Pcm> pcm) {
  return std::make_unique<PcmSource>(std::move(pcm));
}

}  // namespace eng::audio
