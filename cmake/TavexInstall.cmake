# SPDX-License-Identifier: Apache-2.0
# Installation: the shared library with its SONAME, the header, a pkg-config file, a
# relocatable CMake package (Tavex::Tavex) and, on Linux, the command-line tools.
# Components: Runtime (the library), Development (link against it), Tools (programs).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The header carries the version for hosts; it must say what the project says.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/tavex.h tavex_version_lines
     REGEX "^#define TAVEX_VERSION_(MAJOR|MINOR|PATCH) [0-9]+")
set(tavex_header_version)
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "TAVEX_VERSION_${part} ([0-9]+)" ignored "${tavex_version_lines}")
  list(APPEND tavex_header_version ${CMAKE_MATCH_1})
endforeach()
list(JOIN tavex_header_version "." tavex_header_version)
if(NOT tavex_header_version STREQUAL "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
  message(FATAL_ERROR "include/tavex.h says version ${tavex_header_version}, the project ${PROJECT_VERSION}")
endif()

if(NOT WIN32)
  # libTavex.so.1 -> libTavex.so.1.0.0; hosts record the SONAME libTavex.so.1.
  set_target_properties(Tavex PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
target_include_directories(Tavex INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS Tavex EXPORT TavexTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/tavex.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

set(TAVEX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tavex)
install(EXPORT TavexTargets NAMESPACE Tavex:: DESTINATION ${TAVEX_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TavexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TavexConfig.cmake INSTALL_DESTINATION ${TAVEX_CMAKE_DIR})
# Exports, ordinals and results stay within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TavexConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TavexConfig.cmake ${PROJECT_BINARY_DIR}/TavexConfigVersion.cmake
        DESTINATION ${TAVEX_CMAKE_DIR} COMPONENT Development)

if(NOT WIN32)
  # The prefix is found from the file's own place, so an installed tree can be moved.
  file(RELATIVE_PATH TAVEX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" TAVEX_PC_TO_PREFIX "${TAVEX_PC_TO_PREFIX}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/tavex.pc.in ${PROJECT_BINARY_DIR}/tavex.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/tavex.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endif()

# The tools load libTavex.so.1; outside the system's library directories they find it
# from their own place, so a moved tree still works.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES ${CMAKE_INSTALL_FULL_LIBDIR} tavex_libdir_is_system)
if(tavex_libdir_is_system EQUAL -1)
  list(FIND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES ${CMAKE_INSTALL_FULL_LIBDIR} tavex_libdir_is_system)
endif()
file(RELATIVE_PATH tavex_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(tool tavex tavex-cardsim tavex-gateway tavex-mqtt)
  if(TARGET ${tool})
    if(tavex_libdir_is_system EQUAL -1)
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${tavex_bin_to_lib}")
    endif()
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
  endif()
endforeach()
if(TARGET tavex_completion)
  get_target_property(tavex_completion_dir tavex BINARY_DIR)
  install(FILES ${tavex_completion_dir}/tavex.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME tavex COMPONENT Tools)
  install(FILES ${tavex_completion_dir}/tavex.zsh-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
          RENAME _tavex COMPONENT Tools)
endif()
