# Debian packages through CPack (scripts/build-deb.sh): libtavex1 (the shared library),
# libtavex-dev (header, pkg-config file, CMake package, the libTavex.so link) and
# tavex-tools (the tavex command and the virtual card). Configure with
# -DCMAKE_INSTALL_PREFIX=/usr for packages.
set(CPACK_PACKAGE_NAME tavex)
set(CPACK_PACKAGE_VENDOR "Tavex")
set(CPACK_PACKAGE_CONTACT "Tavex maintainers <tavex@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development Tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Built RelWithDebInfo like every other build; the packages carry stripped binaries.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtavex${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "LED display controller card library\nThe shared library libTavex.so.${PROJECT_VERSION_MAJOR}: text, values, voice, queue-calling\nlines, clock, brightness, relays, display programs and images for controller\ncards over UDP, TCP, RS232 and RS485.")
# The library's own shlibs entry, so packages built against it depend on libtavex1.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtavex-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "LED display controller card library (development files)\nThe header tavex.h, the pkg-config file tavex.pc and the CMake package\nTavex (find_package(Tavex), target Tavex::Tavex).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tavex-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# The virtual card draws its panel's texts with unifont's glyphs, read when it starts.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS unifont)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "LED display controller cards from the shell\ntavex sends text, values, voice, queue-calling lines, clock, brightness,\nrelays, display programs and images to a card; tavex-cardsim is a virtual\ncard for trying it without hardware.")

include(CPack)
