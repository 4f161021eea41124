# The replay library (src/replay), shared by the native and the web build. The run's own parts
# (the headless run, its dumps and sound files, the viewer of recordings) need the headless machine and the chip; the rest
# needs only the core. The run is built only for what links it.
file(GLOB REPLAY_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/replay/*.cpp)
set(REPLAY_RUN_SOURCES "")
foreach(name runner dumps sound_file kept_game viewer)
  list(FILTER REPLAY_SOURCES EXCLUDE REGEX ".*/${name}\\.cpp$")
  list(APPEND REPLAY_RUN_SOURCES ${PROJECT_SOURCE_DIR}/src/replay/${name}.cpp)
endforeach()
add_library(rowfall_replay STATIC ${REPLAY_SOURCES})
target_include_directories(rowfall_replay PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(rowfall_replay PUBLIC rowfall_core rowfall_files PRIVATE rowfall_warnings)

add_library(rowfall_replay_run STATIC EXCLUDE_FROM_ALL ${REPLAY_RUN_SOURCES})
target_link_libraries(rowfall_replay_run PUBLIC rowfall_replay rowfall_headless rowfall_chip
                      PRIVATE rowfall_warnings)
