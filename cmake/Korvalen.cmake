# Shared build rules of the suite.

set(KORVALEN_WARNINGS -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    -Wcast-align -Wnull-dereference -Wimplicit-fallthrough)

# GCC 12 at -O3 reports overlapping copies inside std::string's own
# concatenation (its -Wrestrict misreads the inlined library code; GCC 13 no
# longer does), which would stop a Release build at every `"text" + string`.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KORVALEN_WARNINGS -Wno-restrict)
endif()

function(korvalen_warnings target)
  target_compile_options(${target} PRIVATE ${KORVALEN_WARNINGS})
  if(KORVALEN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# With KORVALEN_UNITY, the target's source files are compiled in batches of
# `batch` files (a unity build). Names local to one file (anonymous
# namespaces, static functions, macros) must then stay unique in the target.
# GCC takes every file of a batch but the first for a header, and would warn of
# a class in it whose member has a type of the anonymous namespace
# (-Wsubobject-linkage); in a source file that is as it should be.
function(korvalen_unity target batch)
  if(KORVALEN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC limits inlining growth in a unit over `large-unit-insns` (10000 by
    # default); a batch of files easily exceeds it where each file alone did
    # not, and calls the files inlined alone stay out of line. The batch gets
    # the budget its files had one by one.
    math(EXPR unit_insns "${batch} * 10000")
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage --param=large-unit-insns=${unit_insns}>)
  endif()
endfunction()
set(KORVALEN_LIBRARY_BATCH 24)
set(KORVALEN_TEST_BATCH 24)

# The test headers that register an application object or environment for
# the file being compiled (testsupport/test_main.h), directly or through
# another such header, as include paths ("viewer/graph/tests/golden_image.h").
function(korvalen_registering_test_headers out)
  get_property(known GLOBAL PROPERTY KORVALEN_REGISTERING_TEST_HEADERS SET)
  if(NOT known)
    file(GLOB_RECURSE headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*.h)
    list(FILTER headers INCLUDE REGEX "(^|/)tests/[^/]+\\.h$")
    set(registering)
    set(others)
    foreach(h ${headers})
      string(FIND "${PROJECT_SOURCE_DIR}/${h}" "${CMAKE_BINARY_DIR}/" in_build)
      if(NOT in_build EQUAL 0)
        file(STRINGS ${PROJECT_SOURCE_DIR}/${h} marks REGEX "KORVALEN_TEST_(APPLICATION|ENVIRONMENT)\\(")
        if(marks)
          list(APPEND registering ${h})
        else()
          list(APPEND others ${h})
        endif()
      endif()
    endforeach()
    set(grown TRUE)
    while(grown)
      set(grown FALSE)
      foreach(h ${others})
        korvalen_includes_any(${PROJECT_SOURCE_DIR}/${h} "${registering}" found)
        if(found)
          list(APPEND registering ${h})
          list(REMOVE_ITEM others ${h})
          set(grown TRUE)
        endif()
      endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY KORVALEN_REGISTERING_TEST_HEADERS "${registering}")
  endif()
  get_property(registering GLOBAL PROPERTY KORVALEN_REGISTERING_TEST_HEADERS)
  set(${out} "${registering}" PARENT_SCOPE)
endfunction()

# Whether `file` includes one of `headers` (include paths).
function(korvalen_includes_any file headers out)
  file(STRINGS ${file} includes REGEX "^#include \"[^\"]+\"")
  set(${out} FALSE PARENT_SCOPE)
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(included IN_LIST headers)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# A test file that includes a registering header is compiled on its own: in a
# batch, the header would register the batch instead of each file.
function(korvalen_unity_test_sources)
  if(NOT KORVALEN_UNITY)
    return()
  endif()
  korvalen_registering_test_headers(registering)
  foreach(src ${ARGN})
    if(src MATCHES "\\.cpp$")
      korvalen_includes_any(${src} "${registering}" found)
      if(found)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# korvalen_library(name SHARED|STATIC SOURCES ... LIBS ...)
function(korvalen_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  korvalen_unity(${name} ${KORVALEN_LIBRARY_BATCH})
  korvalen_warnings(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# korvalen_sources_named(out name...): the .cpp and .h of each name in the
# calling folder (a name may hold a subfolder: "ui/dialog").
function(korvalen_sources_named out)
  set(found)
  foreach(name ${ARGN})
    list(APPEND found ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}.h)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# korvalen_program(name DEST subfolder-of-root SOURCES ... LIBS ...)
function(korvalen_program name)
  cmake_parse_arguments(ARG "" "DEST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  korvalen_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(DEFINED ARG_DEST)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORVALEN_ROOT}/${ARG_DEST})
  else()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KORVALEN_ROOT})
  endif()
endfunction()

# korvalen_test_process(name COMMAND program args...): the CTest test `name`,
# run from the build tree under Qt's offscreen platform with the staged root
# as install root, in a world of its own (testsupport/test_process.sh): a
# temporary folder made afresh for each run, with its own home, XDG and
# scratch folders, mailbox scope (KORVALEN_SESSION) and session bus, so that
# tests running side by side, in this build or another on the machine, never
# meet, and nothing an earlier run left changes the next.
function(korvalen_test_process name)
  cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
  korvalen_isolated_test(${name} ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;Marriksdir=${KORVALEN_ROOT}")
  # Tests of the readers of outside input also run in the sanitizer build.
  if(name IN_LIST KORVALEN_ROBUSTNESS_TESTS)
    set_tests_properties(${name} PROPERTIES LABELS robustness)
  endif()
endfunction()

# korvalen_isolated_test(name command args...): the CTest test `name`, its
# command run through testsupport/test_process.sh. Its ceiling only ends a
# test that hangs: each wait inside a test has a ceiling of its own
# (testsupport/event_wait.h), and a test holds several.
function(korvalen_isolated_test name)
  add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/testsupport/test_process.sh --keep-on-failure ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()

# The compile definitions every test program gets: its folder's test data,
# the staged install root and the build's program folder.
function(korvalen_test_program_setup program)
  set_property(GLOBAL APPEND PROPERTY KORVALEN_CHECK_PROGRAMS ${program})
  korvalen_warnings(${program})
  # A test program's own files are compiled without optimisation in the
  # optimised builds (in two thirds of the time): the libraries they test keep
  # theirs.
  target_compile_options(${program} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)
  target_compile_definitions(${program} PRIVATE
    KORVALEN_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KORVALEN_ROOT_DIR="${KORVALEN_ROOT}"
    KORVALEN_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
endfunction()

# korvalen_test(name SOURCES ... LIBS ...): a test program of its own with its
# own main (GoogleTest's unless the sources hold one), run as the CTest test
# `name`.
function(korvalen_test name)
  if(NOT KORVALEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(KORVALEN_SANITIZE AND NOT name IN_LIST KORVALEN_ROBUSTNESS_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  korvalen_unity(${name} ${KORVALEN_TEST_BATCH})
  korvalen_unity_test_sources(${ARG_SOURCES})
  korvalen_test_program_setup(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  korvalen_test_process(${name} COMMAND $<TARGET_FILE:${name}>)
  set_property(GLOBAL PROPERTY KORVALEN_TEST_PROGRAM_${name} ${name})
  if(name IN_LIST KORVALEN_ROBUSTNESS_TESTS)
    set_property(GLOBAL APPEND PROPERTY KORVALEN_ROBUSTNESS_PROGRAMS ${name})
  endif()
endfunction()

# korvalen_folder_tests(prefix LIBS ... [EXTRA_SOURCES ...] [OWN_MAIN base...]):
# the tests/*_test.cpp of the calling folder share one program,
# <prefix>_tests, linked with LIBS and the suite's test main
# (testsupport/test_main.h). Each file is the CTest test <prefix>_<file>, run
# in a process of its own (--test-file), so it keeps its own bus, mailbox
# scope and scratch folder. A file named in OWN_MAIN runs its own program
# again as a second process and keeps a program and main of its own. The
# sanitizer build compiles only the files of the robustness tests, linked
# with SANITIZE_LIBS when given (what those files need, so that the sanitizer
# build leaves out the windows the folder's other tests show).
function(korvalen_folder_tests prefix)
  if(NOT KORVALEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SANITIZE_LIBS;EXTRA_SOURCES;OWN_MAIN" ${ARGN})
  if(KORVALEN_SANITIZE AND ARG_SANITIZE_LIBS)
    set(ARG_LIBS ${ARG_SANITIZE_LIBS})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  set(shared_sources)
  set(shared_bases)
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    if(KORVALEN_SANITIZE AND NOT ${prefix}_${base} IN_LIST KORVALEN_ROBUSTNESS_TESTS)
      continue()
    endif()
    if(base IN_LIST ARG_OWN_MAIN)
      korvalen_test(${prefix}_${base} SOURCES ${t} ${ARG_EXTRA_SOURCES} LIBS ${ARG_LIBS})
    else()
      list(APPEND shared_sources ${t})
      list(APPEND shared_bases ${base})
    endif()
  endforeach()
  if(NOT shared_sources)
    return()
  endif()
  set(program ${prefix}_tests)
  add_executable(${program} ${shared_sources} ${ARG_EXTRA_SOURCES})
  korvalen_unity(${program} ${KORVALEN_TEST_BATCH})
  korvalen_unity_test_sources(${shared_sources} ${ARG_EXTRA_SOURCES})
  korvalen_test_program_setup(${program})
  target_link_libraries(${program} PRIVATE ${ARG_LIBS} korvalen_test_main GTest::gtest GTest::gmock)
  set(robust FALSE)
  foreach(base ${shared_bases})
    set(name ${prefix}_${base})
    korvalen_test_process(${name} COMMAND $<TARGET_FILE:${program}> --test-file=${base}.cpp)
    set_property(GLOBAL PROPERTY KORVALEN_TEST_PROGRAM_${name} ${program})
    if(name IN_LIST KORVALEN_ROBUSTNESS_TESTS)
      set(robust TRUE)
    endif()
  endforeach()
  if(robust)
    set_property(GLOBAL APPEND PROPERTY KORVALEN_ROBUSTNESS_PROGRAMS ${program})
  endif()
endfunction()

# korvalen_test_program(test out): the program that holds the CTest test
# `test` (its folder's program, or one of its own); empty when the test is not
# built (tests off, or a file left out of the sanitizer build: what a folder
# adds for such a file, the programs it runs or the windows it shows, stays
# out of the sanitizer build; a kept file names what it needs itself).
function(korvalen_test_program test out)
  get_property(program GLOBAL PROPERTY KORVALEN_TEST_PROGRAM_${test})
  set(${out} ${program} PARENT_SCOPE)
endfunction()

# korvalen_fuzz_replay(name SOURCES ... LIBS ... [INPUTS files-or-folders...]
#                      [CORPUS archive]): a test program that runs a fuzz
# target's sources over its stored inputs without libFuzzer (see
# tools/fuzz_replay_main.cpp). CORPUS is a compressed tar of the minimised
# corpus a fuzzing run kept; it is unpacked into the build folder.
function(korvalen_fuzz_replay name)
  if(NOT KORVALEN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;INPUTS" ${ARGN})
  set(inputs ${ARG_INPUTS})
  if(ARG_CORPUS)
    set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${ARG_CORPUS} DESTINATION ${unpacked})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_CORPUS})
    list(APPEND inputs ${unpacked})
  endif()
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz_replay_main.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  korvalen_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY KORVALEN_CHECK_PROGRAMS ${name})
  set_property(GLOBAL APPEND PROPERTY KORVALEN_ROBUSTNESS_PROGRAMS ${name})
  korvalen_isolated_test(${name} $<TARGET_FILE:${name}> ${inputs})
  set_tests_properties(${name} PROPERTIES LABELS robustness ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# korvalen_fuzz_target(name SOURCES ... LIBS ...): a libFuzzer program over a
# reader of outside input, built only with KORVALEN_FUZZ (clang; see
# tools/fuzz.sh) and instrumented for ASan and UBSan.
function(korvalen_fuzz_target name)
  if(NOT KORVALEN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -g -O1 -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()

# korvalen_bench(name SOURCES ... LIBS ...)
function(korvalen_bench name)
  if(NOT KORVALEN_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  # Built by the target `benchmarks` (make bench), not by a plain build: they
  # are an eighth of a clean build's compile time, and no test runs them.
  add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY KORVALEN_CHECK_PROGRAMS ${name})
  set_property(GLOBAL APPEND PROPERTY KORVALEN_BENCH_PROGRAMS ${name})
  korvalen_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE KORVALEN_ROOT_DIR="${KORVALEN_ROOT}")
endfunction()

# korvalen_register_server(target [FOLDER folder] [ROOT root]): after the
# in-process automation library is built into the install root (its lib/
# folder, or FOLDER of the root), write its class keys into the root's
# classes hive, as an installer would. ROOT is another root laid out alike
# (default: the install root).
function(korvalen_register_server target)
  cmake_parse_arguments(ARG "" "FOLDER;ROOT" "" ${ARGN})
  set(name $<TARGET_FILE_NAME:${target}>)
  if(ARG_FOLDER)
    set(name ${ARG_FOLDER}/$<TARGET_FILE_NAME:${target}>)
  endif()
  set(root ${KORVALEN_ROOT})
  if(ARG_ROOT)
    set(root ${ARG_ROOT})
  endif()
  add_dependencies(${target} korvalen_regserver)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env Marriksdir=${root}
            $<TARGET_FILE:korvalen_regserver> ${name}
    COMMENT "Registering ${target} in the install root's classes")
endfunction()

# korvalen_filter_library(target SOURCES ... LIBS ... [ROOT root]): a
# waveform import filter's in-process automation library, built into the
# install root's pv/ folder and registered there under "pv/<file name>".
# ROOT puts it into another root laid out alike instead (a test's root, so
# that test filters never reach the installed tree).
function(korvalen_filter_library target)
  cmake_parse_arguments(ARG "" "ROOT" "SOURCES;LIBS" ${ARGN})
  set(root ${KORVALEN_ROOT})
  if(ARG_ROOT)
    set(root ${ARG_ROOT})
    file(MAKE_DIRECTORY ${root}/pv ${root}/etc)
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  korvalen_warnings(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${root}/pv
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON AUTOMOC OFF)
  korvalen_register_server(${target} FOLDER pv ROOT ${root})
endfunction()

# The targets that a directory and the directories below it define.
function(korvalen_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    korvalen_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether a target is built only for checking the suite: a test or benchmark
# program, or a program made of a folder's tests/ or fuzz/ sources (the
# stand-ins that tests start).
function(korvalen_is_check_target target out)
  get_property(checks GLOBAL PROPERTY KORVALEN_CHECK_PROGRAMS)
  set(${out} TRUE PARENT_SCOPE)
  if(target IN_LIST checks)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  if(sources)
    set(check_only TRUE)
    foreach(src ${sources})
      if(NOT src MATCHES "(^|/)(tests|fuzz)/")
        set(check_only FALSE)
      endif()
    endforeach()
    if(check_only)
      return()
    endif()
  endif()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Three targets beside "all", made once every folder is added:
#  - programs: the suite's programs and libraries, the staged root and the
#    example drawings, without the test and benchmark programs (what
#    "make demo" builds);
#  - robustness_checks: the tests of the readers of outside input and the
#    fuzz corpora replays (what "make test-sanitize" builds and runs);
#  - benchmarks: the benchmark programs.
# The files of the executables of "programs" go into the global property
# KORVALEN_PROGRAM_FILES (the test programs_answer_help runs each).
function(korvalen_program_targets)
  korvalen_targets_below(${PROJECT_SOURCE_DIR} targets)
  add_custom_target(programs)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(excluded ${t} EXCLUDE_FROM_ALL)
    korvalen_is_check_target(${t} check)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT excluded AND NOT check)
      add_dependencies(programs ${t})
      if(type STREQUAL "EXECUTABLE")
        set_property(GLOBAL APPEND PROPERTY KORVALEN_PROGRAM_FILES "$<TARGET_FILE:${t}>")
      endif()
    endif()
  endforeach()
  get_property(robustness GLOBAL PROPERTY KORVALEN_ROBUSTNESS_PROGRAMS)
  add_custom_target(robustness_checks)
  if(robustness)
    add_dependencies(robustness_checks ${robustness})
  endif()
  get_property(benches GLOBAL PROPERTY KORVALEN_BENCH_PROGRAMS)
  add_custom_target(benchmarks)
  if(benches)
    add_dependencies(benchmarks ${benches})
  endif()
endfunction()

# The link closure of a target: every target and library it links, directly
# or through the link interfaces of what it links (generator expressions of
# the link features and LINK_ONLY taken apart).
function(korvalen_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Z_]+,(.*)>$" "\\1" item "${item}")
    if(item STREQUAL "" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    get_target_property(type ${item} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property ${properties})
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND queue ${links})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Stops the configuration when one of the logic targets links Qt Widgets:
# only the *_ui libraries, the in-process modules that show dialogs and the
# programs may.
function(korvalen_check_logic_without_widgets)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      continue()
    endif()
    korvalen_link_closure(${target} closure)
    if("Qt6::Widgets" IN_LIST closure OR "Qt::Widgets" IN_LIST closure)
      message(FATAL_ERROR "Logic target ${target} links Qt Widgets; its link closure: ${closure}")
    endif()
  endforeach()
endfunction()
