# SPDX-License-Identifier: Apache-2.0
# Debian packages through CPack (scripts/build-deb.sh): libtavex1 (the shared library),
# libtavex-dev (header, pkg-config file, CMake package, the libTavex.so link),
# tavex-tools (the tavex command, the virtual card and the MQTT gateway with its client)
# and pixavo (the demo window), each with a -dbgsym package of its debug information.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr and the flags of dpkg-buildflags.
set(CPACK_PACKAGE_NAME tavex)
set(CPACK_PACKAGE_VENDOR "Tavex")
set(CPACK_PACKAGE_CONTACT "Tavex maintainers <tavex@tavex.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(tavex_deb_components Runtime Development Tools)
if(TARGET pixavo)
  list(APPEND tavex_deb_components Demo)
endif()
set(CPACK_COMPONENTS_ALL ${tavex_deb_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Built RelWithDebInfo like every other build: the packages carry the binaries stripped,
# their debug information goes into <package>-dbgsym (.ddeb, found by build id).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
# The tools load libTavex.so.1 like any host: they depend on libtavex1, and
# dpkg-shlibdeps finds the library in this build rather than on the system.
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/library)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtavex${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "LED display controller card library\nThe shared library libTavex.so.${PROJECT_VERSION_MAJOR}: text, values, voice, queue-calling\nlines, clock, brightness, relays, display programs and images for controller\ncards over UDP, TCP, RS232 and RS485.")
# The library's own shlibs entry, so packages built against it depend on libtavex1.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The symbols file names every export with the version that brought it, so packages
# built against the library depend on the oldest release that has what they call; it is
# written from the module-definition file, the one list of exports.
file(STRINGS ${PROJECT_SOURCE_DIR}/library/core/Tavex.def tavex_def_lines REGEX "^[ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]+@[0-9]+")
set(tavex_symbols)
foreach(line IN LISTS tavex_def_lines)
  string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*" name "${line}")
  list(APPEND tavex_symbols " ${name}@Base 1.0.0")
endforeach()
list(SORT tavex_symbols)
list(JOIN tavex_symbols "\n" tavex_symbols)
set(tavex_runtime_package libtavex${PROJECT_VERSION_MAJOR})
file(WRITE ${PROJECT_BINARY_DIR}/debian/symbols
     "libTavex.so.${PROJECT_VERSION_MAJOR} ${tavex_runtime_package} #MINVER#\n"
     "* Build-Depends-Package: libtavex-dev\n${tavex_symbols}\n")
# The loader's cache is refreshed through libc's trigger rather than by maintainer
# scripts; CPack writes ldconfig scripts of its own, which the post-build step drops.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/debian/symbols ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPostBuild.cmake)
# Installable for several architectures side by side: every file of the two is either
# the same for all or below the multiarch library folder. CPack has no setting for the
# field; the post-build step writes it.
set(CPACK_TAVEX_MULTIARCH_SAME libtavex${PROJECT_VERSION_MAJOR} libtavex-dev)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtavex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "LED display controller card library (development files)\nThe header tavex.h, the pkg-config file tavex.pc and the CMake package\nTavex (find_package(Tavex), target Tavex::Tavex).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tavex-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# The virtual card draws its panel's texts with unifont's glyphs, read when it starts.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS unifont)
# The gateway and its client talk to a broker, which may run on another machine.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS mosquitto)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "LED display controller cards from the shell\ntavex sends text, values, voice, queue-calling lines, clock, brightness,\nrelays, display programs and images to a card; tavex-cardsim is a virtual\ncard for trying it without hardware; tavex-gateway holds cards and carries\nout the commands an MQTT broker routes to them, and tavex-mqtt sends one\nthrough the broker.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME pixavo)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION electronics)
# pixavo loads libTavex.so.1 when it starts instead of linking it, so the dependency
# cannot come from its binary; its captions are Chinese.
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "libtavex${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEMO_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_DEMO_DESCRIPTION
    "demo window for LED display controller cards\npixavo (Qt 6) sends each of the library's commands to a card on the network\nor a serial line at the click of a button and shows the card's answer; with\n--all-tabs every function of the library is within reach.")

# Each package carries the copyright file and the changelog Debian looks for.
if(NOT WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  find_program(GZIP gzip REQUIRED)
  execute_process(COMMAND ${GZIP} -9nf ${PROJECT_BINARY_DIR}/debian/changelog RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of the Debian changelog failed")
  endif()
  foreach(component IN LISTS tavex_deb_components)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
endif()

include(CPack)
