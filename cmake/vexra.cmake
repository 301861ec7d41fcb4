# Small helpers shared by every folder's CMakeLists.

# The drives of the Wine prefix that tests and benchmarks run in (tools/wine-env.sh, which names the
# same letters): the build folder, which programs run from, and the checkout it was configured from.
# A test names its data as ${VX_SOURCE_DRIVE}/tests/data/..., the same wherever the checkout lies.
set(VX_BUILD_DRIVE "V:")
set(VX_SOURCE_DRIVE "S:")

# vx_add_test(name SOURCES ... LIBS ... [WINDOWS] [POINTER] [SOUND] [LOCKS resource...])
# One CTest entry per test binary: every entry starts a Wine process. WINDOWS marks binaries that open
# windows, so a run without a display can leave them out (ctest -LE windows). SOUND gives the binary a
# sound device of its own: tools/wine-run.sh starts a private headless PulseAudio for it, so what it
# plays can be recorded back and no other test hears it. Every other test runs with no sound device.
# POINTER marks window binaries that move the display's one mouse pointer (SetCursorPos, SendInput,
# drag and drop) or read back what a window shows on the display (a window's DC, not a memory DC):
# they run alone, or another program's windows would take their pointer or cover what they read.
# LOCKS names what the binary changes that the prefix shares (a registry key, a file outside its own
# folder): binaries naming the same resource never run at once.
#
# No test program outlives its result: its watchdog (tests/support/testwatchdog.h) ends it as failed
# when it runs past VEXRA_TEST_BOUND seconds or one of its tests past VEXRA_TEST_CASE_BOUND, saying
# what ran; tools/wine-test.sh, which runs it for CTest, kills what still runs a minute later. Both
# stay under CTest's time-out (600 s). The slowest programs take up to 105 s on a quiet 8-core machine
# and 3.3 times as long beside eight busy processes (test_devconfig_windows: 104 s and 338 s); a program
# that comes near its bound is split by subject, as the main window's tests are.
set(VEXRA_TEST_BOUND 480 CACHE STRING "Seconds a test program may run before its watchdog ends it")
set(VEXRA_TEST_CASE_BOUND 180 CACHE STRING "Seconds one test may run before the program's watchdog ends it")
set(VX_WINE_TEST ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-test.sh)
function(vx_add_test name)
  cmake_parse_arguments(T "WINDOWS;POINTER;SOUND" "" "SOURCES;LIBS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vx_test_main ${T_LIBS})
  math(EXPR hard "${VEXRA_TEST_BOUND} + 60")
  add_test(NAME ${name} COMMAND ${VX_WINE_TEST} ${hard} $<TARGET_FILE:${name}> --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set(labels headless)
  if(T_WINDOWS)
    set(labels windows)
  endif()
  if(T_POINTER)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
  if(T_SOUND)
    list(APPEND labels sound)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "VEXRA_SOUND=1")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()

# Headers that declare fixed-size wire and file records; the 32-bit layout check compiles them all.
set_property(GLOBAL PROPERTY VX_RECORD_HEADERS "")
function(vx_record_headers)
  foreach(h ${ARGN})
    get_filename_component(abs ${h} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY VX_RECORD_HEADERS ${abs})
  endforeach()
endfunction()

# vx_comctl6_manifest(target): the program and every DLL with dialogs carry a manifest that binds
# comctl32 version 6 (platform/comctl6.manifest), so their controls are the themed ones Windows
# has only there. A program carries it as resource 1, which the loader reads for the process; a
# DLL as resource 2, which the loader reads for the DLL's own imports.
set(VX_COMCTL6_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../platform/comctl6.manifest)
function(vx_comctl6_manifest target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(id 1)
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(id 2)
  else()
    message(FATAL_ERROR "vx_comctl6_manifest: ${target} is neither a program nor a DLL")
  endif()
  get_filename_component(manifest ${VX_COMCTL6_MANIFEST} ABSOLUTE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_comctl6.rc)
  file(WRITE ${rc}.in "${id} 24 \"${manifest}\"\n")
  configure_file(${rc}.in ${rc} COPYONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()

# Icons of a library as raw icon resources whose image ids are given, not counted. windres numbers
# the images of every .rc file it compiles from 1, so two .rc files with icons linked into one program
# (the program's own icon and a library's) clash and the linker keeps only one of each image id.
# vx_icon_resources(<out.rc> <header> <group id> <first image id> <file.ico> ...) writes <out.rc> at
# configure time; the group ids may be names from <header>.
function(vx_icon_resources out header)
  set(text "// Made by vx_icon_resources from the .ico files below; do not edit.\n#include \"${header}\"\n")
  set(args ${ARGN})
  list(LENGTH args n)
  set(i 0)
  while(i LESS n)
    list(GET args ${i} group)
    math(EXPR j "${i} + 1")
    list(GET args ${j} image)
    math(EXPR j "${i} + 2")
    list(GET args ${j} file)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    # Little-endian fields of the file's directory.
    macro(vx_ico_u16 var at)
      math(EXPR _a "(${at}) * 2")
      math(EXPR _b "(${at}) * 2 + 2")
      string(SUBSTRING ${hex} ${_a} 2 _lo)
      string(SUBSTRING ${hex} ${_b} 2 _hi)
      math(EXPR ${var} "0x${_hi}${_lo}")
    endmacro()
    macro(vx_ico_u32 var at)
      vx_ico_u16(_w0 ${at})
      math(EXPR _at2 "(${at}) + 2")
      vx_ico_u16(_w1 ${_at2})
      math(EXPR ${var} "${_w0} + ${_w1} * 65536")
    endmacro()
    vx_ico_u16(count 4)
    set(grp "0, 1, ${count}")
    set(images "")
    math(EXPR last "${count} - 1")
    foreach(k RANGE ${last})
      math(EXPR e "6 + 16 * ${k}")
      vx_ico_u16(wh ${e})
      math(EXPR e2 "${e} + 2")
      vx_ico_u16(cr ${e2})
      math(EXPR e4 "${e} + 4")
      vx_ico_u16(planes ${e4})
      math(EXPR e6 "${e} + 6")
      vx_ico_u16(bpp ${e6})
      math(EXPR e8 "${e} + 8")
      vx_ico_u32(size ${e8})
      math(EXPR e12 "${e} + 12")
      vx_ico_u32(offset ${e12})
      math(EXPR id "${image} + ${k}")
      math(EXPR sizeLo "${size} % 65536")
      math(EXPR sizeHi "${size} / 65536")
      string(APPEND grp ", ${wh}, ${cr}, ${planes}, ${bpp}, ${sizeLo}, ${sizeHi}, ${id}")
      # The image's bytes as words; an odd last byte is padded.
      math(EXPR from "${offset} * 2")
      math(EXPR chars "${size} * 2")
      string(SUBSTRING ${hex} ${from} ${chars} bytes)
      math(EXPR odd "${size} % 2")
      if(odd)
        string(APPEND bytes "00")
      endif()
      string(REGEX REPLACE "(..)(..)" "0x\\2\\1," words "${bytes}")
      string(REGEX REPLACE ",$" "" words "${words}")
      string(APPEND images "${id} 3\nBEGIN\n  ${words}\nEND\n\n")
    endforeach()
    string(APPEND text "\n// ${file}\n${images}${group} 14\nBEGIN\n  ${grp}\nEND\n")
    math(EXPR i "${i} + 3")
  endwhile()
  file(WRITE ${out}.new "${text}")
  configure_file(${out}.new ${out} COPYONLY)
endfunction()

# A folder's targets with those of every folder below it.
function(vx_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vx_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# vx_split_debug(ON|OFF): programs and DLLs linked in folders added while it is ON keep their debug
# information in <file>.debug beside them, named in the file's .gnu_debuglink, where gdb finds it
# (addr2line -e <file>.debug places a "module+offset"). Wine reads a program's or DLL's image into
# memory whole, debug sections included, so left inside they would count in the working set of every
# process that loads them: about 55 MB of the client's. The shipped binaries and the benchmarks that
# measure them are split; the tests keep theirs inside. Link rules are read per folder.
set(VX_LINK_RULES CMAKE_C_LINK_EXECUTABLE CMAKE_CXX_LINK_EXECUTABLE CMAKE_C_CREATE_SHARED_LIBRARY
    CMAKE_CXX_CREATE_SHARED_LIBRARY CMAKE_C_CREATE_SHARED_MODULE CMAKE_CXX_CREATE_SHARED_MODULE)
macro(vx_split_debug switch)
  foreach(vx_rule ${VX_LINK_RULES})
    if(NOT DEFINED VX_PLAIN_${vx_rule})
      set(VX_PLAIN_${vx_rule} "${${vx_rule}}")
    endif()
    if(${switch})
      set(${vx_rule} "${VX_PLAIN_${vx_rule}} && ${CMAKE_OBJCOPY} --only-keep-debug <TARGET> <TARGET>.debug && \
${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=<TARGET>.debug <TARGET>")
    else()
      set(${vx_rule} "${VX_PLAIN_${vx_rule}}")
    endif()
  endforeach()
endmacro()
