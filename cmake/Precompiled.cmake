# Precompiled headers. Nearly every source of the project spends most of its compile time parsing the
# same standard library, Qt and googletest headers (about 150,000 lines a source). Those headers are
# precompiled once per kind of target, in a small host library of that kind, and every target of the
# kind reuses the host's precompiled header (REUSE_FROM): a build tree compiles a handful of them
# instead of one per target. A target's kind follows from what it links, so a folder's CMakeLists.txt
# has nothing to declare; each kind holds only headers the target could include anyway.
#
# Kinds, each a level of the one before it: std (the C++ library), core (+ Qt Core), gui (+ Qt GUI),
# widgets (+ Qt Widgets), web (+ Qt WebEngine, for test programs only); and each of them again with
# googletest for the tests.
option(LUMBRA_PCH "Precompile the headers most sources share" ON)

set(_lumbra_pch_std
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <stdexcept> <string> <string_view> <thread>
    <utility> <vector>)
set(_lumbra_pch_core
    <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QEventLoop> <QFile> <QHash> <QList> <QMap>
    <QObject> <QPointer> <QRegularExpression> <QString> <QStringList> <QThread> <QTimer> <QUrl> <QVariant>)
set(_lumbra_pch_gui <QColor> <QFont> <QGuiApplication> <QImage> <QKeyEvent> <QMouseEvent> <QPainter> <QPixmap>)
set(_lumbra_pch_widgets <QApplication> <QWidget>)
set(_lumbra_pch_web <QWebEnginePage> <QWebEngineProfile> <QWebEngineSettings> <QWebEngineView>)
set(_lumbra_pch_test <gtest/gtest.h>)
set(_lumbra_pch_levels std core gui widgets web)
set(_lumbra_pch_level_libs "" Qt6::Core Qt6::Gui Qt6::Widgets Qt6::WebEngineWidgets)

# True in <out> when <lib> comes with <target>'s usage requirements: <target> is <lib> or passes it on.
function(_lumbra_passes_on out target lib)
  if(target STREQUAL lib)
    set(${out} ON PARENT_SCOPE)
    return()
  endif()
  get_property(known GLOBAL PROPERTY _lumbra_passes_${target}_${lib} SET)
  if(known)
    get_property(answer GLOBAL PROPERTY _lumbra_passes_${target}_${lib})
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _lumbra_passes_${target}_${lib} OFF)  # a cycle answers no
  get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  _lumbra_any_passes_on(answer "${deps}" ${lib})
  set_property(GLOBAL PROPERTY _lumbra_passes_${target}_${lib} ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# True in <out> when one of <deps> (a list of link items) passes <lib> on.
function(_lumbra_any_passes_on out deps lib)
  foreach(dep IN LISTS deps)
    # Link-only items and other generator expressions bring no headers; names of targets do.
    if(dep MATCHES "^\\$<" OR NOT TARGET ${dep})
      continue()
    endif()
    get_target_property(aliased ${dep} ALIASED_TARGET)
    if(aliased)
      set(dep ${aliased})
    endif()
    _lumbra_passes_on(found ${dep} ${lib})
    if(found)
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# True in <out> when <target>'s own sources see <lib>'s headers.
function(_lumbra_sees out target lib)
  get_target_property(deps ${target} LINK_LIBRARIES)
  _lumbra_any_passes_on(answer "${deps}" ${lib})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# The kind of <target>: "<level>" or "<level>_test".
function(_lumbra_pch_kind out target)
  set(kind std)
  foreach(level lib IN ZIP_LISTS _lumbra_pch_levels _lumbra_pch_level_libs)
    if(lib)
      _lumbra_sees(found ${target} ${lib})
      if(found)
        set(kind ${level})
      endif()
    endif()
  endforeach()
  _lumbra_sees(gtest ${target} GTest::gtest)
  if(NOT gtest)
    _lumbra_sees(gtest ${target} GTest::gtest_main)
  endif()
  if(gtest)
    string(APPEND kind _test)
  elseif(kind STREQUAL web)
    # Of the program's own sources only the page bridge and the download window use the web engine:
    # the others do not get its headers.
    set(kind widgets)
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# GCC 12 loses the system-header mark of the standard library's lines that come from a precompiled
# header, so the middle end's warnings about the library's own inlined code (its known false positives
# on std::string and std::optional) would reach the build as ours. They stay warnings there, never errors.
set(_lumbra_pch_options)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_lumbra_pch_options -Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=stringop-overread
                          -Wno-error=restrict -Wno-error=maybe-uninitialized)
endif()

# The host library of <kind>, made on first use.
function(_lumbra_pch_host out kind)
  set(host lumbra_pch_${kind})
  if(NOT TARGET ${host})
    string(REGEX REPLACE "_test$" "" level ${kind})
    set(headers)
    set(libs lumbra_build_settings)
    foreach(each lib IN ZIP_LISTS _lumbra_pch_levels _lumbra_pch_level_libs)
      list(APPEND headers ${_lumbra_pch_${each}})
      if(lib)
        list(APPEND libs ${lib})
      endif()
      if(each STREQUAL level)
        break()
      endif()
    endforeach()
    add_library(${host} STATIC ${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp)
    if(kind MATCHES "_test$")
      list(APPEND headers ${_lumbra_pch_test})
      list(APPEND libs GTest::gtest)
      # Compiled as the test programs are (tests/CMakeLists.txt), or they could not use it.
      target_compile_options(${host} PRIVATE ${LUMBRA_TEST_COMPILE_OPTIONS})
    endif()
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    target_link_libraries(${host} PRIVATE ${libs})
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  set(${out} ${host} PARENT_SCOPE)
endfunction()

# Every C++ target below <dir> that has sources of its own reuses its kind's precompiled header.
function(lumbra_precompile_headers dir)
  if(NOT LUMBRA_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "^lumbra_pch_")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    get_target_property(own_pch ${target} PRECOMPILE_HEADERS)
    if(NOT sources OR own_pch)
      continue()
    endif()
    # A library that defines macros of its own on the command line (pkg-config's -D_REENTRANT) makes
    # the shared header unusable for the target: GCC checks the macros it was made with.
    get_target_property(links ${target} LINK_LIBRARIES)
    set(defines_macros OFF)
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(options ${link} INTERFACE_COMPILE_OPTIONS)
        if(options MATCHES "(^|;)-D")
          set(defines_macros ON)
        endif()
      endif()
    endforeach()
    # The hosts are built with the project's shared settings (its macros among them): a target
    # without them could not use their headers either.
    _lumbra_sees(shared ${target} lumbra_build_settings)
    if(defines_macros OR NOT shared)
      continue()
    endif()
    _lumbra_pch_kind(kind ${target})
    _lumbra_pch_host(host ${kind})
    target_precompile_headers(${target} REUSE_FROM ${host})
    target_compile_options(${target} PRIVATE ${_lumbra_pch_options})
    # The hosts are libraries, compiled as position-independent code; a header made so is usable only
    # by code compiled the same way (Qt asks the same of every program that links it).
    if(type STREQUAL "EXECUTABLE")
      target_compile_options(${target} PRIVATE -fPIC)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lumbra_precompile_headers(${sub})
  endforeach()
endfunction()
