/*
 * Builds Sorrel sound assets in memory as generic values, without going through a zone. A value
 * starts as a zero-filled raw buffer of its struct's size; scalars are copied into that buffer at
 * fixed byte offsets, while strings, nested structs and references to other assets are appended as
 * named members. Nested structs are filled first and then moved into their parent, so a child has
 * to be complete before it is added. An alias list takes alias values that were built beforehand.
 */
#include "testing/tosvik/sound_values.hpp"

#include <cstring>

#include <zlib.h>

#include "tosvik/sound/aliases.hpp"

namespace testing::tosvik {

namespace gv = drelk::gv;
using drelk::GenericStruct;
using ::tosvik::TosvikAsset;

namespace {

// The zero fill means a field that no builder sets reads as zero. The size given here also bounds
// every later put into the struct.
GenericStruct with_raw(std::string type, std::size_t size) {
  GenericStruct s;
  s.type_name = std::move(type);
  s.raw.assign(size, 0);
  return s;
}

// Copies as many bytes as T has, so the argument's type decides the field's width. The caller
// keeps `at` plus that width within raw.
template <class T>
void put(GenericStruct& s, std::size_t at, T v) {
  std::memcpy(s.raw.data() + at, &v, sizeof v);
}

// A nested struct is held as a list, here with exactly one item.
void add_struct(GenericStruct& s, std::string name, GenericStruct item) {
  gv::Structs l;
  l.items.push_back(std::move(item));
  s.members.push_back({std::move(name), std::move(l)});
}
// A null text still adds the member, holding no string.
void add_text(GenericStruct& s, std::string name, std::optional<std::string> text) {
  s.members.push_back({std::move(name), gv::String{std::move(text)}});
}
void add_asset(GenericStruct& s, std::string name, std::uint32_t index) {
  s.members.push_back({std::move(name), gv::Asset{{index}}});
}

}  // namespace

// The source is loaded or streamed: with `loaded` set, the kind byte is 1 and u refers to that
// asset; otherwise it is 2 and u holds a directory and file name.
GenericStruct sorrel_alias_value(const SorrelVariant& v) {
  GenericStruct a = with_raw("snd_alias_t", 108);
  put(a, 28, v.vol_min);
  put(a, 32, v.vol_max);
  put(a, 36, v.pitch_min);
  put(a, 40, v.pitch_max);
  put(a, 44, v.dist_min);
  put(a, 48, v.dist_max);
  put(a, 56, v.flags);
  put(a, 72, v.probability);
  put(a, 84, v.start_delay);
  GenericStruct names = with_raw("__anon13", 20);
  add_text(names, "aliasName", "weap_shot");
  add_text(names, "subtitle", v.subtitle);
  add_text(names, "secondaryAliasName", v.secondary);
  add_struct(a, "", std::move(names));

  GenericStruct file = with_raw("SoundFile", 12);
  file.raw[0] = v.loaded ? 1 : 2;
  GenericStruct u = with_raw("SoundFileRef", 8);
  if (v.loaded) {
    add_asset(u, "loadSnd", *v.loaded);
  } else {
    GenericStruct streamed = with_raw("StreamedSound", 8);
    add_text(streamed, "dir", v.dir);
    add_text(streamed, "name", v.file);
    add_struct(u, "streamSnd", std::move(streamed));
  }
  add_struct(file, "u", std::move(u));
  add_struct(a, "soundFile", std::move(file));
  // Without a curve the member is left out altogether, unlike a null subtitle, whose member stays.
  if (v.curve) add_asset(a, "volumeFalloffCurve", *v.curve);
  return a;
}

TosvikAsset sorrel_alias_list(std::string name, const std::vector<GenericStruct>& variants) {
  TosvikAsset a{std::move(name), ::tosvik::kSorrelAliasListType, with_raw("snd_alias_list_t", 12)};
  // The number of variants is carried by the items of head alone; the raw bytes stay zero.
  gv::Structs head;
  head.items = variants;
  a.value.members.push_back({"head", std::move(head)});
  return a;
}

TosvikAsset sorrel_loaded_sound(std::string name, const std::vector<std::int16_t>& samples) {
  TosvikAsset a{std::move(name), ::tosvik::kSorrelLoadedSoundType, with_raw("LoadedSound", 44)};
  GenericStruct data = with_raw("SndData", 40);
  put<std::int32_t>(data, 0, 1);  // PCM
  // Length in bytes here, in samples at offset 24: two samples give 4 and 2.
  put<std::int32_t>(data, 8, static_cast<std::int32_t>(samples.size() * 2));
  put<std::int32_t>(data, 12, 22050);
  put<std::int32_t>(data, 16, 16);
  put<std::int32_t>(data, 20, 1);
  put<std::int32_t>(data, 24, static_cast<std::int32_t>(samples.size()));
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  if (!samples.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
  data.members.push_back({"data", gv::Bytes{std::move(bytes)}});
  add_struct(a.value, "sound", std::move(data));
  return a;
}

TosvikAsset sorrel_curve(std::string name, std::uint16_t knots) {
  TosvikAsset a{std::move(name), ::tosvik::kSorrelSoundCurveType, with_raw("SndCurve", 136)};
  put(a.value, 4, knots);
  // Knot i takes 8 bytes from 8 + 8 * i, so knot 15 ends at byte 136, the struct's end. The slots
  // are filled whatever `knots` says.
  for (int i = 0; i < 16; ++i) {
    put(a.value, 8 + 8 * i, static_cast<float>(i));
    put(a.value, 12 + 8 * i, 1.0f - static_cast<float>(i) / 16);
  }
  return a;
}

TosvikAsset sorrel_channel_file(std::string_view text, bool compressed) {
  TosvikAsset a{"soundaliases/channels.def", ::tosvik::kSorrelRawFileType, with_raw("RawFile", 16)};
  GenericStruct data = with_raw("RawFileData", 4);
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (compressed) {
    // compressBound gives the largest possible output; compress then sets n to the real length,
    // and the buffer is cut to it.
    uLongf n = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> z(n);
    compress(z.data(), &n, bytes.data(), static_cast<uLong>(bytes.size()));
    z.resize(n);
    put(a.value, 4, static_cast<std::uint32_t>(z.size()));
    data.members.push_back({"compressedBuffer", gv::Bytes{std::move(z)}});
  } else {
    bytes.push_back(0);
    bytes.push_back('x');  // past the end mark: not text of the file
    // The length leaves out the zero and the 'x': "ab" stores 2 beside a four-byte buffer.
    put(a.value, 8, static_cast<std::uint32_t>(text.size()));
    data.members.push_back({"buffer", gv::Bytes{std::move(bytes)}});
  }
  add_struct(a.value, "data", std::move(data));
  return a;
}

}  // namespace testing::tosvik
