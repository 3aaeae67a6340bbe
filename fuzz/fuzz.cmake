# fuzz.cmake - the libFuzzer targets (opt-in: -DMOXEL_FUZZ=ON, clang).
# Clang writes string literals as UTF-8 only, so every source is first
# copied with its non-ASCII characters as Shift-JIS octal escapes.
#   CXX=clang++ cmake -S . -B build-fuzz -DMOXEL_FUZZ=ON
#   make -C build-fuzz -j4
#   build-fuzz/fuzz_input -max_total_time=300 -timeout=10 CORPUS_DIR
# or all of them at once with fuzz/run.
# Targets: fuzz_run (the whole program), fuzz_input (reading, checks,
# joining), fuzz_macro, fuzz_options, fuzz_title, fuzz_names.  Not part of
# the default build or the tests; fuzz/run builds and runs them all.
# With -DMOXEL_FUZZ_COVERAGE=ON the targets are built for clang's
# source-based coverage instead of the sanitizers, to replay a corpus.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "MOXEL_FUZZ needs clang++ (CXX=clang++)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

option(MOXEL_FUZZ_COVERAGE "fuzz targets for coverage, not the sanitizers" OFF)
set(FUZZ_FLAGS -g -O1 -fno-omit-frame-pointer -Wall -Wno-unused-parameter
    -Wno-invalid-source-encoding)
if(MOXEL_FUZZ_COVERAGE)
  set(FUZZ_CHECKS -fprofile-instr-generate -fcoverage-mapping)
else()
  set(FUZZ_CHECKS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
set(SJIS_DIR ${CMAKE_BINARY_DIR}/sjis)

# the escaped copy of each file, under SJIS_DIR with the same relative path
function(moxel_escape out_var)
  set(outs)
  foreach(f ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    set(o ${SJIS_DIR}/${rel})
    add_custom_command(OUTPUT ${o}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SJIS_DIR}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/fuzz/escape.py ${f} ${o}
      DEPENDS ${f} ${CMAKE_SOURCE_DIR}/fuzz/escape.py VERBATIM)
    list(APPEND outs ${o})
  endforeach()
  set(${out_var} ${outs} PARENT_SCOPE)
endfunction()

file(GLOB FZ_LIB CONFIGURE_DEPENDS
  host/*.cpp run/*.cpp console/*.cpp settings/*.cpp text/*.cpp join/*.cpp
  macro/*.cpp driver/*.cpp preview/*.cpp)
list(FILTER FZ_LIB EXCLUDE REGEX "driver/moxel\\.cpp$")
file(GLOB FZ_HDR CONFIGURE_DEPENDS
  host/*.h run/*.h console/*.h settings/*.h text/*.h join/*.h macro/*.h driver/*.h
  preview/*.h fuzz/*.h)
foreach(d host run console settings text join macro driver preview fuzz)
  file(MAKE_DIRECTORY ${SJIS_DIR}/${d})
endforeach()
moxel_escape(FZ_LIB_OUT ${FZ_LIB})
moxel_escape(FZ_HDR_OUT ${FZ_HDR})
add_custom_target(moxel_fuzz_headers DEPENDS ${FZ_HDR_OUT})

# the library's allocations are tracked (fuzz/heap.h), so that what a
# fatal stop leaves behind is freed after each input
add_library(moxfuzz STATIC ${FZ_LIB_OUT} ${CMAKE_SOURCE_DIR}/fuzz/heap.cpp)
add_dependencies(moxfuzz moxel_fuzz_headers)
target_include_directories(moxfuzz PUBLIC ${SJIS_DIR})
target_compile_definitions(moxfuzz PUBLIC MOXEL_VERSION="${PROJECT_VERSION}")
target_compile_options(moxfuzz PRIVATE ${FUZZ_FLAGS} ${FUZZ_CHECKS}
  -fsanitize=fuzzer-no-link)
set_source_files_properties(${FZ_LIB_OUT} PROPERTIES COMPILE_OPTIONS
  "-include;${SJIS_DIR}/fuzz/heap.h")
# the tracker itself is no part of what is fuzzed: no coverage to follow
set_source_files_properties(${CMAKE_SOURCE_DIR}/fuzz/heap.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-sanitize=fuzzer-no-link;-fno-profile-instr-generate;-fno-coverage-mapping")

file(GLOB FZ_TARGETS CONFIGURE_DEPENDS fuzz/fuzz_*.cpp)
# the whole-run target's other parts
file(GLOB FZ_WHOLE CONFIGURE_DEPENDS fuzz/whole_*.cpp)
moxel_escape(FZ_WHOLE_OUT ${FZ_WHOLE})
find_package(Threads REQUIRED)
foreach(t ${FZ_TARGETS})
  get_filename_component(name ${t} NAME_WE)
  moxel_escape(out ${t})
  if(name STREQUAL "fuzz_run")
    list(APPEND out ${FZ_WHOLE_OUT})
  endif()
  add_executable(${name} ${out})
  add_dependencies(${name} moxel_fuzz_headers)
  target_compile_options(${name} PRIVATE ${FUZZ_FLAGS} ${FUZZ_CHECKS}
    -fsanitize=fuzzer)
  target_link_libraries(${name} moxfuzz)
  # fatal_error ends the process: exit is caught to end one input only;
  # the environment is the targets' own (fuzz.h)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${FUZZ_CHECKS}
    -Wl,--wrap=exit -Wl,--wrap=_Z7hgetenvPKc -Wl,--wrap=_Z7hputenvPKc
    -Wl,--wrap=_Z11hputenv_allPKPKcm)
  if(name STREQUAL "fuzz_run")
    # the whole run: file names kept inside its directory, its own
    # program image, what it opens closed after a fatal stop, its
    # character set conversions opened once, and faults in making,
    # naming and renaming files (fuzz/whole_host.cpp)
    target_link_options(${name} PRIVATE -Wl,--wrap=_Z9host_namePKcPc
      -Wl,--wrap=_Z9hexe_pathPci -Wl,--wrap=fopen -Wl,--wrap=fdopen
      -Wl,--wrap=tmpfile -Wl,--wrap=fclose -Wl,--wrap=opendir
      -Wl,--wrap=fdopendir -Wl,--wrap=closedir -Wl,--wrap=iconv_open
      -Wl,--wrap=iconv_close -Wl,--wrap=open -Wl,--wrap=link
      -Wl,--wrap=linkat -Wl,--wrap=rename)
    target_link_libraries(${name} Threads::Threads)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR})
endforeach()
