# SPDX-License-Identifier: MIT
# mhxsum_add_patch(<target> IMAGE <image> OUTPUT <patched image>
#                  RANGES <first>,<last>[,<first>,<last>...] CHECK_ADDRESS <address>
#                  [ALGORITHM CRC16|CHECKSUM] [PROCEDURE_FILE <file>])
#
# Adds the target <target> (built by default) that writes OUTPUT: a copy of IMAGE with the check
# value patched in at CHECK_ADDRESS. The copy is patched under a temporary name and renamed only
# when mhxsum succeeded, so after any failure OUTPUT does not exist and the next build runs the
# step again instead of finding an unpatched image up to date. Relative paths are taken in the
# current binary directory; IMAGE may be the output of another custom command.
function(mhxsum_add_patch target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "IMAGE;OUTPUT;RANGES;CHECK_ADDRESS;ALGORITHM;PROCEDURE_FILE" "")
  foreach(required IMAGE OUTPUT RANGES CHECK_ADDRESS)
    if(NOT arg_${required})
      message(FATAL_ERROR "mhxsum_add_patch(${target}): ${required} is missing")
    endif()
  endforeach()
  get_filename_component(image "${arg_IMAGE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(options -ran "${arg_RANGES}" -mhx "${output}.tmp" -p "${arg_CHECK_ADDRESS}")
  if(arg_ALGORITHM)
    list(APPEND options -a "${arg_ALGORITHM}")
  endif()
  set(outputs "${output}")
  if(arg_PROCEDURE_FILE)
    get_filename_component(procedure "${arg_PROCEDURE_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    list(APPEND options -d "${procedure}")
    list(APPEND outputs "${procedure}")
  endif()
  add_custom_command(OUTPUT ${outputs}
                     COMMAND ${CMAKE_COMMAND} -E remove -f "${output}"
                     COMMAND ${CMAKE_COMMAND} -E copy "${image}" "${output}.tmp"
                     COMMAND mhxsum::mhxsum ${options}
                     COMMAND ${CMAKE_COMMAND} -E rename "${output}.tmp" "${output}"
                     DEPENDS "${image}" mhxsum::mhxsum
                     COMMENT "Patching the check value into ${arg_OUTPUT}"
                     VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
