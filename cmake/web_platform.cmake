# The web platform's library: everything of src/platform/web but the page's entry points. The
# web build links it into the page; the native build builds it too, for its tests, with the
# same chip emulation (rowfall_chip) either way.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX ".*/(web_main|script_screens)\\.cpp$")
add_library(rowfall_web STATIC ${WEB_SOURCES})
target_include_directories(rowfall_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(rowfall_web PUBLIC rowfall_headless rowfall_chip rowfall_replay_run
                      PRIVATE rowfall_warnings)
