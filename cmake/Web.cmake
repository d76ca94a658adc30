# The web build, configured with emcmake: the book picker as a page (build-web/web/, served
# as it is, and web/bookpick.html, one file that opens from file://) and the headless runner
# under node (build-web/bookpick-node), which takes the same options and scripts as the
# native one; the tests that run inside the machine, run under node by CTest; the timing of a
# pick for the wasm/native ratio. The SDL window, libpng, the tools and the Google Benchmark
# programs are native only; the web host (src/host/web/) replaces the PNG writer and the
# private drive.

# The program ends by unwinding to Machine::Run, so C++ exceptions must be on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(PANE_BENCH OFF)
enable_testing()

# The private drive and the PNG writer of the native host are replaced by web variants.
function(pane_web_host_sources)
  get_target_property(sources pane_host SOURCES)
  list(FILTER sources EXCLUDE REGEX "/src/host/(Png|PrivateDrive)\\.cpp$")
  set(web ${CMAKE_SOURCE_DIR}/src/host/web)
  list(APPEND sources ${web}/WebPng.cpp ${web}/MemoryDrive.cpp)
  set_property(TARGET pane_host PROPERTY SOURCES ${sources})
endfunction()

# Tests of the host's own file system that node's emulation of it cannot show: the host's
# open descriptors (/proc/self/fd) and symbolic links inside a drive, which the node file
# system resolves differently; the page's drive is in memory and has no links.
set(PANE_WEB_TESTS_LEFT_OUT_platform DosTest.ClosingAHandleGivesTheHostFileBack
    DosConfinementTest.LinksThatStayInsideWork
    DosConfinementTest.RemovingALinkToADirectoryRemovesTheLink)

# GoogleTest built from Debian's sources (googletest), for the tests under node.
function(pane_web_gtest)
  set(g /usr/src/googletest/googletest)
  if(NOT EXISTS ${g}/src/gtest-all.cc)
    message(FATAL_ERROR "no GoogleTest sources in ${g} (scripts/install-deps web installs them)")
  endif()
  add_library(pane_web_gtest STATIC ${g}/src/gtest-all.cc ${g}/src/gtest_main.cc)
  target_include_directories(pane_web_gtest SYSTEM PUBLIC ${g}/include PRIVATE ${g})
  target_compile_definitions(pane_web_gtest PUBLIC GTEST_HAS_PTHREAD=0)
endfunction()

# The tests that run inside the machine, one program a folder as natively, each run under
# node as one process (CTest in build-web). Left out, by what a file uses: the tests that
# start programs or tools as processes, read PNG files (the web builds have no libpng) or
# drive the SDL window.
function(pane_web_unit_tests)
  pane_web_gtest()
  set(native_only "#include \"(support/ProgramTest|tools/ToolRun|host/sdl/[A-Za-z]+)\\.h\"|ReadPng|popen|std::system|fork\\(")
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  foreach(dir ${dirs})
    get_filename_component(name ${dir} NAME)
    if(name STREQUAL "fuzz" OR name STREQUAL "data" OR name STREQUAL "tools")
      continue()
    endif()
    file(GLOB candidates ${dir}/*.cpp)
    set(sources)
    foreach(src ${candidates})
      file(STRINGS ${src} hits REGEX "${native_only}" LIMIT_COUNT 1)
      if(NOT hits)
        list(APPEND sources ${src})
      endif()
    endforeach()
    if(NOT IS_DIRECTORY ${dir} OR NOT sources)
      continue()
    endif()
    add_executable(test_${name} ${sources})
    target_compile_options(test_${name} PRIVATE ${PANE_WARNINGS})
    target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(test_${name} PRIVATE
      PANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
      PANE_BINARY_DIR="${CMAKE_BINARY_DIR}"
      PANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(test_${name} PRIVATE pane_host pane_web_gtest)
    target_link_options(test_${name} PRIVATE ${ARGN} -sENVIRONMENT=node -sFORCE_FILESYSTEM=1
                        -lnodefs.js "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/host/web/node-pre.js")
    set_target_properties(test_${name} PROPERTIES SUFFIX .js)
    set(filter)
    if(PANE_WEB_TESTS_LEFT_OUT_${name})
      list(JOIN PANE_WEB_TESTS_LEFT_OUT_${name} ":" left_out)
      set(filter --gtest_filter=-${left_out})
    endif()
    add_test(NAME node.${name}
             COMMAND node --no-experimental-fetch ${CMAKE_BINARY_DIR}/test_${name}.js --gtest_brief=1
                     ${filter})
    set_tests_properties(node.${name} PROPERTIES TIMEOUT 900)
  endforeach()
endfunction()

function(pane_web_targets)
  pane_web_host_sources()
  set(web ${CMAKE_SOURCE_DIR}/src/host/web)
  set(main ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
  set(common -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=33554432)

  # The headless runner for node: the host's directories are mounted as they are, so paths
  # of scripts and screenshots mean what they mean natively; drive C: lives in memory.
  add_executable(bookpick_node ${main} ${web}/NoWindow.cpp)
  target_compile_options(bookpick_node PRIVATE ${PANE_WARNINGS})
  target_include_directories(bookpick_node PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bookpick_node PRIVATE pane_host)
  target_link_options(bookpick_node PRIVATE ${common} -sENVIRONMENT=node -sFORCE_FILESYSTEM=1
                      -lnodefs.js "SHELL:--pre-js ${web}/node-pre.js")
  set_target_properties(bookpick_node PROPERTIES OUTPUT_NAME bookpick-node SUFFIX .js
                        LINK_DEPENDS ${web}/node-pre.js)
  configure_file(${web}/node-launcher.sh ${CMAKE_BINARY_DIR}/bookpick-node COPYONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)

  # The pick timed natively too (bench/web/), for the wasm/native ratio.
  add_executable(bench_pick_ratio ${CMAKE_SOURCE_DIR}/bench/web/pick_ratio.cpp)
  target_compile_options(bench_pick_ratio PRIVATE ${PANE_WARNINGS})
  target_include_directories(bench_pick_ratio PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bench_pick_ratio PRIVATE pane_host)
  target_link_options(bench_pick_ratio PRIVATE ${common} -sENVIRONMENT=node)
  set_target_properties(bench_pick_ratio PROPERTIES OUTPUT_NAME bench-pick-ratio SUFFIX .js)

  # The page. Its waits yield to the browser through Asyncify; the same shell makes the
  # served page (index.html, .js, .wasm) and the single file with everything inside.
  set(page_sources ${main} ${web}/PageHost.cpp ${web}/WebKeys.cpp)
  set(page_options ${common} -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=262144
                   -sEXPORTED_RUNTIME_METHODS=[callMain] -sINVOKE_RUN=0
                   -sMINIFY_HTML=0 "SHELL:--shell-file ${web}/shell.html")
  foreach(variant page single)
    add_executable(bookpick_${variant} ${page_sources})
    target_compile_options(bookpick_${variant} PRIVATE ${PANE_WARNINGS})
    target_include_directories(bookpick_${variant} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(bookpick_${variant} PRIVATE pane_host)
    target_link_options(bookpick_${variant} PRIVATE ${page_options})
    set_target_properties(bookpick_${variant} PROPERTIES SUFFIX .html
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web
                          LINK_DEPENDS ${web}/shell.html)
  endforeach()
  set_target_properties(bookpick_page PROPERTIES OUTPUT_NAME index)
  set_target_properties(bookpick_single PROPERTIES OUTPUT_NAME bookpick)
  target_link_options(bookpick_single PRIVATE -sSINGLE_FILE=1)

  pane_web_unit_tests(${common})
endfunction()
