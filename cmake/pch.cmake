# Precompiled headers for the Win32-heavy targets. Nearly every file of the platform layer, the
# skinned controls, the client and their tests includes windows.h, the common controls and the
# platform layer's headers (the tests GoogleTest as well), and parsing those is most of each file's
# compile time. Each group shares one precompiled header: its host target builds it once with the
# group's flags and every other target of the group reuses it (REUSE_FROM), so no header is
# precompiled twice. A group takes only targets whose flags match the host's where the headers can
# see them: all of them link vxplatform, so all are built with UNICODE.

set(VX_PCH_WIN32_HEADERS <windows.h> <commctrl.h> <algorithm> <functional> <map> <memory> <mutex> <string>
    <vector> ${PROJECT_SOURCE_DIR}/platform/vxplatform.h)
set(VX_PCH_TEST_HEADERS ${VX_PCH_WIN32_HEADERS} <gtest/gtest.h>)

# C files of these targets (there are none today) would get no precompiled header.
function(vx_cxx_only out)
  set(list)
  foreach(h ${ARGN})
    list(APPEND list "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# True in `out` when `target` links `goal`, directly or through the libraries it links.
function(vx_links_to target goal out)
  set(seen)
  set(queue ${target})
  set(found FALSE)
  while(queue)
    list(POP_FRONT queue item)
    if(item STREQUAL goal)
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(type ${item} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    foreach(link ${links} ${interface})
      if(link AND NOT link MATCHES "^\\$<|-NOTFOUND$")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Called last, when every target exists. The hosts: vxplatform for the libraries and programs, and
# test_platform (the platform layer's headless test) for the tests.
function(vx_precompile_win32_targets)
  set(win32_host vxplatform)
  set(test_host test_platform)
  # With ccache, a file built with a precompiled header is looked up by the .gch's hash; -fpch-preprocess
  # keeps the header's use in ccache's preprocessed text instead of its expansion.
  set(pch_options)
  if(VX_CCACHE)
    set(pch_options $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
  endif()

  vx_cxx_only(win32_headers ${VX_PCH_WIN32_HEADERS})
  vx_cxx_only(test_headers ${VX_PCH_TEST_HEADERS})
  target_precompile_headers(${win32_host} PRIVATE ${win32_headers})
  target_compile_options(${win32_host} PRIVATE ${pch_options})
  if(TARGET ${test_host})
    target_precompile_headers(${test_host} PRIVATE ${test_headers})
    target_compile_options(${test_host} PRIVATE ${pch_options})
  endif()

  vx_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target STREQUAL win32_host OR target STREQUAL test_host)
      continue()
    endif()
    vx_links_to(${target} vxplatform uses_platform)
    if(NOT uses_platform)
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${pch_options})
    vx_links_to(${target} vx_test_main is_test)
    if(is_test AND TARGET ${test_host})
      target_precompile_headers(${target} REUSE_FROM ${test_host})
    else()
      target_precompile_headers(${target} REUSE_FROM ${win32_host})
    endif()
  endforeach()
endfunction()
