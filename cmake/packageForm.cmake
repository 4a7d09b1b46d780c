# SPDX-License-Identifier: MIT
# Read by cpack for each package it makes: the Debian package only from the programs linked as
# Debian links (MHXSUM_STATIC_RUNTIME off), the release archive only from the static ones.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_MHXSUM_STATIC)
  message(FATAL_ERROR "The Debian package holds the programs as Debian links them: make it in a build "
                      "configured with -DMHXSUM_STATIC_RUNTIME=OFF (the default)")
endif()
if(NOT CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_MHXSUM_STATIC)
  message(FATAL_ERROR "The release archive holds static programs: make it in a build configured with "
                      "-DMHXSUM_STATIC_RUNTIME=ON")
endif()
