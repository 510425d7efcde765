# The compiler cache, when installed, for every C and C++ compile.
#
# Paths inside the checkout are hashed relative to the build folder and the
# build folder itself is not hashed, so every clone and worktree shares one
# cache (CI builds a fresh clone elsewhere); its size fits the plain,
# sanitizer and clang trees together. The game's sources use precompiled
# headers, which the cache takes only when told that their macros and times
# need not match.
#
# A precompiled header keeps a checksum of each header it holds, and the
# compiler includes a header a second time ("redefinition") when the file on
# disk does not match; the cache keys a compile by its preprocessed text,
# which a comment-only change leaves as it was. Precompiled headers' compiles
# therefore go through cmake/ccache-launch.sh, which adds the bytes of every
# header they read to their key. The cache's depend mode would key them so
# too, but by the files CMake writes into the build folder as well, which
# name the checkout's full path: no clone would share another's precompiled
# headers, and every game source built against them would miss.
find_program(TW_CCACHE ccache)
if(TW_CCACHE)
  set(TW_CCACHE_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=30G
      ${CMAKE_CURRENT_LIST_DIR}/ccache-launch.sh ${TW_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TW_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TW_CCACHE_LAUNCHER})
endif()
