# SPDX-License-Identifier: Apache-2.0
# Rewrites the 32-bit Windows import library so that C hosts can link against it.
# The DLL exports undecorated names (--kill-at), but a host compiling the header's
# __stdcall declarations asks for _Name@N; the linker's own import library offers only
# _Name. dlltool --kill-at builds one that maps _Name@N to the export Name.
#   cmake -DNM=... -DDLLTOOL=... -DDLL=Tavex.dll -DDEF_FILE=Tavex.def -DOUT=libTavex.dll.a -P this
execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${DLL}")
endif()
file(STRINGS ${DEF_FILE} def_lines REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]+@[0-9]+")
get_filename_component(dll_name ${DLL} NAME)
set(decorated "LIBRARY ${dll_name}\nEXPORTS\n")
foreach(line IN LISTS def_lines)
  string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)" ignored "${line}")
  set(name ${CMAKE_MATCH_1})
  set(ordinal ${CMAKE_MATCH_2})
  string(REGEX MATCH " T _${name}@([0-9]+)\n" found "${symbols}")
  if(NOT found)
    message(FATAL_ERROR "${name} is not a stdcall function in ${DLL}")
  endif()
  string(APPEND decorated "    ${name}@${CMAKE_MATCH_1} @${ordinal}\n")
endforeach()
file(WRITE ${OUT}.def "${decorated}")
execute_process(COMMAND ${DLLTOOL} --kill-at --input-def ${OUT}.def --dllname ${dll_name} --output-lib ${OUT}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not write ${OUT}")
endif()
