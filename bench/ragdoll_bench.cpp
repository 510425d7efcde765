// 34 fallen bodies posed from their particles every frame, as the ragdoll
// system writes them: the pose with each parent's inverse shared by its
// children, local matrices made at build and no rotation decomposed for a
// driven bone, beside the previous pose working every bone out afresh (the
// reference), in the same run. Reports microseconds per body-pose
// and the bones whose pose differs from the reference's (0 expected).
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/ragdoll/model.hpp"
#include "game/ragdoll/solver.hpp"
#include "game/ragdoll/test_body.hpp"

namespace {

constexpr int kBodies = 34;
constexpr int kFrames = 240;

// The bodies' particles over kFrames frames of a fall, recorded once so that
// both ways pose the same states.
struct Recorded {
  std::vector<ragdoll::Ragdoll> frames;  // body-major: body * kFrames + frame
  std::vector<glm::mat4> bodies;
};

const Recorded& recorded() {
  static const Recorded rec = [] {
    Recorded out;
    const ragdoll::RayCast floor = ragdoll::test::floor_at(0.0f);
    for (int b = 0; b < kBodies; ++b) {
      const glm::mat4 body = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(b * 3.0f, 0.5f, -b * 1.0f)),
                                         0.37f * b, glm::vec3(0.0f, 1.0f, 0.0f));
      ragdoll::BuildInput in = ragdoll::test::standing_input(glm::vec3(0.0f, 0.4f, 0.0f));
      for (ragdoll::CapturedBone& bone : in.bones) bone.world = body * bone.world;
      in.positions = ragdoll::test::particle_positions(in.bones);
      in.start = in.positions;
      in.body_world = body;
      in.impulses.fill(glm::vec3(0.3f * (b % 5), 1.0f + 0.2f * (b % 3), -0.25f * (b % 4)));
      auto r = ragdoll::build_ragdoll(in);
      if (!r) continue;
      out.bodies.push_back(body);
      for (int f = 0; f < kFrames; ++f) {
        out.frames.push_back(*r);
        ragdoll::advance_ragdoll(*r, 1.0f / 60.0f, f / 60.0f, floor);
      }
    }
    return out;
  }();
  return rec;
}

void BM_Pose(benchmark::State& state) {
  const bool shared = state.range(0) != 0;
  const Recorded& rec = recorded();
  std::size_t poses = 0, differ = 0;
  std::chrono::nanoseconds spent{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t b = 0; b < rec.bodies.size(); ++b)
      for (int f = 0; f < kFrames; ++f) {
        const ragdoll::Ragdoll& r = rec.frames[b * kFrames + f];
        auto pose = shared ? ragdoll::ragdoll_pose(r, rec.bodies[b]) : ragdoll::ragdoll_pose_reference(r, rec.bodies[b]);
        benchmark::DoNotOptimize(pose.data());
        ++poses;
      }
    spent += std::chrono::steady_clock::now() - start;
  }
  if (shared) {
    for (std::size_t b = 0; b < rec.bodies.size(); ++b)
      for (int f = 0; f < kFrames; ++f) {
        const ragdoll::Ragdoll& r = rec.frames[b * kFrames + f];
        const auto a = ragdoll::ragdoll_pose(r, rec.bodies[b]);
        const auto e = ragdoll::ragdoll_pose_reference(r, rec.bodies[b]);
        for (std::size_t i = 0; i < a.size(); ++i)
          if (std::memcmp(&a[i].translation, &e[i].translation, sizeof a[i].translation) != 0 ||
              std::memcmp(&a[i].rotation, &e[i].rotation, sizeof a[i].rotation) != 0)
            ++differ;
      }
    state.counters["bones_differing"] = double(differ);
  }
  state.counters["us_per_pose"] = double(spent.count()) / 1000.0 / double(poses);
}

BENCHMARK(BM_Pose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
