# Every outside library the project uses, found once here so that each folder
# only names targets. All of them are installed by scripts/install-deps.sh.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(TBB REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(mimalloc REQUIRED)

pkg_check_modules(tw_utf8proc REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(tw_libzip REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(tw_sdl2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(tw_x11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(tw_vulkan REQUIRED IMPORTED_TARGET vulkan)
pkg_check_modules(tw_shaderc REQUIRED IMPORTED_TARGET shaderc_combined)
# The shared libshaderc carries a partial glslang of its own that clashes
# with a complete one, so shaderc is linked statically, with glslang and
# SPIRV-Tools from their static archives.
# (Their CMake packages name tools that are not installed, so by file name.)
target_link_libraries(PkgConfig::tw_shaderc INTERFACE
  -Wl,--start-group glslang MachineIndependent GenericCodeGen OSDependent OGLCompiler SPIRV
  glslang-default-resource-limits SPIRV-Tools-opt SPIRV-Tools -Wl,--end-group Threads::Threads)
pkg_check_modules(tw_bullet REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(tw_openal REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(tw_vorbisfile REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(tw_mpg123 REQUIRED IMPORTED_TARGET libmpg123)
# The optional games' xWMA sounds: WMA decoding (and, for test files, encoding).
pkg_check_modules(tw_avcodec REQUIRED IMPORTED_TARGET libavcodec libavutil)
pkg_check_modules(tw_ngtcp2 REQUIRED IMPORTED_TARGET libngtcp2 libngtcp2_crypto_gnutls)
pkg_check_modules(tw_gnutls REQUIRED IMPORTED_TARGET gnutls)
pkg_check_modules(tw_freetype REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(tw_harfbuzz REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(tw_hidapi REQUIRED IMPORTED_TARGET hidapi-hidraw)
pkg_check_modules(tw_lua REQUIRED IMPORTED_TARGET lua5.4)

# Header-only libraries.
find_path(TW_ASIO_INCLUDE asio.hpp REQUIRED)
add_library(tw_asio INTERFACE)
target_include_directories(tw_asio SYSTEM INTERFACE ${TW_ASIO_INCLUDE})
target_compile_definitions(tw_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
# Asio turns its coroutine support on by itself only for the compilers it
# knows; clang with libstdc++ and <coroutine> has it too.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_definitions(tw_asio INTERFACE ASIO_HAS_CO_AWAIT)
endif()
target_link_libraries(tw_asio INTERFACE Threads::Threads)

find_path(TW_STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)
add_library(tw_stb INTERFACE)
target_include_directories(tw_stb SYSTEM INTERFACE ${TW_STB_INCLUDE})

find_path(TW_TINYGLTF_INCLUDE tiny_gltf.h REQUIRED)
add_library(tw_tinygltf INTERFACE)
target_include_directories(tw_tinygltf SYSTEM INTERFACE ${TW_TINYGLTF_INCLUDE})
