# The web build (emcmake, Debian's emscripten): the game core, the FM chip emulation compiled
# from adplug's sources (ROWFALL_ADPLUG_SOURCE, fetched by scripts/web-deps.sh), rowfall-sim's
# script runner and the web platform, into build/web/: the page, its JavaScript and its
# WebAssembly. scripts/build-web.sh does all of it.
set(ROWFALL_ADPLUG_SOURCE "" CACHE PATH "adplug's chip emulator sources (scripts/web-deps.sh)")
if(NOT EXISTS "${ROWFALL_ADPLUG_SOURCE}/src/nukedopl.c")
  message(FATAL_ERROR "ROWFALL_ADPLUG_SOURCE must name the folder scripts/web-deps.sh prints")
endif()
enable_language(C)

# adplug's Nuked OPL3 core and its wrapper, nothing else of the library; its own code, built
# without the game's warning flags.
add_library(rowfall_web_nukedopl STATIC ${ROWFALL_ADPLUG_SOURCE}/src/nukedopl.c
                                        ${ROWFALL_ADPLUG_SOURCE}/src/nemuopl.cpp)
target_include_directories(rowfall_web_nukedopl SYSTEM PUBLIC ${ROWFALL_ADPLUG_SOURCE}/include
                           PRIVATE ${ROWFALL_ADPLUG_SOURCE}/include/adplug)
target_compile_options(rowfall_web_nukedopl PRIVATE -O3)

# The chip library less its live renderer for SDL's audio thread.
add_library(rowfall_chip STATIC src/chip/opl_chip.cpp src/chip/log_render.cpp
                              src/chip/wav_writer.cpp)
target_include_directories(rowfall_chip PUBLIC src)
target_link_libraries(rowfall_chip PUBLIC rowfall_web_nukedopl rowfall_headless
                      PRIVATE rowfall_warnings)

# The replay library, so that the page records and runs scripts; without the PNG writer
# (src/png), as a page writes no files.
include(cmake/replay.cmake)
target_sources(rowfall_replay_run PRIVATE src/platform/web/script_screens.cpp)

include(cmake/web_platform.cmake)

# The folder to serve: only the page's own files.
set(ROWFALL_WEB_OUTPUT "${CMAKE_BINARY_DIR}/site" CACHE PATH "where the page is written")
set(WEB_OUT ${ROWFALL_WEB_OUTPUT})
# The board name's rule is the board's own (src/scores/board_name.cpp), which the page checks
# its name setting by.
add_executable(rowfall_page src/platform/web/web_main.cpp src/scores/board_name.cpp)
set_target_properties(rowfall_page PROPERTIES OUTPUT_NAME rowfall SUFFIX ".js"
                                              RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT})
target_link_libraries(rowfall_page PRIVATE rowfall_web rowfall_replay_run rowfall_warnings)
target_compile_definitions(rowfall_page PRIVATE ROWFALL_VERSION="${PROJECT_VERSION}")
# Asyncify lets the program's waits (the retrace, a pause's clock) give the thread back to the
# browser; the page starts a run through ccall and asks about it through the plain exports.
target_link_options(rowfall_page PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sINVOKE_RUN=0 "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
)

# The page of our own (emcc writes no HTML here) and its script, beside the module.
foreach(page_file index.html rowfall-page.js rowfall-controls.js rowfall-scores.js rowfall-board.js
                  rowfall-daily.js rowfall-page.css manifest.webmanifest)
  configure_file(src/platform/web/page/${page_file} ${WEB_OUT}/${page_file} COPYONLY)
endforeach()
configure_file(data/icons/hicolor/32x32/apps/rowfall.png ${WEB_OUT}/rowfall.png COPYONLY)
configure_file(data/icons/hicolor/256x256/apps/rowfall.png ${WEB_OUT}/rowfall-256.png COPYONLY)
configure_file(data/icons/hicolor/scalable/apps/rowfall.svg ${WEB_OUT}/rowfall.svg COPYONLY)
# The service worker, named after this build's files; written on every build (it is quick).
add_custom_target(rowfall_page_cache ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${WEB_OUT}
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/src/platform/web/page/service-worker.js.in
          -P ${PROJECT_SOURCE_DIR}/cmake/web_cache.cmake
  COMMENT "Naming the page's build for its service worker" VERBATIM)
add_dependencies(rowfall_page_cache rowfall_page)
