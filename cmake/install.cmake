# SPDX-License-Identifier: MIT
# What an installation holds, the CMake package that firmware projects find, and the packages
# CPack makes: on Linux the Debian package from the programs linked as Debian links them, or the
# release archive from the static programs; a zip with mhxsum.exe for Windows.

set(MHXSUM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/mhxsum)
# Architecture-independent, so one place serves every library directory layout.
set(MHXSUM_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/mhxsum/cmake)
# The images the manuals and the README use.
set(MHXSUM_EXAMPLES examples/firmware.mhx examples/firmware.opt examples/unordered.mhx examples/paged.mhx
                    examples/banked.s19)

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
  install(FILES ${MHXSUM_EXAMPLES} DESTINATION examples)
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

  # find_package(mhxsum) gives the imported executable mhxsum::mhxsum and mhxsum_add_patch().
  include(CMakePackageConfigHelpers)
  install(EXPORT mhxsumTargets NAMESPACE mhxsum:: DESTINATION ${MHXSUM_CMAKE_DIR})
  configure_package_config_file(cmake/mhxsumConfig.cmake.in ${CMAKE_BINARY_DIR}/mhxsumConfig.cmake
                                INSTALL_DESTINATION ${MHXSUM_CMAKE_DIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/mhxsumConfigVersion.cmake COMPATIBILITY SameMajorVersion
                                   ARCH_INDEPENDENT)
  install(FILES ${CMAKE_BINARY_DIR}/mhxsumConfig.cmake ${CMAKE_BINARY_DIR}/mhxsumConfigVersion.cmake
                cmake/mhxsumPatch.cmake DESTINATION ${MHXSUM_CMAKE_DIR})

  # The release archive, mhxsum-VERSION-linux-x86_64.tar.gz: the programs, the manual pages, the
  # examples, README and LICENSE in one folder. Its own component, which only CPack installs.
  install(TARGETS mhxsum mhxinfo RUNTIME DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  install(FILES man/mhxsum.1 man/mhxinfo.1 DESTINATION man COMPONENT archive EXCLUDE_FROM_ALL)
  install(FILES README.md LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  install(FILES ${MHXSUM_EXAMPLES} DESTINATION examples COMPONENT archive EXCLUDE_FROM_ALL)

  # Each form of the programs makes its own package: the Debian package holds them as Debian links
  # its own (a fix to the C library reaches them), the archive holds them static (they run on any
  # Linux machine). Asked for the other package, cpack stops (cmake/packageForm.cmake).
  if(MHXSUM_STATIC_RUNTIME)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL archive)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
    set(CPACK_PACKAGE_FILE_NAME mhxsum-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  else()
    set(CPACK_GENERATOR DEB)
  endif()
  set(CPACK_MHXSUM_STATIC ${MHXSUM_STATIC_RUNTIME})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/packageForm.cmake)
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
