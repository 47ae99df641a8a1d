# How the libraries are declared.  Each source folder holds a core library
# (logic that runs without a window) and, where it has windows, a windows
# library on top of it.  Core libraries must never reach Qt Widgets or
# Qt PrintSupport, directly or through what they link: the check at the end
# of the configuration fails the build otherwise.

set_property(GLOBAL PROPERTY GC_CORE_TARGETS "")

# gc_core_library(<name> <sources>...): a core library.
function(gc_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  set_property(GLOBAL APPEND PROPERTY GC_CORE_TARGETS ${name})
endfunction()

# gc_windows_library(<name> <sources>...): the thin views of a folder.
function(gc_windows_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
endfunction()

# Every library a target links, directly or through others.
function(_gc_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libs ${current} ${property})
      if(NOT libs)
        continue()
      endif()
      foreach(lib ${libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
        if(TARGET ${lib})
          list(APPEND queue ${lib})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a core library reaches the widgets.
function(gc_check_core_libraries)
  get_property(cores GLOBAL PROPERTY GC_CORE_TARGETS)
  foreach(core ${cores})
    _gc_link_closure(${core} closure)
    foreach(forbidden Qt6::Widgets Qt6::PrintSupport Qt::Widgets Qt::PrintSupport)
      if(forbidden IN_LIST closure)
        message(FATAL_ERROR "${core} is a core library but links ${forbidden}; "
                            "move the code that needs it into a windows library.")
      endif()
    endforeach()
    foreach(lib ${closure})
      if(lib MATCHES "_windows$")
        message(FATAL_ERROR "${core} is a core library but links the windows library ${lib}.")
      endif()
    endforeach()
  endforeach()
endfunction()
