# Shared build helpers of the project.

find_program(QUARNO_CCACHE ccache)
if(QUARNO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${QUARNO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QUARNO_CCACHE})
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra)
endif()

# The build links well over a hundred programs (tests, fuzz targets) from the
# same large libraries; lld links them in about a third of the default
# linker's time, which is most of a build whose objects come from the cache.
find_program(QUARNO_LLD ld.lld)
if(QUARNO_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-fuse-ld=lld)
endif()

# A fuzz build instruments every library, so coverage feedback and the
# sanitizers see the readers themselves, not only the fuzz entry points.
if(QUARNO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every build output that is run (program, test, stand-in library) lands in one
# folder, so the library loader finds the stand-ins beside the program.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Adds each listed folder (glob patterns allowed) that holds a CMakeLists.txt.
function(quarno_add_modules)
  foreach(pattern IN LISTS ARGN)
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}
         ${CMAKE_SOURCE_DIR}/${pattern})
    list(SORT dirs)
    foreach(dir IN LISTS dirs)
      if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
      endif()
    endforeach()
  endforeach()
endfunction()

# quarno_library(NAME [DEPS lib...] [PUBLIC_DEPS lib...])
# A static library from every .cpp in the calling folder. Includes are written
# from the repository root: #include "platform/base/strings.hpp".
function(quarno_library name)
  cmake_parse_arguments(Q "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${Q_PUBLIC_DEPS} PRIVATE ${Q_DEPS})
  set_property(GLOBAL APPEND PROPERTY QUARNO_LIBRARIES ${name})
endfunction()

# quarno_test_build_paths: where this build's checkout and programs are, for the
# tests (tests/support/build_paths.hpp). One object per build folder holds them,
# so no test source's compile line names the checkout's place.
function(quarno_test_build_paths)
  if(TARGET quarno_test_build_paths)
    return()
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/tests/support/build_paths.cpp.in
                 ${CMAKE_BINARY_DIR}/generated/build_paths.cpp @ONLY)
  add_library(quarno_test_build_paths STATIC ${CMAKE_BINARY_DIR}/generated/build_paths.cpp)
  target_include_directories(quarno_test_build_paths PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# quarno_test_suite(NAME LIBS lib... [SOURCES ...])
# One GoogleTest program from every *_test.cpp in the calling folder (or SOURCES).
function(quarno_test_suite name)
  cmake_parse_arguments(Q "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT Q_SOURCES)
    file(GLOB Q_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  quarno_test_build_paths()
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${Q_LIBS} quarno_test_build_paths
                        GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# quarno_fuzz_target(NAME SOURCE LIBS lib...) — a libFuzzer program (clang only).
function(quarno_fuzz_target name source)
  cmake_parse_arguments(Q "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${Q_LIBS})
  set_property(GLOBAL APPEND PROPERTY QUARNO_FUZZ_TARGETS ${name})
endfunction()

# quarno_benchmark(NAME SOURCES src... LIBS lib...) — a Google Benchmark program.
function(quarno_benchmark name)
  cmake_parse_arguments(Q "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${Q_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${Q_LIBS} benchmark::benchmark)
endfunction()
