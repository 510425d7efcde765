/*
 * Turns clip JSON into a DecodedAnim. read_mocap_clip checks the header, builds each bone's
 * rotation and translation tracks through the row readers, and numbers the keys from 0. The row
 * readers hand an error back to their caller, and the clip reader turns it into a null clip, so a
 * clip is taken whole or not at all.
 */
#include "game/killstreaks/mocap.hpp"

#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.hpp"

namespace killstreaks::hands {

namespace {

using nlohmann::json;

// The width is checked before the copy, so no index runs past the row. An empty outer array is no
// error and gives no rows, so a bone may have a track without keys.
template <std::size_t N>
base::Result<std::vector<std::array<float, N>>> fixed_rows(const json& array) {
  if (!array.is_array()) return base::fail("not an array");
  std::vector<std::array<float, N>> out;
  for (const json& row : array) {
    auto numbers = json_f32_list(row);
    if (!numbers) return std::unexpected(numbers.error());
    if (numbers->size() != N) return base::fail("a row of the wrong width");
    std::array<float, N> r{};
    for (std::size_t i = 0; i < N; ++i) r[i] = (*numbers)[i];
    out.push_back(r);
  }
  return out;
}

// The frames of a track of n keys: 0 alone for one key, else 0 .. n - 1.
std::vector<std::uint16_t> track_frames(std::size_t n) {
  if (n == 1) return {0};
  // The cap comes before the narrowing cast, so a very large n cannot wrap to a small count. With
  // no keys the list is empty.
  return frame_numbers(0, static_cast<std::uint32_t>(std::min<std::size_t>(n, 65536)));
}

}  // namespace

base::Result<std::vector<float>> json_f32_list(const json& array) {
  if (!array.is_array()) return base::fail("not an array");
  std::vector<float> out;
  out.reserve(array.size());
  for (const json& v : array) {
    if (!v.is_number()) return base::fail("not a number");
    out.push_back(v.get<float>());
  }
  return out;
}

base::Result<std::vector<std::vector<float>>> json_f32_rows(const json& array) {
  if (!array.is_array()) return base::fail("not an array");
  std::vector<std::vector<float>> out;
  for (const json& row : array) {
    auto r = json_f32_list(row);
    if (!r) return std::unexpected(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

base::Result<std::vector<std::array<float, 4>>> json_f32_quads(const json& array) { return fixed_rows<4>(array); }
base::Result<std::vector<std::array<float, 3>>> json_f32_triples(const json& array) { return fixed_rows<3>(array); }

std::vector<std::uint16_t> frame_numbers(std::uint32_t first, std::uint32_t end) {
  std::vector<std::uint16_t> out;
  // The bound is tested on the 32-bit f before the cast, so the numbers stop at 65535 instead of
  // starting again at 0.
  for (std::uint32_t f = first; f < end && f <= 0xFFFF; ++f) out.push_back(static_cast<std::uint16_t>(f));
  return out;
}

MocapClip read_mocap_clip(std::string_view text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    eng::log::warn("mocap clip: {}", e.what());
    return nullptr;
  }
  if (!j.is_object()) return nullptr;
  const auto format = j.find("format");
  const auto frames = j.find("frames");
  const auto bones = j.find("bones");
  // The type is tested before the value is read, because get throws on a wrong type and the catch
  // above covers parse errors only.
  if (format == j.end() || !format->is_string() || format->get<std::string>() != "tarnwick-mocap-clip") return nullptr;
  // The parser marks only whole numbers without a minus sign as unsigned, so -3 and 73.0 are both
  // rejected.
  if (frames == j.end() || !frames->is_number_unsigned() || bones == j.end() || !bones->is_array()) return nullptr;
  auto clip = std::make_shared<drelk::DecodedAnim>();
  for (const json& b : *bones) {
    if (!b.is_object()) return nullptr;
    const auto rot = b.find("rot"), trans = b.find("trans"), name = b.find("name");
    if (rot == b.end() || !rot->is_array() || trans == b.end() || !trans->is_array()) return nullptr;
    auto quats = json_f32_quads(*rot);
    auto triples = json_f32_triples(*trans);
    if (!quats || !triples || name == b.end() || !name->is_string()) return nullptr;
    drelk::AnimBoneTracks t;
    t.name = name->get<std::string>();
    drelk::KeyTrack<drelk::AnimQuat> r;
    r.frames = track_frames(quats->size());
    r.values.assign(quats->begin(), quats->end());
    drelk::KeyTrack<drelk::AnimVec3> p;
    p.frames = track_frames(triples->size());
    p.values.assign(triples->begin(), triples->end());
    t.rotation = std::move(r);
    t.translation = std::move(p);
    clip->bones.push_back(std::move(t));
  }
  const std::uint64_t count = frames->get<std::uint64_t>();
  // numframes holds the last index, not the count: 73 frames give 72, which at 60 a second lasts
  // 1.2 s. A single frame would have no length, and a count of 0 would wrap in the subtraction
  // below.
  if (count < 2) return nullptr;
  const auto n = j.find("name");
  clip->name = "mocap_" + (n != j.end() && n->is_string() ? n->get<std::string>() : std::string("clip"));
  const auto fps = j.find("fps");
  if (fps == j.end() || !fps->is_number()) return nullptr;
  clip->framerate = fps->get<float>();
  clip->numframes = static_cast<std::uint16_t>(std::min<std::uint64_t>(count - 1, 0xFFFF));
  return clip;
}

float mocap_clip_seconds(const drelk::DecodedAnim& clip) {
  return clip.framerate > 0 ? static_cast<float>(clip.numframes) / clip.framerate : 0.0f;
}

const PhoneClips& phone_clips() {
  // A local static is built on the first call and lives until the process ends, so the returned
  // reference stays valid.
  static const PhoneClips clips;  // no built-in takes
  return clips;
}

}  // namespace killstreaks::hands
