/*
 * Builds small files in memory, opens them with reel::Decoder and compares the errors, index
 * entries, samples and pixels that come back with expected values. Broken headers are laid out by
 * hand with header(), while well-formed files go from enc::FramePlanes through write_video_packet
 * into a FileSpec and then write_file. Some tests then overwrite single fields of the written
 * bytes to reach the damaged cases. Decoded pictures are read through video().current() or
 * to_rgba, and both show the state left by the latest next_frame, so the order of calls matters
 * within a test. Each test builds its own data and shares no state with the others.
 */
#include "reel/decoder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/bytes.hpp"
#include "testing/reel/audio_writer.hpp"
#include "testing/reel/container_writer.hpp"
#include "testing/reel/synthetic.hpp"
#include "testing/reel/video_writer.hpp"

namespace {

namespace enc = testing::reel_enc;

// Gives every block of a plane one constant value, so the decoded picture does not depend on the
// frame before it and any pixel can be checked. The arguments run y, cb, cr. Alpha stays unset, so
// this suits files without an alpha plane.
std::vector<std::uint8_t> fill_packet(std::uint32_t w, std::uint32_t h, std::uint8_t y, std::uint8_t cb,
                                      std::uint8_t cr) {
  enc::FramePlanes f;
  f.luma = enc::PlaneBlocks(enc::block_columns(w, false), enc::block_rows(h, false), enc::Block::fill(y));
  f.cr = enc::PlaneBlocks(enc::block_columns(w, true), enc::block_rows(h, true), enc::Block::fill(cr));
  f.cb = enc::PlaneBlocks(enc::block_columns(w, true), enc::block_rows(h, true), enc::Block::fill(cb));
  return enc::write_video_packet(f, w, h);
}

// Success becomes the string "opened", so a file that is wrongly accepted shows up as an ordinary
// mismatch against the expected message.
std::string open_error(std::vector<std::uint8_t> bytes) {
  auto d = reel::Decoder::open(std::move(bytes));
  return d ? std::string("opened") : d.error().message();
}

// Lays out the fixed 44 bytes: the size field is at 4, the frame count at 8, width and height at
// 20 and 24, and the track count at 40. Neither the track table nor the frame index is appended,
// so callers grow the result and patch offsets from byte 44 on when there are no tracks.
std::vector<std::uint8_t> header(std::uint32_t frames, std::uint32_t tracks, std::uint32_t width = 16,
                                 std::uint32_t height = 16) {
  base::ByteWriter w;
  w.text("RLVi").u32(0).u32(frames).u32(0).u32(0).u32(width).u32(height).u32(25).u32(1).u32(0).u32(tracks);
  return w.take();
}

TEST(ReelContainer, OpeningRejectsBadHeaders) {
  // Takes the bytes by value and returns the patched copy, so calls can be nested. The four bytes
  // at the given position must already exist, which is why grow runs first.
  auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  auto grow = [](std::vector<std::uint8_t> b, std::size_t extra) {
    b.resize(b.size() + extra, 0);
    return b;
  };
  // With no tracks, the two index entries sit at 44 and 48 and frame data starts at 52. Pointing
  // both entries at 52 makes frame 0 run from 52 to 52, a length of zero.
  std::vector<std::uint8_t> two_frames = grow(header(2, 0), 8 + 16);
  two_frames = with(two_frames, 44, 52);
  two_frames = with(two_frames, 48, 52);  // same offset twice
  // Frame 0 ends where frame 1 starts, here at 1000, while the data has only 44 + 8 + 16 = 68
  // bytes. The error therefore names frame 0.
  std::vector<std::uint8_t> past_end = with(with(grow(header(2, 0), 8 + 16), 44, 52), 48, 1000);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  // The rows also fix which check wins. Four bytes ending in j report the revision although the
  // header is far too short, and a bare three-byte signature counts as cut short, not as a foreign
  // file. A track takes 12 bytes, so the huge count would need 12 * 0xFFFFFFFF + 44 bytes, which
  // wraps to 32 in 32-bit arithmetic and would seem to fit. The byte 0xE9 must appear in the
  // message as UTF-8.
  const Case cases[] = {
      {"empty", {}, "not a Reel 1 file"},
      {"two bytes", {'R', 'L'}, "not a Reel 1 file"},
      {"wrong signature", grow({'R', 'L', 'X', 'i'}, 60), "not a Reel 1 file"},
      {"revision j", grow({'R', 'L', 'V', 'j'}, 60), "Reel revision j not supported"},
      {"revision j alone", {'R', 'L', 'V', 'j'}, "Reel revision j not supported"},
      {"revision byte above ASCII", grow({'R', 'L', 'V', 0xE9}, 60), "Reel revision \u00e9 not supported"},
      {"signature alone", {'R', 'L', 'V'}, "reel header cut short"},
      {"43 bytes", grow({'R', 'L', 'V', 'i'}, 39), "reel header cut short"},
      {"track table past the data", grow(header(0, 5), 20), "reel header cut short"},
      {"huge track count", header(0, 0xFFFFFFFF), "reel header cut short"},
      {"no frame index entry", grow(header(0, 1), 12), "reel header cut short"},
      // Frame 0 spans the index itself; frame 1 needs entry 2, which is missing.
      {"later entry missing", with(with(grow(header(3, 0), 8), 44, 44), 48, 48), "reel header cut short"},
      {"zero-length frame", two_frames, "bad frame index at 0"},
      {"frame past the data", past_end, "bad frame index at 0"},
      {"huge frame count", grow(header(0xFFFFFFFF, 0), 4), "reel header cut short"},
      {"picture too wide", grow(header(0, 0, 4097, 16), 4), "reel picture 4097x16 too large"},
      {"too many tracks", grow(header(0, 300), 300 * 12 + 4), "reel track count 300 not supported"},
  };
  for (const Case& c : cases) EXPECT_EQ(open_error(c.bytes), c.error) << c.name;
}

TEST(ReelContainer, RevisionsUpToIAreDecodedAlike) {
  for (std::uint8_t rev : {'\0', 'a', 'b', 'f', 'i'}) {
    enc::FileSpec spec;
    spec.revision = rev;
    spec.frames.push_back({{}, fill_packet(16, 16, 100, 128, 128), true});
    auto d = reel::Decoder::open(enc::write_file(spec));
    ASSERT_TRUE(d) << int(rev);
    EXPECT_EQ(d->revision(), rev);
    auto f = d->next_frame();
    // next_frame has three outcomes: an error, an empty value at the end of the stream, or a
    // frame. The outer test must come first, since the inner value exists only when there was no
    // error.
    ASSERT_TRUE(f && *f);
    EXPECT_EQ(d->video().current()[0].at(3, 3), 100);
  }
}

TEST(ReelContainer, NoFramesEndsAtOnce) {
  auto bytes = header(0, 0);
  // One index entry is required even when the frame count is zero, so the 44-byte header needs
  // four more bytes to open.
  bytes.resize(48, 0);
  auto d = reel::Decoder::open(bytes);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_TRUE(d->frames().empty());
  // Asking again after the end must keep giving an empty value and must not turn into an error.
  for (int i = 0; i < 3; ++i) {
    auto f = d->next_frame();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->has_value());
  }
}

