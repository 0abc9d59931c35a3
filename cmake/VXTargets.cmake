# Helpers that give every folder of the tree the same shape: a static library of the
# folder's sources, a test program of its tests/ folder, precompiled headers.
set(VX_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# vx_library(NAME [DEPS lib...] [PRIVATE_DEPS lib...] [PCH header...])
# Sources are the .cpp files of the calling folder. Include paths reach other libraries
# only through DEPS, so a lower layer cannot include a higher one.
function(vx_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;PCH;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${ex}")
  endforeach()
  if(NOT sources)
    # A folder whose first code has not arrived yet.
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_PCH AND VX_PCH)
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
  endif()
  if(VX_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# vx_tests(LIBRARY [COROUTINES] [DEPS lib...])
# One test program per library from tests/*.cpp, registered with ctest.
function(vx_tests lib)
  if(NOT VX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "COROUTINES" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT sources OR NOT TARGET ${lib})
    return()
  endif()
  set(exe ${lib}_tests)
  # The fixture folders are absolute paths: kept in one generated file so that every other test file compiles
  # the same in any clone and comes from the compiler cache.
  set(VX_TEST_DATA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  set(paths "${CMAKE_CURRENT_BINARY_DIR}/${exe}_paths.cpp")
  configure_file("${VX_CMAKE_DIR}/vxtestpaths.cpp.in" "${paths}" @ONLY)
  add_executable(${exe} ${sources} "${paths}")
  target_link_libraries(${exe} PRIVATE ${lib} ${ARG_DEPS} vxtestutil GTest::gtest GTest::gmock GTest::gtest_main)
  set(fiber_env "")
  if(ARG_COROUTINES)
    # The fiber library switches stacks without telling the address sanitizer, so a suspended coroutine's frames
    # look returned once another stack of the thread throws, and stack-use-after-return checking reports a
    # fault that is not there. Off for the programs whose tests run coroutines; use-after-scope stays.
    set(fiber_env ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_stack_use_after_return=0")
  endif()
  include(GoogleTest)
  gtest_discover_tests(${exe}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${fiber_env})
endfunction()
