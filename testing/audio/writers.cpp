/*
 * Builds small WAV, Ogg Vorbis and MP3 files in memory from interleaved float samples, with tone
 * as a source of such samples. The WAV writer lays out the RIFF bytes itself through put16, put32
 * and tag, while the other two drive libvorbisenc with libogg, and LAME. The writers share no
 * state: library handles are set up and released within one call, and the whole file comes back as
 * a byte vector.
 */
#include "testing/audio/writers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <numbers>

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

namespace testing::audio {

namespace {
// Low byte first, as RIFF wants; bits above the low 16 are dropped.
void put16(std::vector<std::uint8_t>& o, std::uint32_t v) {
  o.push_back(std::uint8_t(v));
  o.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
// Copies four characters and no terminating zero, so t needs at least four.
void tag(std::vector<std::uint8_t>& o, const char* t) { o.insert(o.end(), t, t + 4); }
}  // namespace

std::vector<float> tone(std::uint16_t channels, std::uint32_t rate, float hz, float seconds, float amplitude) {
  // A part of a frame is cut off: 0.25 s at 11025 Hz is 2756.25 and gives 2756 frames.
  std::size_t frames = std::size_t(seconds * float(rate));
  std::vector<float> out(frames * channels);
  for (std::size_t f = 0; f < frames; ++f) {
    // The phase comes from the frame number, not from a running sum, so no error builds up over a
    // long tone.
    float v = amplitude * float(std::sin(2.0 * std::numbers::pi * hz * double(f) / rate));
    for (std::uint16_t c = 0; c < channels; ++c) out[f * channels + c] = v;
  }
  return out;
}

std::vector<std::uint8_t> wav(std::uint16_t channels, std::uint32_t rate, std::span<const float> samples,
                              WavOptions options) {
  std::vector<std::uint8_t> data;
  for (float s : samples) {
    // The clamp serves the integer formats, where a sample past 1 would overflow; the float format
    // stores s as it is.
    float c = std::clamp(s, -1.0f, 1.0f);
    if (options.as_float) {
      std::uint32_t u;
      std::memcpy(&u, &s, 4);
      put32(data, u);
      continue;
    }
    switch (options.bits) {
      // 8-bit samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
      case 8: data.push_back(std::uint8_t(std::lround(c * 127.0f) + 128)); break;
      case 16: put16(data, std::uint16_t(std::int16_t(std::lround(c * 32767.0f)))); break;
      case 24: {
        std::int32_t v = std::int32_t(std::lround(c * 8388607.0f));
        data.push_back(std::uint8_t(v));
        data.push_back(std::uint8_t(v >> 8));
        data.push_back(std::uint8_t(v >> 16));
        break;
      }
      // Scaled in double, since a float cannot hold 2147483647 and would round it up to
      // 2147483648, too large for an int32 when the sample is 1.
      default: put32(data, std::uint32_t(std::int32_t(std::llround(double(c) * 2147483647.0)))); break;
    }
  }
  std::uint16_t bits = options.as_float ? 32 : options.bits;
  std::vector<std::uint8_t> o;
  tag(o, "RIFF");
  // Holds the place of the RIFF size, which is patched in once the length is known.
  put32(o, 0);
  tag(o, "WAVE");
  tag(o, "fmt ");
  put32(o, 16);
  put16(o, options.as_float ? 3 : 1);
  put16(o, channels);
  put32(o, rate);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
  put32(o, rate * channels * bits / 8);
  put16(o, channels * bits / 8);
  put16(o, bits);
  if (options.list_chunk_before_data) {
    tag(o, "LIST");
    // The size leaves out the pad byte, so a reader has to round 5 up to 6 to land on the next
    // tag.
    put32(o, 5);
    o.insert(o.end(), {'I', 'N', 'F', 'O', 'x', 0});  // 5 bytes and the pad byte
  }
  tag(o, "data");
  put32(o, std::uint32_t(data.size()));
  o.insert(o.end(), data.begin(), data.end());
  std::uint32_t riff = std::uint32_t(o.size() - 8);
  std::memcpy(o.data() + 4, &riff, 4);
  return o;
}

std::vector<std::uint8_t> vorbis(std::uint16_t channels, std::uint32_t rate, std::span<const float> samples) {
  std::vector<std::uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, long(rate), 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  // Copies the page at once, because it points into stream memory that later libogg calls may
  // reuse.
  auto put_page = [&](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet h, hc, hcode;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  // Flushing pushes the three header packets out now, so that audio starts on a fresh page as Ogg
  // Vorbis requires.
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) put_page(og);

  std::size_t frames = samples.size() / channels;
  std::size_t at = 0;
  bool eos = false;
  while (!eos) {
    std::size_t n = std::min<std::size_t>(1024, frames - at);
    // Writing zero frames tells libvorbis that the input is over; the last page then carries the
    // end mark that stops the loop. 2500 frames go in as 1024, 1024, 452 and 0.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (std::size_t f = 0; f < n; ++f)
        for (std::uint16_t c = 0; c < channels; ++c) buf[c][f] = samples[(at + f) * channels + c];
      vorbis_analysis_wrote(&vd, int(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        // A page comes out when enough data has gathered or the stream has ended, so a packet may
        // go in with no page coming out.
        while (ogg_stream_pageout(&os, &og)) {
          put_page(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Released in reverse order of setup, as vb refers to vd and vd to vi.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<std::uint8_t> mp3(std::uint16_t channels, std::uint32_t rate, std::span<const float> samples) {
  lame_global_flags* gf = lame_init();
  lame_set_num_channels(gf, channels);
  lame_set_in_samplerate(gf, int(rate));
  lame_set_out_samplerate(gf, int(rate));
  lame_set_mode(gf, channels == 1 ? MONO : STEREO);
  lame_set_brate(gf, 128);
  lame_set_quality(gf, 7);
  lame_set_bWriteVbrTag(gf, 0);
  // Applies the settings above, so they have to come before it.
  lame_init_params(gf);
  std::size_t frames = samples.size() / channels;
  std::vector<float> left(frames), right(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    left[f] = samples[f * channels];
    // With one channel this is the same sample as on the left, with two the second one.
    right[f] = samples[f * channels + (channels - 1)];
  }
  // Room for LAME's worst case of 1.25 bytes per sample plus 7200, with more for the flush: 1000
  // frames give 24834 bytes.
  std::vector<std::uint8_t> out(frames * 5 / 4 + 7200 + 16384);
  int n = lame_encode_buffer_ieee_float(gf, left.data(), right.data(), int(frames), out.data(), int(out.size()));
  // A negative result is an error code and counts as no bytes.
  std::size_t used = n > 0 ? std::size_t(n) : 0;
  // Gets the frames LAME still holds back; without it the end of the sound would be missing.
  int m = lame_encode_flush(gf, out.data() + used, int(out.size() - used));
  used += m > 0 ? std::size_t(m) : 0;
  out.resize(used);
  lame_close(gf);
  return out;
}

}  // namespace testing::audio