TEST(ReelContainer, FrameRateAndHeaderFields) {
  enc::FileSpec spec;
  spec.width = 24;
  spec.height = 10;
  spec.rate_num = 24;
  // A denominator of zero counts as one, so the rate comes out as 24 / 0 -> 24.0 instead of an
  // infinity.
  spec.rate_den = 0;
  spec.video_flags = 0x100000;
  // Bit 0x2000 marks a stereo track. The second track has just 0x1000 set, which leaves it mono.
  spec.tracks = {{44100, 0x2000}, {22050, 0x1000}};
  auto d = reel::Decoder::open(enc::write_file(spec));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->fps(), 24.0);
  EXPECT_EQ(d->width(), 24u);
  EXPECT_EQ(d->height(), 10u);
  EXPECT_TRUE(d->video().has_alpha());
  ASSERT_EQ(d->tracks().size(), 2u);
  EXPECT_EQ(d->tracks()[0].channels, 2u);
  EXPECT_EQ(d->tracks()[0].sample_rate, 44100u);
  EXPECT_EQ(d->tracks()[1].channels, 1u);
  spec.rate_num = 30000;
  spec.rate_den = 1001;
  EXPECT_DOUBLE_EQ(reel::Decoder::open(enc::write_file(spec))->fps(), 30000.0 / 1001.0);
}

