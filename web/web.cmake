# The browser build, configured through emcmake with Debian's emscripten:
#   emcmake cmake -S . -B build/web && cmake --build build/web
# gives build/web/site/, a folder of static files to serve, and the unit tests that
# need no processes or terminals, run under node by ctest.

set(TIVELKA_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(TIVELKA_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(TIVELKA_XTERM_DIR ${TIVELKA_WEB_DIR}/node_modules/@xterm/xterm)
set(TIVELKA_WEBGL_DIR ${TIVELKA_WEB_DIR}/node_modules/@xterm/addon-webgl)
if(NOT EXISTS ${TIVELKA_XTERM_DIR}/lib/xterm.js OR NOT EXISTS ${TIVELKA_WEBGL_DIR}/lib/addon-webgl.js)
  message(FATAL_ERROR "xterm.js is missing: run `npm ci` in ${TIVELKA_WEB_DIR} (web.sh does)")
endif()

# emcc's optimiser at -O1 and above needs Debian's node modules, whatever the shell has.
# Every link goes through checked_link.sh, which fails a link that Asyncify warned
# about: a pattern of its lists that matches no function leaves that function's waits
# instrumented, or a function instrumented that must not be, without a word.
find_program(TIVELKA_BASH bash REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
  ${TIVELKA_BASH} ${TIVELKA_WEB_DIR}/checked_link.sh)

# The program's library holds the browser program's folders (CMakeLists.txt) but its
# entry; the unit tests' library only the folders shared with the terminal program,
# since the folders named web/ wait for the page through the worker, which the tests
# under node have not.
tivelka_sources(TIVELKA_SOURCES src ${TIVELKA_BROWSER_FOLDERS})
list(REMOVE_ITEM TIVELKA_SOURCES ${TIVELKA_BROWSER_ENTRY})
tivelka_sources(TIVELKA_SHARED_SOURCES src ${TIVELKA_SHARED_FOLDERS})

function(tivelka_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PUBLIC
    TIVELKA_VERSION="${PROJECT_VERSION}"
    TIVELKA_INSTALL_DATA_DIR="/data")
endfunction()

# The program, run in a worker of the page's (web/program_worker.js): no exception
# catching (nothing in it catches), the waits for keys and the sleeps unwound to the
# worker's own loop. The run's decoded loop (runQuietStretch, which no optimiser
# inlines, with the loop of runDecoded inlined into it) never waits: left out of what
# is instrumented for unwinding, it runs at full speed. Only functions that are there
# may be named: a pattern that matches none fails the link (checked_link.sh).
tivelka_core_library(tivelka_core ${TIVELKA_SOURCES})
add_executable(tivelka ${TIVELKA_BROWSER_ENTRY})
target_link_libraries(tivelka PRIVATE tivelka_core)
target_link_options(tivelka PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=1048576
  "-sASYNCIFY_REMOVE=['*runQuietStretch*']"
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=worker
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','callMain']")
set_target_properties(tivelka PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TIVELKA_SITE_DIR})

# The decoded run loop alone, for web/loop_speed.mjs: built with the tests, beside the
# site rather than in it.
if(TIVELKA_TESTS)
  add_executable(tivelka_loop_speed ${PROJECT_SOURCE_DIR}/bench/loop_speed/loop_speed.cpp)
  target_link_libraries(tivelka_loop_speed PRIVATE tivelka_core)
  target_link_options(tivelka_loop_speed PRIVATE -sENVIRONMENT=web "-sEXPORTED_FUNCTIONS=['_main']")
  set_target_properties(tivelka_loop_speed PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/loop_speed)
endif()

# The dissolve table comes from the host's compiler: the tool must run here.
find_program(TIVELKA_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TIVELKA_DISSOLVE_TABLE ${TIVELKA_SITE_DIR}/RANDOM.ZKR)
set(TIVELKA_TABLE_TOOL ${CMAKE_BINARY_DIR}/host/make_dissolve_table)
add_custom_command(OUTPUT ${TIVELKA_DISSOLVE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host ${TIVELKA_SITE_DIR}
  COMMAND ${TIVELKA_HOST_CXX} -std=c++20 -O2 ${PROJECT_SOURCE_DIR}/tools/make_dissolve_table.cpp
          -o ${TIVELKA_TABLE_TOOL}
  COMMAND ${TIVELKA_TABLE_TOOL} ${TIVELKA_DISSOLVE_TABLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_dissolve_table.cpp
  COMMENT "Generating RANDOM.ZKR with the host's compiler")

# The page and xterm.js beside the program.
set(TIVELKA_PAGE_FILES
  ${TIVELKA_WEB_DIR}/index.html ${TIVELKA_WEB_DIR}/page.js ${TIVELKA_WEB_DIR}/program_worker.js
  ${TIVELKA_WEB_DIR}/class_panel.js ${TIVELKA_WEB_DIR}/favicon.svg
  ${TIVELKA_XTERM_DIR}/lib/xterm.js ${TIVELKA_XTERM_DIR}/css/xterm.css
  ${TIVELKA_WEBGL_DIR}/lib/addon-webgl.js)
set(TIVELKA_SITE_PAGE_FILES)
foreach(file ${TIVELKA_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${TIVELKA_SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${TIVELKA_SITE_DIR}/${name}
    DEPENDS ${file})
  list(APPEND TIVELKA_SITE_PAGE_FILES ${TIVELKA_SITE_DIR}/${name})
endforeach()
add_custom_target(site ALL DEPENDS ${TIVELKA_DISSOLVE_TABLE} ${TIVELKA_SITE_PAGE_FILES})
add_dependencies(tivelka site)

# The service worker, its cache named by the hash of everything above.
find_program(TIVELKA_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(TIVELKA_SERVICE_WORKER ${TIVELKA_SITE_DIR}/service-worker.js)
add_custom_command(OUTPUT ${TIVELKA_SERVICE_WORKER}
  COMMAND ${TIVELKA_NODE} ${TIVELKA_WEB_DIR}/stamp_service_worker.mjs
          ${TIVELKA_WEB_DIR}/service-worker.js ${TIVELKA_SITE_DIR}
  DEPENDS tivelka ${TIVELKA_WEB_DIR}/service-worker.js ${TIVELKA_WEB_DIR}/stamp_service_worker.mjs
          ${TIVELKA_DISSOLVE_TABLE} ${TIVELKA_SITE_PAGE_FILES}
  COMMENT "Stamping the service worker")
add_custom_target(service_worker ALL DEPENDS ${TIVELKA_SERVICE_WORKER})

enable_testing()

# The unit tests under node, on the machine's own file system. A test that needs
# what node's file system lacks skips itself there with its reason (see
# tests/support/browser_build.h).
if(TIVELKA_TESTS)
  set(TIVELKA_GTEST_SOURCE /usr/src/googletest)
  if(EXISTS ${TIVELKA_GTEST_SOURCE}/CMakeLists.txt)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TIVELKA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(target gtest gtest_main)
      target_compile_options(${target} PRIVATE -fexceptions -w)
    endforeach()

    tivelka_core_library(tivelka_core_tested ${TIVELKA_SHARED_SOURCES})
    target_compile_options(tivelka_core_tested PUBLIC -fexceptions)
    # The tests of CMakeLists.txt but those marked TERMINAL_ONLY there.
    tivelka_sources(TIVELKA_TEST_SOURCES tests BROWSER ${TIVELKA_TEST_FOLDERS})
    add_executable(tivelka_tests ${TIVELKA_TEST_SOURCES})
    target_link_libraries(tivelka_tests PRIVATE tivelka_core_tested gtest gtest_main)
    target_include_directories(tivelka_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(tivelka_tests PRIVATE
      TIVELKA_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      TIVELKA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TIVELKA_BINARY="")
    target_link_options(tivelka_tests PRIVATE
      -fexceptions -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
    add_test(NAME web_unit_tests
      COMMAND ${TIVELKA_NODE} --no-experimental-fetch $<TARGET_FILE:tivelka_tests>)
    set_tests_properties(web_unit_tests PROPERTIES TIMEOUT 600)
    add_test(NAME web_link_check COMMAND ${TIVELKA_BASH} ${TIVELKA_WEB_DIR}/checked_link_test.sh)
  else()
    message(STATUS "The GoogleTest sources are missing: the web tests are not built")
  endif()
endif()
