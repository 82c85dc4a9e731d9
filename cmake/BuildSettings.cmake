# One place for the settings every target of the project shares.
option(LUMBRA_WERROR "Treat compiler warnings as errors" OFF)

add_library(lumbra_build_settings INTERFACE)
target_compile_features(lumbra_build_settings INTERFACE cxx_std_20)
target_compile_options(lumbra_build_settings INTERFACE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor
    # A unity build includes each source into a generated one, and GCC then takes a source's own
    # file-local types for a header's (a test fixture in an unnamed namespace under its tests).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
    $<$<BOOL:${LUMBRA_WERROR}>:-Werror>)
target_compile_definitions(lumbra_build_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    LUMBRA_VERSION_TEXT="${PROJECT_VERSION}")
# Sources include each other by folder: #include "platform/registry.h".
target_include_directories(lumbra_build_settings INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})

# A faster linker where Debian has one: the test programs are many, and most of them link Qt WebEngine.
option(LUMBRA_FAST_LINKER "Link with mold (or lld) when one is installed" ON)
if(LUMBRA_FAST_LINKER)
  find_program(LUMBRA_MOLD mold)
  find_program(LUMBRA_LLD ld.lld)
  if(LUMBRA_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(LUMBRA_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The test programs' own sources: light optimisation and line tables only, a third less compile time
# than the program's settings. The code under test is built as the program is.
set(LUMBRA_TEST_COMPILE_OPTIONS -O1 -g1)