TEST(ReelContainer, FrameIndexAndLastFrameEnd) {
  enc::FileSpec spec;
  spec.frames.push_back({{}, fill_packet(16, 16, 1, 2, 3), true});
  spec.frames.push_back({{}, fill_packet(16, 16, 4, 5, 6), false});
  auto bytes = enc::write_file(spec);
  {
    auto d = reel::Decoder::open(bytes);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->frames().size(), 2u);
    EXPECT_TRUE(d->frames()[0].keyframe);
    EXPECT_FALSE(d->frames()[1].keyframe);
    // The index stores no sizes: a frame ends where the next one starts, and the last one ends
    // where the size field and the data allow.
    EXPECT_EQ(d->frames()[0].offset + d->frames()[0].size, d->frames()[1].offset);
    EXPECT_EQ(d->frames()[1].offset + d->frames()[1].size, bytes.size());
  }
  // A size field beyond the data: the last frame ends at the data's end.
  auto big = bytes;
  const std::uint32_t huge = 0x7FFFFFF0;
  std::memcpy(big.data() + 4, &huge, 4);
  // Makes the data two bytes longer than the written file, so the check below shows that the end
  // comes from the real length and not from the old size.
  big.push_back(0);
  big.push_back(0);
  auto d = reel::Decoder::open(big);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->frames()[1].offset + d->frames()[1].size, big.size());
  // A size field short of the data cuts the last frame.
  auto small = bytes;
  // The size field leaves out the first 8 bytes of the file. For a 200-byte file the value is 187,
  // which puts the end at 195, and clearing bit 0 gives 194, or 200 - 6. The expectation relies on
  // the written file having an even length.
  const std::uint32_t cut = static_cast<std::uint32_t>(bytes.size() - 8 - 5);  // odd: bit 0 cleared
  std::memcpy(small.data() + 4, &cut, 4);
  auto ds = reel::Decoder::open(small);
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->frames()[1].offset + ds->frames()[1].size, bytes.size() - 6);
}

TEST(ReelContainer, AudioPacketsPerTrack) {
  enc::AudioEncoder a0(11025, 1, false), a1(11025, 2, true);
  std::vector<float> tone(a0.values_per_block() * 2, 0.25f);
  // The tone fills two blocks and the second argument puts both into one packet, so track 0 must
  // later yield twice values_per_block.
  const auto p0 = a0.encode(tone, 2);
  std::vector<float> tone2(a1.values_per_block() * 1, -0.125f);
  const auto p1 = a1.encode(tone2, 1);
  ASSERT_EQ(p0.size(), 1u);
  ASSERT_EQ(p1.size(), 1u);
  enc::FileSpec spec;
  // The flags have to agree with the encoders above: 0 for the mono one, and 0x2000 with 0x1000
  // for the stereo one built with true.
  spec.tracks = {{11025, 0}, {11025, 0x3000}};
  spec.frames.push_back({{p0[0], p1[0]}, fill_packet(16, 16, 50, 128, 128), true});
  // A size below 4: the track yields nothing and the next size follows it.
  spec.frames.push_back({{{1, 2, 3}, p1[0]}, fill_packet(16, 16, 60, 128, 128), false});
  auto d = reel::Decoder::open(enc::write_file(spec));
  ASSERT_TRUE(d);
  auto f0 = d->next_frame();
  ASSERT_TRUE(f0 && *f0) << (f0 ? "" : f0.error().message());
  EXPECT_EQ((*f0)->index, 0u);
  ASSERT_EQ((*f0)->audio.size(), 2u);
  EXPECT_EQ((*f0)->audio[0].size(), 2 * a0.values_per_block());
  EXPECT_EQ((*f0)->audio[1].size(), a1.values_per_block());
  // The audio coding is lossy, so samples are compared within a tolerance.
  EXPECT_NEAR((*f0)->audio[0][100], 0.25f, 1e-3);
  EXPECT_NEAR((*f0)->audio[1][101], -0.125f, 1e-3);
  auto f1 = d->next_frame();
  ASSERT_TRUE(f1 && *f1);
  EXPECT_TRUE((*f1)->audio[0].empty());
  EXPECT_EQ((*f1)->audio[1].size(), a1.values_per_block());
  // The picture follows the audio packets in a frame, so the right value here shows that the short
  // packet did not shift where the video is read.
  EXPECT_EQ(d->video().current()[0].at(0, 0), 60);
  auto end = d->next_frame();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->has_value());
}

