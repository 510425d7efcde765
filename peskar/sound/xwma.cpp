/*
 * Decodes xWMA blocks into interleaved 16-bit samples through libavcodec's WMA version 2 decoder.
 * The raw data has no stream description, so the decoder is set up from the caller's values and a
 * small extension built here. After that, data goes in one block per packet, output is drained
 * after each packet, and a final flush collects what the decoder still holds. The step names in
 * error messages are labels; the codes beside them are libavcodec's.
 */
#include "peskar/sound/xwma.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <fmt/format.h>

namespace peskar {
namespace {

// The stream header that accompanies WMA version 2 data: samples per block,
// encode options, super block align.
constexpr std::uint32_t kSamplesPerBlock = 2048;

// Shown as unsigned hex, so a negative code such as -22 reads 0xffffffea.
base::Error step_failed(const char* step, int code) {
  return base::Error(fmt::format("{} failed ({:#010x})", step, static_cast<std::uint32_t>(code)));
}

void put16(std::vector<std::uint8_t>& o, std::uint16_t v) { o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

// The free function wants the address of a pointer, which it sets to null; here that is only the
// parameter, while the unique_ptr gives up its own.
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// NaN is the one value unequal to itself and becomes silence. Clamping comes before scaling, so
// -1.0 and anything below it give -32767, and -32768 does not occur. Unlike the float case in
// bank.cpp, this rounds instead of truncating.
std::int16_t to_s16(float v) {
  if (!(v == v)) return 0;
  const float s = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  return static_cast<std::int16_t>(std::lrintf(s));
}

// Appends every frame the decoder has ready; EAGAIN and EOF end the drain.
base::Result<void> drain(AVCodecContext* ctx, AVFrame* frame, std::vector<std::int16_t>& out) {
  while (true) {
    const int r = avcodec_receive_frame(ctx, frame);
    // EAGAIN means the decoder needs more input, EOF that it is fully flushed. Both are a normal
    // end here.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
    if (r < 0) return base::fail(step_failed("IMFTransform::ProcessOutput", r));
    const int channels = ctx->ch_layout.nb_channels;
    const int n = frame->nb_samples;
    const auto fmt = static_cast<AVSampleFormat>(frame->format);
    out.reserve(out.size() + static_cast<std::size_t>(n) * channels);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        // Planar formats (FLTP, S16P) keep one buffer per channel, indexed by i alone. Packed ones
        // keep all channels in data[0], so frame i, channel c is at i * channels + c. Either way
        // the output is interleaved.
        switch (fmt) {
          case AV_SAMPLE_FMT_FLTP: out.push_back(to_s16(reinterpret_cast<const float*>(frame->extended_data[c])[i])); break;
          case AV_SAMPLE_FMT_FLT: out.push_back(to_s16(reinterpret_cast<const float*>(frame->data[0])[i * channels + c])); break;
          case AV_SAMPLE_FMT_S16P: out.push_back(reinterpret_cast<const std::int16_t*>(frame->extended_data[c])[i]); break;
          case AV_SAMPLE_FMT_S16: out.push_back(reinterpret_cast<const std::int16_t*>(frame->data[0])[i * channels + c]); break;
          default: av_frame_unref(frame); return base::fail(step_failed("IMFTransform::ProcessOutput", AVERROR(EINVAL)));
        }
      }
    }
    av_frame_unref(frame);
  }
}

}  // namespace

// Picks the table rate closest to an estimate from rate and block size: 44100 * 2230 >> 14 is
// 6002. The product is 64-bit so that it cannot wrap, and on a tie the earlier table entry stays,
// since only a smaller distance replaces it.
std::uint32_t xwma_nearest_byte_rate(std::uint32_t sample_rate, std::uint32_t block_size) {
  const std::uint64_t estimate = (std::uint64_t(sample_rate) * block_size) >> 14;
  std::uint32_t best = kXwmaByteRates[0];
  std::uint64_t best_d = UINT64_MAX;
  for (std::uint32_t r : kXwmaByteRates) {
    // The larger is the minuend because unsigned subtraction would wrap below zero.
    const std::uint64_t d = r > estimate ? r - estimate : estimate - r;
    if (d < best_d) best = r, best_d = d;
  }
  return best;
}

// Writes the 18 bytes of a WAVEFORMATEX in little-endian order, then the extension. Bits per
// sample is fixed at 16, and the extension's length goes in the last field.
std::vector<std::uint8_t> wave_format_ex_bytes(std::uint16_t format_tag, std::uint16_t channels, std::uint32_t rate,
                                               std::uint32_t byte_rate, std::uint16_t block_align,
                                               std::span<const std::uint8_t> extension) {
  std::vector<std::uint8_t> o;
  put16(o, format_tag);
  put16(o, channels);
  put32(o, rate);
  put32(o, byte_rate);
  put16(o, block_align);
  put16(o, 16);
  put16(o, static_cast<std::uint16_t>(extension.size()));
  o.insert(o.end(), extension.begin(), extension.end());
  return o;
}

