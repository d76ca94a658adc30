# The web build, configured with emcmake: the book picker as a page (build-web/web/, served
# as it is, and web/bookpick.html, one file that opens from file://) and the headless runner
# under node (build-web/bookpick-node), which takes the same options and scripts as the
# native one. The SDL window, libpng, the tests, tools and benchmarks are native only; the
# web host (src/host/web/) replaces the PNG writer and the private drive.

# The program ends by unwinding to Machine::Run, so C++ exceptions must be on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(PANE_BENCH OFF)

# The private drive and the PNG writer of the native host are replaced by web variants.
function(pane_web_host_sources)
  get_target_property(sources pane_host SOURCES)
  list(FILTER sources EXCLUDE REGEX "/src/host/(Png|PrivateDrive)\\.cpp$")
  set(web ${CMAKE_SOURCE_DIR}/src/host/web)
  list(APPEND sources ${web}/WebPng.cpp ${web}/MemoryDrive.cpp)
  set_property(TARGET pane_host PROPERTY SOURCES ${sources})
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
endfunction()