TEST(ReelContainer, AudioRunningPastTheFrameKeepsThePicture) {
  enc::FileSpec spec;
  spec.tracks = {{11025, 0}, {11025, 0}};
  spec.frames.push_back({{}, fill_packet(16, 16, 70, 128, 128), true});
  spec.frames[0].audio = {{}, {}};  // sizes of 0: no samples
  spec.frames.push_back({{{}, {}}, {}, false});
  auto bytes = enc::write_file(spec);
  // Patch the second frame to hold only a size running past its end.
  auto d0 = reel::Decoder::open(bytes);
  ASSERT_TRUE(d0);
  const auto last = d0->frames()[1];
  ASSERT_EQ(last.size, 8u);  // two zero sizes
  const std::uint32_t over = 1000;
  std::memcpy(bytes.data() + last.offset, &over, 4);
  auto d = reel::Decoder::open(bytes);
  ASSERT_TRUE(d);
  // The first frame has to be decoded before the damaged one, because the last check expects its
  // value of 70 to be still in the current planes.
  ASSERT_TRUE(d->next_frame());
  auto f = d->next_frame();
  ASSERT_TRUE(f && *f);
  EXPECT_TRUE((*f)->audio[0].empty());
  EXPECT_TRUE((*f)->audio[1].empty());
  EXPECT_EQ(d->video().current()[0].at(5, 5), 70);
}

TEST(ReelContainer, FileWithoutTracksAndFrameErrors) {
  enc::FileSpec spec;
  spec.frames.push_back({{}, fill_packet(16, 16, 1, 1, 1), true});
  enc::FramePlanes bad;
  // In a 16x16 picture the four luma blocks start at 0 or 8, so a vector of -15 points each of
  // them outside: 0 - 15 = -15 and 8 - 15 = -7.
  bad.luma = enc::PlaneBlocks(2, 2, enc::Block::motion(-15, -15));
  spec.frames.push_back({{}, enc::write_video_packet(bad, 16, 16), false});
  spec.frames.push_back({{}, fill_packet(16, 16, 3, 3, 3), false});
  auto d = reel::Decoder::open(enc::write_file(spec));
  ASSERT_TRUE(d);
  auto f0 = d->next_frame();
  ASSERT_TRUE(f0 && *f0);
  EXPECT_TRUE((*f0)->audio.empty());
  auto f1 = d->next_frame();
  ASSERT_FALSE(f1);
  EXPECT_EQ(f1.error().message(), "motion out of the frame (-15, -15)");
  // A caller may go on after an error, and the next call would then take the third frame.
  EXPECT_EQ(d->next_index(), 2u);  // the failed frame is consumed
}

