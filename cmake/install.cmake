# SPDX-License-Identifier: MIT
# What an installation holds, the CMake package that firmware projects find, and the packages
# CPack makes: a Debian package on Linux, a zip with mhxsum.exe for Windows.

set(MHXSUM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/mhxsum)
# Architecture-independent, so one place serves every library directory layout.
set(MHXSUM_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/mhxsum/cmake)

if(WIN32)
  # The zip: mhxsum.exe, README, LICENSE and the manual as plain text, side by side.
  install(TARGETS mhxsum mhxinfo RUNTIME DESTINATION .)
  find_program(MANDOC mandoc)
  if(NOT MANDOC)
    message(FATAL_ERROR "mandoc not found (Debian: mandoc): it writes the manual as text for the zip")
  endif()
  foreach(page mhxsum mhxinfo)
    add_custom_command(OUTPUT ${page}.txt
                       COMMAND ${MANDOC} -T ascii -O width=78 ${CMAKE_SOURCE_DIR}/man/${page}.1 | col -bx > ${page}.txt
                       DEPENDS ${CMAKE_SOURCE_DIR}/man/${page}.1 VERBATIM)
    install(FILES ${CMAKE_BINARY_DIR}/${page}.txt DESTINATION .)
  endforeach()
  add_custom_target(manual_text ALL DEPENDS mhxsum.txt mhxinfo.txt)
  install(FILES README.md LICENSE DESTINATION .)
  # The images the manuals and the README use.
  install(FILES examples/firmware.mhx examples/firmware.opt examples/unordered.mhx examples/paged.mhx
                examples/banked.s19 DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME mhxsum-${PROJECT_VERSION}-win64)
else()
  install(TARGETS mhxsum EXPORT mhxsumTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS mhxinfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian wants manual pages and the changelog compressed, reproducibly (no name, no time).
  add_custom_command(OUTPUT mhxsum.1.gz mhxinfo.1.gz changelog.gz
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/mhxsum.1 > mhxsum.1.gz
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/man/mhxinfo.1 > mhxinfo.1.gz
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > changelog.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/man/mhxsum.1 ${CMAKE_SOURCE_DIR}/man/mhxinfo.1
                             ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(compressed_docs ALL DEPENDS mhxsum.1.gz mhxinfo.1.gz changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/mhxsum.1.gz ${CMAKE_BINARY_DIR}/mhxinfo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz packaging/copyright DESTINATION ${MHXSUM_DOC_DIR})
  if(MHXSUM_STATIC_PIE_RUNS AND MHXSUM_STATIC_RUNTIME)
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME mhxsum)
  endif()

  # find_package(mhxsum) gives the imported executable mhxsum::mhxsum and mhxsum_add_patch().
  include(CMakePackageConfigHelpers)
  install(EXPORT mhxsumTargets NAMESPACE mhxsum:: DESTINATION ${MHXSUM_CMAKE_DIR})
  configure_package_config_file(cmake/mhxsumConfig.cmake.in ${CMAKE_BINARY_DIR}/mhxsumConfig.cmake
                                INSTALL_DESTINATION ${MHXSUM_CMAKE_DIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/mhxsumConfigVersion.cmake COMPATIBILITY SameMajorVersion
                                   ARCH_INDEPENDENT)
  install(FILES ${CMAKE_BINARY_DIR}/mhxsumConfig.cmake ${CMAKE_BINARY_DIR}/mhxsumConfigVersion.cmake
                cmake/mhxsumPatch.cmake DESTINATION ${MHXSUM_CMAKE_DIR})

  set(CPACK_GENERATOR DEB)
  # The example domain is a placeholder: whoever publishes the package sets their own address.
  set(MHXSUM_MAINTAINER "mhxsum maintainers <maintainers@example.org>" CACHE STRING "Maintainer of the Debian package")
  set(CPACK_PACKAGE_CONTACT "${MHXSUM_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "mhxsum computes a 16-bit check value, CRC-16/CCITT-FALSE or a 16-bit additive\nchecksum, over Flash address blocks of a firmware image in Motorola S-record\ntext with S2 records. It prints the value, or patches it into the image in\nplace with corrected record checksums, and can write a one-line debugger\nprocedure file. A CMake package lets firmware builds add the patch step.\nmhxinfo, with the same options, reports what the value covers and warns\nabout images whose value a target will not reproduce.")
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME mhxsum)
set(CPACK_PACKAGE_VENDOR "The mhxsum developers")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
include(CPack)
