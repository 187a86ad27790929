# SPDX-License-Identifier: Apache-2.0
# Writes the C++ table of tools/common/argument_ranges.json (see tools/common/README.md),
# so that the tools take their ranges from the one file the bindings read too.
#   tavex_write_argument_ranges(JSON OUTPUT)
function(tavex_write_argument_ranges json_file output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${json_file})
  file(READ ${json_file} json)
  string(JSON count LENGTH "${json}" ranges)
  math(EXPR last "${count} - 1")
  set(rows "")
  foreach(i RANGE ${last})
    string(JSON entry GET "${json}" ranges ${i})
    string(JSON export_name GET "${entry}" export)
    string(JSON argument GET "${entry}" argument)
    string(JSON low GET "${entry}" low)
    string(JSON high GET "${entry}" high)
    string(JSON absent ERROR_VARIABLE no_absent GET "${entry}" absent)
    if(no_absent)
      set(absent_fields "false, 0")
    else()
      set(absent_fields "true, ${absent}")
    endif()
    if(NOT export_name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$" OR NOT argument MATCHES "^[A-Za-z_][A-Za-z0-9_]*$"
       OR NOT low MATCHES "^-?[0-9]+$" OR NOT high MATCHES "^-?[0-9]+$" OR low GREATER high)
      message(FATAL_ERROR "${json_file}: entry ${i} is not {export, argument, low <= high}")
    endif()
    string(APPEND rows "    {\"${export_name}\", \"${argument}\", ${low}, ${high}, ${absent_fields}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT
"// SPDX-License-Identifier: Apache-2.0
// Written by cmake/TavexArgumentRanges.cmake from tools/common/argument_ranges.json;
// edit that file, not this one.
inline constexpr ArgumentRange kArgumentRanges[] = {
@rows@};
")
endfunction()
