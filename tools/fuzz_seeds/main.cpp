// tarnwick-fuzz-seeds DIR: writes a starting corpus for every fuzz entry
// point into DIR/<entry point>/, made with the format writers in testing/ and
// the protocol's own encoders, so coverage-guided runs begin from inputs that
// already reach the readers' deeper walks (scripts/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/fs.hpp"
#include "multiplayer/protocol/control.hpp"
#include "multiplayer/protocol/gameplay.hpp"
#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/protocol/lobby.hpp"
#include "reel/video/video_decoder.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/wavelet/encoder.hpp"
#include "testing/drelk/xanim/writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "testing/reel/audio_writer.hpp"
#include "testing/reel/container_writer.hpp"
#include "testing/reel/synthetic.hpp"
#include "testing/reel/video_writer.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes seeds below one root directory and remembers whether anything failed. The failure flag is
// never cleared, so main can run all the generators and check once at the end.
class Corpus {
 public:
  explicit Corpus(std::filesystem::path root) : root_(std::move(root)) {}
  void add(std::string_view target, std::string_view name, std::span<const std::uint8_t> bytes) {
    const auto dir = root_ / target;
    std::error_code ec;
    // The error code is not examined here: if the directory can't be made, the write below fails
    // and reports it.
    std::filesystem::create_directories(dir, ec);
    if (auto r = base::atomic_write_file(dir / name, bytes); !r) {
      std::fprintf(stderr, "%s\n", r.error().to_string().c_str());
      failed_ = true;
    }
    // Counts attempts, including failed writes. main prints the number only when nothing failed,
    // so there it equals the seeds written.
    ++count_;
  }
  // Passes the characters as they are, without a terminating NUL. The span only borrows the text
  // for the length of the call.
  void add_text(std::string_view target, std::string_view name, std::string_view text) {
    add(target, name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // For a seed that couldn't be built at all, so that add was never reached.
  void fail() { failed_ = true; }
  bool failed() const { return failed_; }
  int count() const { return count_; }

 private:
  std::filesystem::path root_;
  bool failed_ = false;
  int count_ = 0;
};

// Takes head by value so that callers can pass a short braced prefix, usually the entry point's
// selector bytes, and get it back extended.
Bytes cat(Bytes head, std::span<const std::uint8_t> tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Edit lists for the entry points that change bytes of a zone they build
// themselves: a flag byte, then (offset high, offset low, value) triples.
void edit_lists(Corpus& c, std::string_view target) {
  c.add(target, "no_edit", Bytes{0});
  // After the flag byte come three triples: offset 4 gets 0xFF, offset 8 gets 0x7F and offset 12
  // gets 0x01.
  c.add(target, "header_edits", Bytes{0, 0, 4, 0xFF, 0, 8, 0x7F, 0, 12, 0x01});
  // The flag byte is 0xC0, followed by one triple that puts 0 at offset 0.
  c.add(target, "cut_half", Bytes{0x80 | 64, 0, 0, 0});
  // The seed is fixed and the standard defines mt19937's output, so each run writes the same
  // bytes. The 24 bytes make eight whole triples after the flag.
  std::mt19937 rng(7);
  Bytes spread{0};
  for (int i = 0; i < 24; ++i) spread.push_back(static_cast<std::uint8_t>(rng()));
  c.add(target, "spread_edits", spread);
}

void fastfile_and_zone(Corpus& c) {
  // Each image is built once and used twice: raw for the zone reader, and wrapped below for the
  // fastfile reader. Both entry points thus start from the same content.
  const Bytes map = sample_install::map_zone_image();
  const Bytes common = sample_install::common_mp_zone_image();
  c.add("drelk_zone_fuzz", "sample_map_zone", map);
  c.add("drelk_zone_fuzz", "sample_common_zone", common);
  edit_lists(c, "drelk_zone_fuzz");
  edit_lists(c, "drelk_kinds_fuzz");
  // The optional games' walk: a flag byte, a byte of edit count and stop
  // type, then the triples.
  c.add("optional_zone_walk_fuzz", "no_edit", Bytes{0, 0});
  // The triples start at the third byte here: offset 44 gets 0x40, and offsets 46 and 60 get 0.
  c.add("optional_zone_walk_fuzz", "header_edits", Bytes{0, 2, 0, 44, 0x40, 0, 46, 0x00, 0, 60, 0x00});
  c.add("optional_zone_walk_fuzz", "cut_half", Bytes{0x80 | 64, 0, 0, 0, 0});
  c.add("optional_zone_walk_fuzz", "stop_after_technique", Bytes{0, 0xC7});

  // Kept in a variable because a further seed is cut from it by skipping the first 12 bytes. The
  // std::min there keeps the offset within the buffer, as subspan requires.
  const Bytes ff = testing::drelk::make_harnak_fastfile(map);
  c.add("drelk_fastfile_fuzz", "sample_map_ff", ff);
  c.add("drelk_fastfile_fuzz", "sample_common_ff", testing::drelk::make_harnak_fastfile(common));
  // The entry point also feeds its input behind a valid header: the stream alone.
  c.add("drelk_fastfile_fuzz", "sample_map_stream", std::span(ff).subspan(std::min<std::size_t>(12, ff.size())));
  c.add("drelk_fastfile_fuzz", "signed_common_ff", testing::drelk::make_sorrel_fastfile(common));
}

void qzd(Corpus& c) {
  // The entry point's own description of an archive: a count, then per entry
  // a name (indices into "aB/\.qzi"), data, and a flag byte (bit 0 deflate,
  // 1 bad local header, 2 wrong CRC, 3 encrypted, 4 method byte follows,
  // 5 declared-size byte follows, 6 64-bit sizes follow); then the
  // multi-disk bit and byte edits.
  auto entry = [](Bytes& out, std::vector<std::uint8_t> name, std::size_t len, std::uint8_t flags) {
    // Name length and data length are one byte each, so both must stay below 256. A wrong length
    // would shift the meaning of each byte after it.
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<std::uint8_t>(len));
    // Repeats "abcdefg", so 20 bytes end in "abcdef". The repetition gives the deflate entries
    // something to compress.
    for (std::size_t i = 0; i < len; ++i) out.push_back(static_cast<std::uint8_t>('a' + i % 7));
    out.push_back(flags);
  };
  Bytes stored{1};
  // The indices spell "a/B.qzi". The 0 pushed afterwards is the closing byte, with no multi-disk
  // bit and no edits behind it.
  entry(stored, {0, 2, 1, 4, 5, 6, 7}, 20, 0);
  stored.push_back(0);
  c.add("qzd_fuzz", "one_stored", stored);
  Bytes mixed{3};
  // The three names are "a.q", "B/a" and "a\B", so both kinds of slash occur, and deflated entries
  // sit on either side of a stored one.
  entry(mixed, {0, 4, 5}, 40, 1);
  entry(mixed, {1, 2, 0}, 10, 0);
  entry(mixed, {0, 3, 1}, 63, 1);
  mixed.push_back(0);
  c.add("qzd_fuzz", "three_mixed", mixed);
  Bytes damaged{2};
  // Flags 2 | 4 ask for a bad local header and a wrong CRC on the first entry. The second is
  // deflated and announces two more bytes.
  entry(damaged, {0}, 8, 2 | 4);
  entry(damaged, {1}, 8, 1 | 16 | 32);
  // 99 is the method byte and 7 the declared size of the second entry, whose data is 8 bytes long.
  // The last 1 is the closing byte. The order must follow the flag bits.
  damaged.insert(damaged.end(), {99, 7, 1});
  c.add("qzd_fuzz", "damaged", damaged);
  // Bit 6: 64-bit sizes follow (a byte and its shift for each), here honest ones.
  Bytes zip64{2};
  entry(zip64, {0, 5}, 30, 64);
  // Two pairs of byte and shift: 30 shifted by 0 is 30, the real data length, given once for each
  // size. They must directly follow their own entry, before the next name length.
  zip64.insert(zip64.end(), {30, 0, 30, 0});
  entry(zip64, {1, 6}, 40, 64);
  zip64.insert(zip64.end(), {40, 0, 40, 0});
  zip64.push_back(0);
  c.add("qzd_fuzz", "zip64", zip64);
}

void qzi(Corpus& c) {
  struct Case {
    const char* name;
    testing::QziHeader header;
    // Bytes of pixel data after the header, worked out by hand for each case. For 4x4 the levels
    // hold 16 + 4 + 1 = 21 pixels, and 21 * 4 is 84; for 3x5 they hold 15 + 2 + 1 = 18, and 18 * 3
    // is 54. The 4x2x3 volume keeps depth 3 at each level: (8 + 2 + 1) * 3 * 2 = 66. Changing a
    // side or format means working the number out again.
    std::size_t body;
  };
  const Case cases[] = {
      {"v6_bgr_4x4", {.version = 6, .format = 1, .width = 4, .height = 4}, 84},
      {"v6_dxt1_2x2", {.version = 6, .format = 11, .width = 2, .height = 2}, 16},
      {"v6_dxt5_1x1", {.version = 6, .format = 13, .flags = 1, .width = 1, .height = 1}, 16},
      {"v6_cube", {.version = 6, .format = 5, .flags = 4, .width = 2, .height = 2}, 30},
      {"v6_volume", {.version = 6, .format = 3, .width = 4, .height = 2, .depth = 3}, 66},
      {"v6_odd_sides", {.version = 6, .format = 2, .width = 3, .height = 5}, 54},
      {"v8_dxt1_cube", {.version = 8, .format = 11, .flags = 4 | 32, .width = 4, .height = 4}, 144},
      {"v13_alpha", {.version = 13, .format = 4, .flags = 1, .width = 3, .height = 2}, 6},
  };
  for (const Case& k : cases)
    c.add("qzi_fuzz", k.name, testing::write_qzi(k.header, testing::pattern_bytes(k.body, 3)));
}

void wavelet(Corpus& c) {
  // Byte 0 the variant, bytes 1 and 2 the sides' powers of two, then the body.
  for (int variant = 0; variant < 5; ++variant) {
    // The width exponent runs 2, 3, 4, 2, 3 over the variants, giving widths 4, 8, 16, 4, 8
    // against a fixed height of 8. Narrow, square and wide images are thus covered. The same
    // exponents go into the seed's prefix, so body and prefix agree.
    const std::uint8_t lw = static_cast<std::uint8_t>(2 + variant % 3), lh = 3;
    const std::uint32_t w = 1u << lw, h = 1u << lh;
    const Bytes body =
        testing::encode_qzi_wavelet(variant, w, h, testing::wavelet_test_levels(variant, w, h, 11 + variant));
    c.add("wavelet_fuzz", "variant" + std::to_string(variant),
          cat({static_cast<std::uint8_t>(variant), lw, lh}, body));
  }
}

void xanim(Corpus& c) {
  using testing::XAnimRotation;
  using testing::XAnimTranslation;
  // One spec serves three seeds and is changed between them, so the order of the steps matters:
  // "long" still carries the delta tracks added for "delta".
  testing::XAnimSpec s;
  // Frame numbers start at 0, so 9 is the last one a key may use until numframes is raised.
  s.numframes = 10;
  s.loop = true;
  testing::XAnimBoneSpec root;
  root.name = "tag_origin";
  root.translation = XAnimTranslation::Constant;
  root.constant = {1, 2, 3};
  s.bones.push_back(root);
  // Each frame list pairs by index with its key list: three rotation frames with three keys, and
  // two translation frames with two keys.
  s.bones.push_back({.name = "j_spine",
                     .rotation = XAnimRotation::Half,
                     .rotation_frames = {0, 4, 9},
                     .rotation_keys = {{{0, 100}}, {{100, 0}}, {{3, 4}}},
                     .translation = XAnimTranslation::Small,
                     .translation_frames = {0, 9},
                     .mins = {-1, 0, 1},
                     .scale = {0.5f, 1, 2},
                     .translation_keys = {{{0, 1, 2}}, {{255, 4, 8}}}});
  // Covers the other encodings: a single four-component rotation key, and translation keys too
  // large for a byte, up to 65535.
  s.bones.push_back({.name = "j_head",
                     .rotation = XAnimRotation::Full,
                     .rotation_frames = {2},
                     .rotation_keys = {{{0, 0, 0, 0}}},
                     .translation = XAnimTranslation::Wide,
                     .translation_frames = {0, 3, 5},
                     .scale = {0.01f, 0.01f, 0.01f},
                     .translation_keys = {{{100, 200, 300}}, {{1000, 2000, 3000}}, {{65535, 0, 1}}}});
  s.notifies = {{"footstep", 0.25f}};
  c.add("xanim_fuzz", "three_bones", testing::serialize_xanim_parts(testing::write_xanim_parts(s).data));
  s.delta = true;
  s.delta_trans = testing::XAnimDeltaTransSpec{
      .small = false, .scale = {2, 2, 2}, .keys = {{{0, 0, 0}}, {{10, 20, 30}}}, .frames = {0, 9}};
  s.delta_quat = testing::XAnimDeltaQuatSpec{.keys = {{{0, 32767}}, {{23170, 23170}}}, .frames = {0, 9}};
  c.add("xanim_fuzz", "delta", testing::serialize_xanim_parts(testing::write_xanim_parts(s).data));
  // With 300 frames, key frame 299 no longer fits in one byte, unlike the indices in the two
  // shorter seeds.
  s.numframes = 300;
  // Only the frame numbers are replaced. The keys from above stay, so the lists must keep three
  // and two elements.
  s.bones[1].rotation_frames = {0, 150, 299};
  s.bones[1].translation_frames = {0, 299};
  c.add("xanim_fuzz", "long", testing::serialize_xanim_parts(testing::write_xanim_parts(s).data));
}

// Short edit lists of (offset, value) over the bundled font: the table
// directory, the head of the first tables, and a spread.
void font(Corpus& c) {
  c.add("font_fuzz", "weight_only", Bytes{100, 0, 0, 0});
  c.add("font_fuzz", "table_directory", Bytes{200, 0, 4, 0, 0, 0, 12, 0xFF, 0, 0, 20, 0x10, 0, 0, 24, 0xFF});
  // A fixed seed again, so the 64 bytes are the same on each run.
  std::mt19937 rng(5);
  Bytes spread;
  for (int i = 0; i < 64; ++i) spread.push_back(static_cast<std::uint8_t>(rng()));
  c.add("font_fuzz", "spread", spread);
}

// Adjacent literals join into one script and a comma ends it, so a missing comma would merge two
// scripts without an error. The position gives the seed its name, script0 onwards; new scripts
// belong at the end if existing names are to stay. In the last script, 20 doublings turn one
// character into 2^20 = 1048576.
constexpr std::string_view kScripts[] = {
    "main() {\n  thread counter(3);\n  level waittill(\"counted\", n);\n  print(\"counted\", n);\n}\n"
    "counter(limit) {\n  for (i = 0; i < limit; i++) wait 0.05;\n  level notify(\"counted\", i);\n}\n",
    "main() {\n  a = [];\n  a[0] = 1; a[\"k\"] = (1, 2, 3);\n  keys = getarraykeys(a);\n"
    "  for (i = 0; i < keys.size; i++) { if (keys[i] == \"k\") break; else continue; }\n"
    "  s = spawnstruct(); s.v = a.size * 2 % 3;\n  switch (s.v) { case 0: x = 1; break; default: x = 2; }\n}\n",
    "main() {\n  self endon(\"death\");\n  level thread f(1, 2);\n  self waittillmatch(\"anim\", \"end\");\n"
    "  waittillframeend;\n  x = [[ ::f ]](1, 2);\n  y = !x || (x && ~3 << 1);\n  z = &\"KEY\";\n}\n"
    "f(a, b) { return a + b; }\n",
    "#include scripts\\helper;\n#using_animtree(\"generic\");\nmain() { x = %idle; y = #animtree; "
    "while (true) { wait 0.05; } }\n",
    // Each operation copies a megabyte: the operation budget alone let one
    // frame copy for hours; what values make now counts as operations.
    "main() {\n  s = \"x\";\n  for (i = 0; i < 20; i++)\n    s = s + s;\n  for (;;)\n    t = s + \"a\";\n}\n",
};

void scripts(Corpus& c) {
  int n = 0;
  for (std::string_view s : kScripts) {
    const std::string name = "script" + std::to_string(n++);
    // The parser gets the bare source. The run seed puts a newline in front: its value is 10,
    // which is even and so selects source text, and as white space it leaves the script's meaning
    // alone.
    c.add_text("lsc_parse_fuzz", name, s);
    // The run entry point reads source text when the first byte is even.
    c.add_text("lsc_run_fuzz", name, std::string("\n") + std::string(s));
  }
  // Odd first byte: the rest are word numbers (the entry point's table).
  c.add("lsc_run_fuzz", "tokens", Bytes{1, 0, 2, 3, 24, 40, 17, 45, 18, 24, 50, 17, 3, 18, 24});
}

void packets(Corpus& c) {
  namespace p = multiplayer::protocol;
  // The entry point's first byte 0 passes the rest through unchanged.
  auto add = [&](std::string_view name, base::Result<p::Bytes> bytes) {
    // An encoder's error is printed with the seed's name and marks the run as failed, but the
    // remaining packets are still tried.
    if (!bytes) {
      std::fprintf(stderr, "fuzz seeds: %.*s: %s\n", int(name.size()), name.data(), bytes.error().to_string().c_str());
      c.fail();
      return;
    }
    c.add("multiplayer_packets_fuzz", name, cat({0}, *bytes));
  };
  p::Secret secret{};
  // A fixed pattern, 0, 7, 14 and so on, cut to a byte, so the seeds don't change between runs and
  // the field's bytes differ from one another.
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i * 7);
  add("hello_host", p::encode_hello(p::hello::Host{"mp_drillyard"}));
  add("hello_invite", p::encode_hello(p::hello::JoinInvite{42, secret}));
  add("hello_code", p::encode_hello(p::hello::JoinCode{p::LobbyCode::from("ABCD2345")}));
  add("hello_browse", p::encode_hello(p::hello::Browse{}));
  // The last field is left empty here, as is the second field of the LobbyQuery below, so the
  // seeds include packets with an optional value absent.
  add("control_welcome", p::encode_relay_control(p::control::Welcome{7, 1, "mp_drillyard", secret, std::nullopt}));
  add("control_message", p::encode_relay_control(p::control::Message{2, {1, 2, 3, 4}}));
  add("control_listing",
      p::encode_relay_control(p::control::Listing{p::Listing{"dm", "mp_drillyard", 3, 8, 1, 120, 1, "eu"}}));
  add("control_find", p::encode_relay_control(p::control::FindLobbies{p::LobbyQuery{"dm", std::nullopt, true, 150}}));
  add("control_swap", p::encode_relay_control(p::control::HostSwap{3}));
  p::InputCmd cmd;
  cmd.sequence = 9;
  cmd.move_x = 1;
  cmd.yaw = 0.5f;
  cmd.buttons = 5;
  cmd.mode = 1;
  // Sends the same command twice, so the packet holds a list of more than one element; both carry
  // sequence 9.
  add("gameplay_inputs", p::encode_gameplay(p::gameplay::Inputs{{cmd, cmd}}));
  p::Snapshot snap;
  snap.target = 1;
  snap.tick = 100;
  p::PawnState pawn;
  pawn.id = 3;
  pawn.position = {1, 2, 3};
  pawn.state_a = 100;
  snap.pawns = {pawn};
  add("gameplay_snapshot", p::encode_gameplay(snap));
  add("lobby_join", p::encode_lobby_message(p::lobby::Join{"build", p::Profile{"player", 3, 1, 1, 2}}));
  p::lobby::Lobby lobby;
  lobby.settings.map = "mp_drillyard";
  lobby.members = {{1, p::Profile{"host", 1, 0, 1, 1}, 0}};
  lobby.bots[1] = {"bot"};
  add("lobby_lobby", p::encode_lobby_message(lobby));
  add("lobby_kill", p::encode_lobby_message(p::lobby::Kill{1, 2, "rifle", 3}));
  add("lobby_layout", p::encode_lobby_message(p::lobby::Layout{"mp_drillyard", 0, 2, {1, 2, 3}}));
}

// Builds a 24x16 file of three frames. The block content comes from the seed, so equal arguments
// give an equal file.
Bytes reel_file(std::uint32_t seed, bool audio, bool alpha) {
  namespace enc = testing::reel_enc;
  std::mt19937 rng(seed);
  enc::FileSpec spec;
  spec.width = 24;
  spec.height = 16;
  // The flag must agree with the planes: alpha also decides what frame_planes returns and whether
  // each frame gets an alpha plane.
  spec.video_flags = alpha ? 0x100000 : 0;
  std::vector<std::vector<std::uint8_t>> packets;
  if (audio) {
    spec.tracks = {{11025, 0x2000}};
    enc::AudioEncoder a(11025, 2, false);
    // Two blocks' worth of values, filled with a sawtooth that repeats every 50 values and runs
    // from -0.25 to 0.24.
    std::vector<float> tone(a.values_per_block() * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25f * static_cast<float>((i % 50) / 25.0 - 1.0);
    packets = a.encode(tone, 1);
  }
  const auto planes = reel::frame_planes(spec.width, spec.height, alpha);
  for (unsigned f = 0; f < 3; ++f) {
    // p indexes planes, where this code uses 0 for luma, 1 for cb, 2 for cr and 3 for alpha. The
    // stride must come from the same plane as the blocks, and index 3 is used only when alpha is
    // set.
    auto make = [&](int p, bool chroma) {
      return enc::random_blocks(rng, enc::block_columns(spec.width, chroma), enc::block_rows(spec.height, chroma),
                                planes[static_cast<std::size_t>(p)].stride, enc::BlockMix{});
    };
    enc::FramePlanes fp;
    if (alpha) fp.alpha = make(3, false);
    fp.luma = make(0, false);
    fp.cr = make(2, true);
    fp.cb = make(1, true);
    enc::FrameSpec fs;
    fs.video = enc::write_video_packet(fp, spec.width, spec.height, f);
    fs.keyframe = f == 0;
    // Reuses packets in turn when there are fewer than frames: two packets would give 0, 1, 0. The
    // empty check also guards the modulo against zero.
    if (audio && !packets.empty()) fs.audio = {packets[f % packets.size()]};
    spec.frames.push_back(std::move(fs));
  }
  return enc::write_file(spec);
}

void reel_inputs(Corpus& c) {
  // First byte: 0 a whole file, 1 a video packet, 2 an audio packet, 3 a
  // generated file from the next four bytes.
  c.add("reel_fuzz", "file_video", cat({0}, reel_file(1, false, false)));
  c.add("reel_fuzz", "file_audio_alpha", cat({0}, reel_file(2, true, true)));
  namespace enc = testing::reel_enc;
  std::mt19937 rng(3);
  const auto planes = reel::frame_planes(16, 16, false);
  enc::FramePlanes fp;
  fp.luma = enc::random_blocks(rng, enc::block_columns(16, false), enc::block_rows(16, false), planes[0].stride,
                               enc::BlockMix{});
  fp.cr = enc::random_blocks(rng, enc::block_columns(16, true), enc::block_rows(16, true), planes[2].stride,
                             enc::BlockMix{});
  fp.cb = enc::random_blocks(rng, enc::block_columns(16, true), enc::block_rows(16, true), planes[1].stride,
                             enc::BlockMix{});
  // The prefix repeats the 16 by 16 size given to the encoder, so the entry point is told the size
  // the packet was made for.
  c.add("reel_fuzz", "video_packet", cat({1, 16, 16, 0}, enc::write_video_packet(fp, 16, 16, 1)));
  enc::AudioEncoder a(22050, 1, true);
  std::vector<float> tone(a.values_per_block());
  // A square wave: eight values at 0.3, then eight at -0.3.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i % 16 < 8) ? 0.3f : -0.3f;
  const auto audio = a.encode(tone, 1);
  // Only the first packet becomes a seed. If the encoder returns none, this seed is skipped
  // without marking the run as failed.
  if (!audio.empty()) c.add("reel_fuzz", "audio_packet", cat({2, 5, 2}, audio[0]));
  // Selector 3, then 1, 2, 3, 4 as the generator's four bytes; the last three bytes are left over
  // for whatever the entry point reads next.
  c.add("reel_fuzz", "generated", Bytes{3, 1, 2, 3, 4, 10, 0, 0xFF});
}

}  // namespace

// Exits with 2 for wrong usage, 1 if any seed failed and 0 otherwise. The generators don't depend
// on each other, and all of them run even after a failure, so one run reports each problem and
// leaves the other seeds on disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarnwick-fuzz-seeds DIR\n");
    return 2;
  }
  Corpus c{std::filesystem::path(argv[1])};
  fastfile_and_zone(c);
  qzd(c);
  qzi(c);
  wavelet(c);
  xanim(c);
  font(c);
  scripts(c);
  packets(c);
  reel_inputs(c);
  if (c.failed()) return 1;
  std::printf("fuzz seeds: %d inputs in %s\n", c.count(), argv[1]);
  return 0;
}
