# Qt's meta-object compiler runs only for targets that have something for it. With AUTOMOC on, every
# target gets a scan step and a generated source to compile, even when that source is empty: with the
# precompiled header loaded, an empty source still costs two to three seconds, and most test programs
# and tools here declare no QObject of their own. This turns AUTOMOC off for a target none of whose
# sources, nor the headers of the same name beside them (the files AUTOMOC itself scans), mention one
# of the meta-object macros or include a moc file.

# The headers AUTOMOC looks at for a source: the same name with a header's extension, or with "_p".
set(_lumbra_moc_header_suffixes .h .hpp .hh .hxx _p.h)
set(_lumbra_moc_pattern "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|[.]moc[\">]|moc_")

# True in <out> when one of <target>'s sources, or a header AUTOMOC pairs with one, needs moc.
function(_lumbra_needs_moc out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR source MATCHES "_autogen/")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    set(candidates ${path})
    if(path MATCHES "\\.(cpp|cc|cxx)$")
      cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
      foreach(suffix IN LISTS _lumbra_moc_header_suffixes)
        list(APPEND candidates ${stem}${suffix})
      endforeach()
    endif()
    foreach(candidate IN LISTS candidates)
      if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
        file(STRINGS ${candidate} hits REGEX "${_lumbra_moc_pattern}" LIMIT_COUNT 1)
        if(hits)
          set(${out} ON PARENT_SCOPE)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# Every target below <dir> with AUTOMOC on and nothing for moc has it turned off.
function(lumbra_moc_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    _lumbra_needs_moc(needed ${target})
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lumbra_moc_where_needed(${sub})
  endforeach()
endfunction()
