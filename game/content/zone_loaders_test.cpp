/*
 * Checks zone reading against a sample install written to a temporary folder, and the loader's
 * start and poll cycle with threads held back or made to throw.
 */
#include "game/content/zone_loaders.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

#include "tools/sample_install/sample_install.hpp"

namespace content {
namespace {

TEST(ZoneLoaders, ReadTheSampleInstallsZonesByName) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-loaders-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(sample_install::write_sample_install(dir));
  auto map = read_named_zone_from(dir, sample_install::kMapKey);
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_TRUE(drelk::zone_find_asset(*map, sample_install::kDummyModel));
  auto missing = read_named_zone_from(dir, "mp_nowhere");
  EXPECT_FALSE(missing);
  fs::remove_all(dir);
  // Without a Grenmark install, a Grenmark batch gives the install's error.
  if (!std::getenv("GRENMARK_PATH")) {
    // No hooks are passed, so the error seen here comes from the install lookup, which runs before
    // the check for archives.
    EXPECT_TRUE(read_zone_batch({"x", {"y"}, true}).error().message().starts_with("could not find a Grenmark install"));
  }
}

TEST(ZoneLoaders, TheOwnerTakesTheResultOnceWithoutWaiting) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  // Declared after the mutex, condition variable and flag its body captures by reference: it is
  // destroyed first, and its destructor joins the thread.
  ZoneLoader<int> loader;
  ASSERT_TRUE(loader.start([&]() -> base::Result<int> {
    std::unique_lock l(m);
    cv.wait(l, [&] { return release; });
    return 7;
  }, "read test"));
  // Refused because the first thread is still waiting for release; its body never runs.
  EXPECT_FALSE(loader.start([] { return base::Result<int>(1); }));
  // Still running: polling does not block and gives nothing.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(loader.poll());
  {
    std::lock_guard l(m);
    release = true;
  }
  cv.notify_all();
  std::optional<base::Result<int>> got;
  // Bounded to 2000 tries about a millisecond apart, so a loader that never finishes fails the
  // test instead of hanging this loop.
  for (int i = 0; i < 2000 && !got; ++i) {
    got = loader.poll();
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(**got, 7);
  EXPECT_FALSE(loader.poll());  // handed over once
  EXPECT_FALSE(loader.running());

  // A loader that throws comes back as an error, once.
  ASSERT_TRUE(loader.start([]() -> base::Result<int> { throw std::runtime_error("boom"); }));
  // Starting again on the same loader works because the successful poll joined the thread.
  std::optional<base::Result<int>> failed;
  for (int i = 0; i < 2000 && !failed; ++i) {
    failed = loader.poll();
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(failed);
  EXPECT_FALSE(*failed);
}

}  // namespace
}  // namespace content