TEST(ReelContainer, ConversionToRgba) {
  struct Case {
    std::uint8_t y, cb, cr;
    std::array<std::uint8_t, 4> rgba;
  };
  // Results are clamped to 0..255 and then truncated. For the all-zero row, luma gives (0 - 16) *
  // 1.164 = -18.624 and green is -18.624 + 104.064 + 50.176 = 135.616, hence 135, while red and
  // blue fall below zero. Luma 235 gives 254.916, hence 254 and not 255.
  const Case cases[] = {
      {0, 0, 0, {0, 135, 0, 255}},  // the all-zero planes before the first frame
      {16, 128, 128, {0, 0, 0, 255}},
      {235, 128, 128, {254, 254, 254, 255}},
      {128, 128, 255, {255, 27, 130, 255}},
      {128, 255, 128, {130, 80, 255, 255}},
  };
  for (const Case& c : cases) {
    enc::FileSpec spec;
    spec.width = 6;
    spec.height = 3;
    spec.frames.push_back({{}, fill_packet(6, 3, c.y, c.cb, c.cr), true});
    auto d = reel::Decoder::open(enc::write_file(spec));
    ASSERT_TRUE(d);
    // Starts too large and filled with 7, so the test sees both that to_rgba sets the size to 72
    // bytes and that it overwrites old content. The empty vector further down covers growth.
    std::vector<std::uint8_t> out(1000, 7);
    // The all-zero row skips decoding on purpose, as it checks the planes a decoder has before its
    // first frame.
    if (c.y != 0) {
      ASSERT_TRUE(d->next_frame());
    }
    d->to_rgba(out);
    ASSERT_EQ(out.size(), 6u * 3 * 4);
    for (std::size_t p = 0; p < 18; ++p)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(out[p * 4 + k], c.rgba[k]) << int(c.y) << " " << p << " " << k;
    std::vector<std::uint8_t> small;
    d->to_rgba(small);
    EXPECT_EQ(small, out);
  }
}

TEST(ReelContainer, ChromaIsSharedByTwoByTwoPixels) {
  enc::FileSpec spec;
  spec.width = 32;
  spec.height = 32;
  enc::FramePlanes f;
  f.luma = enc::PlaneBlocks(4, 4, enc::Block::fill(128));
  f.cr = enc::PlaneBlocks(2, 2, enc::Block::fill(128));
  f.cb = enc::PlaneBlocks(2, 2, enc::Block::fill(128));
  f.cb->at(1, 0) = enc::Block::fill(255);  // chroma x 8..15: pixels 16..31
  spec.frames.push_back({{}, enc::write_video_packet(f, 32, 32), true});
  auto d = reel::Decoder::open(enc::write_file(spec));
  ASSERT_TRUE(d && d->next_frame());
  std::vector<std::uint8_t> out;
  d->to_rgba(out);
  // Pixel 15 reads chroma column 7, in the grey block, and pixel 16 reads column 8, in the changed
  // one. Likewise row 15 reads chroma row 7 and row 16 reads row 8, which is grey again.
  EXPECT_EQ(out[(0 * 32 + 15) * 4 + 2], 130);  // grey
  EXPECT_EQ(out[(0 * 32 + 16) * 4 + 2], 255);  // blue from Cb
  EXPECT_EQ(out[(15 * 32 + 31) * 4 + 2], 255);
  EXPECT_EQ(out[(16 * 32 + 31) * 4 + 2], 130);
}

