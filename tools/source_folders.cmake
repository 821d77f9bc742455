# The folder lists of CMakeLists.txt made into sources, and the check that every
# folder with sources is in one. An entry of a list is a folder below src/ or tests/
# ("." for that folder itself) standing for its own .cpp files, or a single .cpp file;
# the entries after TERMINAL_ONLY belong to the terminal build only.

# tivelka_sources(OUT ROOT [BROWSER] ENTRY...): the .cpp files of the entries below
# ROOT into OUT; with BROWSER, without those after TERMINAL_ONLY.
function(tivelka_sources out root)
  set(sources)
  set(left_out)
  set(browser FALSE)
  set(terminalOnly FALSE)
  foreach(entry ${ARGN})
    if(entry STREQUAL "BROWSER")
      set(browser TRUE)
      continue()
    elseif(entry STREQUAL "TERMINAL_ONLY")
      set(terminalOnly TRUE)
      continue()
    endif()
    set(path ${PROJECT_SOURCE_DIR}/${root})
    if(NOT entry STREQUAL ".")
      string(APPEND path /${entry})
    endif()
    if(entry MATCHES "\\.cpp$")
      set(found ${path})
    else()
      file(GLOB found CONFIGURE_DEPENDS ${path}/*.cpp)
    endif()
    if(browser AND terminalOnly)
      list(APPEND left_out ${found})
    else()
      list(APPEND sources ${found})
    endif()
  endforeach()
  # A single file sits in a folder that is listed too.
  list(REMOVE_DUPLICATES sources)
  if(left_out)
    list(REMOVE_ITEM sources ${left_out})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# tivelka_check_folders(ROOT ENTRY...): stops the configure step at an entry that
# names nothing below ROOT, and at a folder below ROOT that holds sources (.cpp or .h
# files) and is not among the entries. Files that are added later bring the check
# back at the next build.
function(tivelka_check_folders root)
  foreach(entry ${ARGN})
    if(NOT entry STREQUAL "TERMINAL_ONLY" AND NOT EXISTS ${PROJECT_SOURCE_DIR}/${root}/${entry})
      message(FATAL_ERROR "${root}/${entry}, named in a folder list of CMakeLists.txt, is not there")
    endif()
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${root}
       ${PROJECT_SOURCE_DIR}/${root}/*.cpp ${PROJECT_SOURCE_DIR}/${root}/*.h)
  set(unlisted)
  foreach(file ${files})
    get_filename_component(folder ${file} DIRECTORY)
    if(folder STREQUAL "")
      set(folder .)
    endif()
    if(NOT folder IN_LIST ARGN)
      list(APPEND unlisted ${root}/${folder})
    endif()
  endforeach()
  if(unlisted)
    list(REMOVE_DUPLICATES unlisted)
    list(JOIN unlisted ", " named)
    message(FATAL_ERROR "${named}: a folder with sources that no folder list in "
            "CMakeLists.txt names; add it to the list of each program it belongs to")
  endif()
endfunction()
