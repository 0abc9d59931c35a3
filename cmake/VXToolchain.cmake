# Compiler launcher, linker, warnings and sanitizers shared by every target.
find_program(VX_CCACHE ccache)
if(VX_CCACHE)
  # Results serve any clone in any folder: paths under the source root enter the hash relative to it and the
  # working folder not at all. Set here rather than in the caller's shell so that a plain cmake build shares too.
  set(VX_CCACHE_LAUNCHER env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=true "${VX_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${VX_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VX_CCACHE_LAUNCHER})
endif()
# Precompiled headers embed the build folder's path, so a cached object built with one serves no other clone:
# with a compiler cache they cost more than they save.
if(VX_CCACHE)
  set(VX_PCH_DEFAULT OFF)
else()
  set(VX_PCH_DEFAULT ON)
endif()
option(VX_PCH "Precompiled headers (off by default when a compiler cache is installed)" ${VX_PCH_DEFAULT})
# The debug information names the build folder "." rather than its path: a cached object from another clone
# then points at no folder rather than at one that may be gone.
add_compile_options("-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.")
# __FILE__ starts below the source root ("vxcommon/vxerror.cpp"), whether the compiler is given the absolute path
# or, through the compiler cache, the one relative to the build folder: log lines and test messages read the
# same in every clone, and nothing in the code carries the clone's path.
file(RELATIVE_PATH VX_ROOT_FROM_BUILD "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/+$" "" VX_ROOT_FROM_BUILD "${VX_ROOT_FROM_BUILD}")
add_compile_options("-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
if(VX_ROOT_FROM_BUILD)
  add_compile_options("-fmacro-prefix-map=${VX_ROOT_FROM_BUILD}/=")
endif()

find_program(VX_MOLD mold)
if(VX_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-fuse-ld=mold)
elseif(VX_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Boost headers trip these on g++ 12 without any fault in our code.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-maybe-uninitialized>)
endif()

if(VX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(VX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VX_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
