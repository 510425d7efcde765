/*
 * Produces test audio in two stages that meet in XwmaStream. encode_wma feeds 16-bit samples to
 * libavcodec's WMA version 2 encoder and keeps the packets with the settings the opened encoder
 * reports; xwma_riff wraps them in RIFF chunks. The options can drop chunks or change the format
 * header, so incomplete files can be built from a valid stream.
 */
#include "testing/peskar/xwma_writer.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace testing {
namespace {
// Low byte first, as RIFF wants: 0x0161 becomes 61 01.
void put16(std::vector<std::uint8_t>& o, std::uint16_t v) { o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.insert(o.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}
void chunk(std::vector<std::uint8_t>& o, const char* id, const std::vector<std::uint8_t>& body) {
  o.insert(o.end(), id, id + 4);
  put32(o, static_cast<std::uint32_t>(body.size()));
  o.insert(o.end(), body.begin(), body.end());
  // RIFF chunks start on even offsets. The padding byte is not part of the stored size: a 3-byte
  // body stores 3 and takes up four bytes.
  if (body.size() & 1) o.push_back(0);
}
}  // namespace

std::vector<std::int16_t> sine_wave(double hz, std::uint32_t sample_rate, std::uint16_t channels, std::size_t frames,
                                    double amplitude) {
  std::vector<std::int16_t> out;
  out.reserve(frames * channels);
  for (std::size_t i = 0; i < frames; ++i) {
    // At 1000 Hz and 48000 samples a second, frame 12 is a quarter period and gets the full
    // amplitude, which must fit in 16 bits.
    const auto v = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / sample_rate)));
    for (std::uint16_t c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

XwmaStream encode_wma(std::span<const std::int16_t> pcm, std::uint32_t sample_rate, std::uint16_t channels,
                      std::uint32_t bit_rate) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  if (!codec) throw std::runtime_error("no WMA encoder");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->sample_rate = static_cast<int>(sample_rate);
  av_channel_layout_default(&ctx->ch_layout, channels);
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->bit_rate = bit_rate;
  if (avcodec_open2(ctx, codec, nullptr) < 0) throw std::runtime_error("WMA encoder refused the settings");
  XwmaStream s;
  s.sample_rate = sample_rate;
  s.channels = channels;
  // block_align and frame_size are set by opening the encoder, so they can't be read any earlier.
  s.block_align = static_cast<std::uint32_t>(ctx->block_align);
  s.byte_rate = static_cast<std::uint32_t>(ctx->bit_rate / 8);
  s.samples = pcm.size();
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  const std::size_t frames = pcm.size() / channels;
  const int n = ctx->frame_size;
  auto take = [&] {
    // Receiving fails once the encoder wants more input or is fully drained; either way the loop
    // is done for now.
    while (avcodec_receive_packet(ctx, packet) == 0) {
      s.packets.insert(s.packets.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  for (std::size_t at = 0; at < frames; at += n) {
    // The unref at the end of each round resets the frame, so its fields and buffer are set up
    // anew.
    frame->nb_samples = n;
    frame->format = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    frame->sample_rate = ctx->sample_rate;
    if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("frame buffer");
    for (int c = 0; c < channels; ++c) {
      auto* dst = reinterpret_cast<float*>(frame->extended_data[c]);
      for (int i = 0; i < n; ++i) {
        const std::size_t f = at + i;
        // The planar format gives each channel its own buffer. Past the end of the input the frame
        // is filled with silence: 5000 frames at a frame size of 2048 take three rounds, the last
        // with 904 real frames.
        dst[i] = f < frames ? pcm[f * channels + c] / 32768.0f : 0.0f;
      }
    }
    if (avcodec_send_frame(ctx, frame) < 0) throw std::runtime_error("encode");
    av_frame_unref(frame);
    take();
  }
  // A null frame starts draining, which releases packets the encoder still holds back.
  avcodec_send_frame(ctx, nullptr);
  take();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return s;
}

std::vector<std::uint8_t> xwma_riff(const XwmaStream& s, const XwmaRiffOptions& o) {
  std::vector<std::uint8_t> fmt;
  put16(fmt, o.format_tag.value_or(0x0161));
  put16(fmt, s.channels);
  put32(fmt, s.sample_rate);
  put32(fmt, s.byte_rate);
  put16(fmt, static_cast<std::uint16_t>(s.block_align));
  put16(fmt, 16);
  put16(fmt, 0);
  // The fields above take 18 bytes; a size of 16 cuts off the last one, and a larger size adds
  // zeros.
  fmt.resize(o.fmt_size, 0);
  std::vector<std::uint8_t> body{'X', 'W', 'M', 'A'};
  chunk(body, "fmt ", fmt);
  if (o.with_dpds) {
    // One entry per packet: the decoded byte count up to its end.
    std::vector<std::uint8_t> dpds;
    const std::size_t packets = s.block_align ? s.packets.size() / s.block_align : 0;
    // Packets count as 2048 frames each, except that the last entry is the exact input size. Three
    // stereo packets from 5000 frames give 8192, 16384 and 20000.
    for (std::size_t i = 1; i <= packets; ++i)
      put32(dpds, static_cast<std::uint32_t>(i == packets ? s.samples * 2 : i * 2048 * s.channels * 2));
    chunk(body, "dpds", dpds);
  }
  if (o.with_data) chunk(body, "data", s.packets);
  std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
  // The size covers the "XWMA" tag and the chunks, but not the eight bytes before them.
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace testing