TEST(ReelContainer, RandomStreamsDecodeInOrder) {
  enc::FileSpec spec;
  spec.width = 48;
  spec.height = 32;
  spec.video_flags = 0x100000;
  std::mt19937 rng(9);
  // A second, simple decoder in miniature: both sets start as fresh planes, like the decoder's
  // own, and take the same blocks that go into the file.
  reel::PlaneSet cur = reel::frame_planes(48, 32, true), prev = reel::frame_planes(48, 32, true);
  std::vector<reel::PlaneSet> expected;
  for (int i = 0; i < 8; ++i) {
    enc::FramePlanes f;
    // Planes are numbered 0 luma, 1 Cb, 2 Cr and 3 alpha, while a packet's planes are filled in
    // the order alpha, luma, Cr, Cb. Mixing up 1 and 2 would go unnoticed until the comparison at
    // the end.
    auto pick = [&](int p, bool chroma) {
      return enc::random_blocks(rng, enc::block_columns(48, chroma), enc::block_rows(32, chroma), cur[p].stride,
                                enc::BlockMix{});
    };
    f.alpha = pick(3, false);
    f.luma = pick(0, false);
    f.cr = pick(2, true);
    f.cb = pick(1, true);
    // The swap must come before the blocks are applied: it turns the last picture into the
    // reference that motion reads and frees the older set for writing.
    std::swap(cur, prev);
    enc::apply_blocks(*f.alpha, prev[3], cur[3]);
    enc::apply_blocks(f.luma, prev[0], cur[0]);
    enc::apply_blocks(*f.cr, prev[2], cur[2]);
    enc::apply_blocks(*f.cb, prev[1], cur[1]);
    // Stores a copy, because later rounds write over cur.
    expected.push_back(cur);
    spec.frames.push_back({{}, enc::write_video_packet(f, 48, 32, static_cast<unsigned>(i)), i == 0});
  }
  auto d = reel::Decoder::open(enc::write_file(spec));
  ASSERT_TRUE(d);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto f = d->next_frame();
    ASSERT_TRUE(f && *f) << i << (f ? "" : f.error().message());
    for (int p = 0; p < 4; ++p) ASSERT_EQ(d->video().current()[p].data, expected[i][p].data) << i << " " << p;
  }
}

}  // namespace

namespace {

TEST(ReelContainer, ConversionMatchesTheFormulaOnEveryPixel) {
  const std::uint32_t w = 37, h = 6;  // groups of eight and a tail
  std::mt19937 rng(4);
  enc::FramePlanes f;
  auto raw_plane = [&](std::uint32_t bw, std::uint32_t bh) {
    enc::PlaneBlocks p(bw, bh);
    for (auto& b : p.cells) {
      // Raw blocks carry each pixel literally, so neighbouring pixels differ widely and a value
      // taken from the wrong column cannot hide as it would in a flat picture.
      std::array<std::uint8_t, 64> px{};
      for (auto& v : px) v = static_cast<std::uint8_t>(rng());
      b = enc::Block::raw(px);
    }
    return p;
  };
  f.luma = raw_plane(enc::block_columns(w, false), enc::block_rows(h, false));
  f.cr = raw_plane(enc::block_columns(w, true), enc::block_rows(h, true));
  f.cb = raw_plane(enc::block_columns(w, true), enc::block_rows(h, true));
  enc::FileSpec spec;
  spec.width = w;
  spec.height = h;
  spec.frames.push_back({{}, enc::write_video_packet(f, w, h), true});
  auto d = reel::Decoder::open(enc::write_file(spec));
  ASSERT_TRUE(d && d->next_frame());
  std::vector<std::uint8_t> out;
  d->to_rgba(out);
  // The expected colours are computed from the planes the decoder itself holds, so a mismatch here
  // points at the conversion and not at block decoding.
  const auto& planes = d->video().current();
  // Clamps before the cast, since converting a float outside the range of the integer type is
  // undefined. The cast then drops the fraction.
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v))); };
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const float l = (static_cast<float>(planes[0].at(x, y)) - 16.0f) * 1.164f;
      const float cb = static_cast<float>(planes[1].at(x / 2, y / 2)) - 128.0f;
      const float cr = static_cast<float>(planes[2].at(x / 2, y / 2)) - 128.0f;
      const std::uint8_t* px = out.data() + (y * w + x) * 4;
      ASSERT_EQ(px[0], byte(cr * 1.596f + l)) << x << " " << y;
      // The grouping of the additions is part of the expectation: float addition is not
      // associative, and another order could round across an integer and change the truncated
      // byte.
      ASSERT_EQ(px[1], byte(cr * -0.813f + (cb * -0.392f + l))) << x << " " << y;
      ASSERT_EQ(px[2], byte(cb * 2.017f + l)) << x << " " << y;
      ASSERT_EQ(px[3], 255);
    }
  }
}

}  // namespace
