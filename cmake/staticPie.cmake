# SPDX-License-Identifier: MIT
# Sets MHXSUM_STATIC_LINK_OPTIONS for programs that need no shared library: -static-pie where the
# toolchain builds a static PIE that runs (it needs the C library's static-PIE start files), else
# -static (loaded at a fixed address). Each probe is run, not only linked: a toolchain can link a
# static PIE that crashes at start-up. Stops where neither links and runs, as the release archive
# holds programs that need nothing from the machine they run on.
if(CMAKE_CROSSCOMPILING)
  set(MHXSUM_STATIC_LINK_OPTIONS -static-pie)  # the probe cannot run here
  return()
endif()
set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/staticProbe.cpp)
file(WRITE ${probe} "#include <cstdio>\nint main() { return std::puts(\"\") == EOF; }\n")
foreach(form STATIC_PIE STATIC)
  if(form STREQUAL "STATIC_PIE")
    set(compile CMAKE_FLAGS -DCMAKE_POSITION_INDEPENDENT_CODE=ON COMPILE_DEFINITIONS -fPIE)
    set(link -static-pie)
  else()
    set(compile COMPILE_DEFINITIONS -fno-pie)
    set(link -static -no-pie)
  endif()
  if(NOT DEFINED MHXSUM_${form}_RUNS)
    try_run(run_status compiled ${CMAKE_BINARY_DIR}/CMakeFiles/probe${form} ${probe} ${compile}
            LINK_OPTIONS ${link} RUN_OUTPUT_VARIABLE ignored)
    if(compiled AND run_status EQUAL 0)
      set(MHXSUM_${form}_RUNS ON CACHE INTERNAL "A program linked with ${link} runs")
    else()
      set(MHXSUM_${form}_RUNS OFF CACHE INTERNAL "A program linked with ${link} runs")
    endif()
  endif()
  if(MHXSUM_${form}_RUNS)
    set(MHXSUM_STATIC_LINK_OPTIONS ${link})
    if(form STREQUAL "STATIC")
      message(STATUS "No static PIE here: the programs are linked with -static, at a fixed address")
    endif()
    return()
  endif()
endforeach()
message(FATAL_ERROR "MHXSUM_STATIC_RUNTIME: this toolchain links no static program that runs "
                    "(Debian: the C library's static archive comes with libc6-dev)")