base::Result<std::vector<std::int16_t>> xwma_decode(std::span<const std::uint8_t> data, std::uint32_t sample_rate,
                                                    std::uint16_t channels, std::uint32_t block_size,
                                                    std::uint32_t byte_rate) {
  return xwma_decode_with_options(data, sample_rate, channels, block_size, byte_rate, kXwmaEncodeOptions);
}

base::Result<std::vector<std::int16_t>> xwma_decode_with_options(std::span<const std::uint8_t> data,
                                                                 std::uint32_t sample_rate, std::uint16_t channels,
                                                                 std::uint32_t block_size, std::uint32_t byte_rate,
                                                                 std::uint16_t encode_options) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_WMAV2);
  if (codec == nullptr) return base::fail(step_failed("creating the WMA decoder", AVERROR_DECODER_NOT_FOUND));
  std::unique_ptr<AVCodecContext, CodecFree> ctx(avcodec_alloc_context3(codec));
  if (!ctx) return base::fail(step_failed("creating the WMA decoder", AVERROR(ENOMEM)));

  // The input type: what the WAVEFORMATEX of the stream would say.
  std::vector<std::uint8_t> ext;
  // The layout matters: 4 bytes, then the encode options at offset 4, where the decoder reads
  // them, then 4 more, 10 in all.
  put32(ext, kSamplesPerBlock);
  put16(ext, encode_options);
  put32(ext, 0);
  // The context's field is a signed int, so larger values are capped instead of turning negative.
  ctx->sample_rate = static_cast<int>(std::min<std::uint32_t>(sample_rate, INT32_MAX));
  av_channel_layout_default(&ctx->ch_layout, channels);
  // libavcodec counts bits: 6000 bytes per second become 48000.
  ctx->bit_rate = static_cast<std::int64_t>(byte_rate) * 8;
  ctx->block_align = static_cast<int>(std::min<std::uint32_t>(block_size, INT32_MAX));
  // Must come from libavcodec's allocator, since avcodec_free_context frees it along with the
  // context. The zeroed padding is required by its readers but is not part of extradata_size.
  ctx->extradata = static_cast<std::uint8_t*>(av_mallocz(ext.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (ctx->extradata == nullptr) return base::fail(step_failed("creating the WMA decoder", AVERROR(ENOMEM)));
  std::memcpy(ctx->extradata, ext.data(), ext.size());
  ctx->extradata_size = static_cast<int>(ext.size());
  // All the fields above must be set by now, because the decoder reads them while opening.
  if (int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0)
    return base::fail(step_failed("setting the xWMA input type", r));

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return base::fail(step_failed("MFCreateSample", AVERROR(ENOMEM)));

  std::vector<std::int16_t> out;
  // A block size of 0 sends all data as one packet. With empty data the chunk is 0 too, but then
  // the loop does not run.
  const std::size_t chunk = block_size == 0 ? data.size() : block_size;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    // The last packet may be short: 5000 bytes in blocks of 2230 go in as 2230, 2230 and 540.
    const std::size_t n = std::min(chunk, data.size() - at);
    if (int r = av_new_packet(packet.get(), static_cast<int>(n)); r < 0)
      return base::fail(step_failed("MFCreateMemoryBuffer", r));
    std::memcpy(packet->data, data.data() + at, n);
    while (true) {
      const int r = avcodec_send_packet(ctx.get(), packet.get());
      // The decoder takes no input until its output is collected. The packet was not consumed, so
      // it is sent again after the drain.
      if (r == AVERROR(EAGAIN)) {
        TW_TRY_VOID(drain(ctx.get(), frame.get(), out));
        continue;
      }
      if (r < 0) {
        av_packet_unref(packet.get());
        return base::fail(step_failed("IMFTransform::ProcessInput", r));
      }
      break;
    }
    av_packet_unref(packet.get());
    TW_TRY_VOID(drain(ctx.get(), frame.get(), out));
  }
  // A null packet starts the flush; without it, samples still held in the decoder would be lost.
  // EOF only says that flushing had already begun.
  if (int r = avcodec_send_packet(ctx.get(), nullptr); r < 0 && r != AVERROR_EOF)
    return base::fail(step_failed("IMFTransform::ProcessInput", r));
  TW_TRY_VOID(drain(ctx.get(), frame.get(), out));
  return out;
}

// For callers that have no byte rate: it is estimated from the sample rate and block size, as the
// bank decoder does.
base::Result<std::vector<std::int16_t>> xwma_decode_nearest_rate(std::span<const std::uint8_t> data,
                                                                 std::uint32_t sample_rate, std::uint16_t channels,
                                                                 std::uint32_t block_size) {
  return xwma_decode(data, sample_rate, channels, block_size, xwma_nearest_byte_rate(sample_rate, block_size));
}

}  // namespace peskar
