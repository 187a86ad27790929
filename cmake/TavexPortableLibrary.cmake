# SPDX-License-Identifier: Apache-2.0
# The library as wheels and NuGet packages carry it: the same objects and exports as
# libTavex.so, with the C++ runtime linked in and every symbol table but the dynamic one
# stripped, so that it needs nothing beyond the C library and runs on any x86-64 glibc
# system at least as new as the newest glibc symbol version it names
# (build/bindings/portable/libTavex.so, SONAME libTavex.so.1 like the installed library).
# Not made in sanitizer builds: their objects need the sanitizer's runtime.
if(WIN32 OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

find_package(Threads REQUIRED)
add_library(TavexPortable SHARED $<TARGET_OBJECTS:tavex_objects>)
# The export list and --no-undefined are the installed library's own.
get_target_property(tavex_link_options Tavex LINK_OPTIONS)
get_target_property(tavex_link_depends Tavex LINK_DEPENDS)
target_link_options(TavexPortable PRIVATE ${tavex_link_options}
  -static-libstdc++ -static-libgcc -Wl,--strip-all -Wl,--gc-sections -Wl,-z,relro -Wl,-z,now
  -Wl,-soname,libTavex.so.${PROJECT_VERSION_MAJOR})
target_link_libraries(TavexPortable PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
set_target_properties(TavexPortable PROPERTIES
  OUTPUT_NAME Tavex
  NO_SONAME ON
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bindings/portable
  LINK_DEPENDS "${tavex_link_depends}")
