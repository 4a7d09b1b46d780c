# SPDX-License-Identifier: MIT
# Sets MHXSUM_STATIC_LINK_OPTIONS: -static-pie where the toolchain builds a static PIE that runs (it
# needs the C library's static-PIE start files), else the C++ runtime alone linked in. The test
# program is run, not only linked: a toolchain can link a static PIE that crashes at start-up.
if(CMAKE_CROSSCOMPILING)
  set(MHXSUM_STATIC_PIE_RUNS OFF)  # the probe cannot run here
elseif(NOT DEFINED MHXSUM_STATIC_PIE_RUNS)
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/staticPie.cpp)
  file(WRITE ${probe} "#include <cstdio>\nint main() { return std::puts(\"\") == EOF; }\n")
  try_run(run_status compiled ${CMAKE_BINARY_DIR}/CMakeFiles/staticPie ${probe}
          CMAKE_FLAGS -DCMAKE_POSITION_INDEPENDENT_CODE=ON
          COMPILE_DEFINITIONS -fPIE
          LINK_OPTIONS -static-pie
          RUN_OUTPUT_VARIABLE ignored)
  if(compiled AND run_status EQUAL 0)
    set(MHXSUM_STATIC_PIE_RUNS ON CACHE INTERNAL "A static PIE links and runs")
  else()
    set(MHXSUM_STATIC_PIE_RUNS OFF CACHE INTERNAL "A static PIE links and runs")
  endif()
endif()
if(MHXSUM_STATIC_PIE_RUNS)
  set(MHXSUM_STATIC_LINK_OPTIONS -static-pie)
else()
  message(STATUS "No static PIE here: only the C++ runtime is linked into the programs")
  set(MHXSUM_STATIC_LINK_OPTIONS -static-libstdc++ -static-libgcc)
endif()
