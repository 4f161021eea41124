# The web platform's library: everything of src/platform/web but the page's entry points. The
# web build links it into the page; the native build builds it too, for its tests, with the
# same chip emulation (rowfall_chip) either way.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX ".*/(web_main|script_screens)\\.cpp$")
add_library(rowfall_web STATIC ${WEB_SOURCES})
target_include_directories(rowfall_web PUBLIC ${PROJECT_SOURCE_DIR}/src)
# Its recordings name keys as scripts do: the script language comes with rowfall-sim's library
# in the web build and as its own library in the native one.
if(EMSCRIPTEN)
  set(WEB_SCRIPT_LIBRARY rowfall_sim)
else()
  set(WEB_SCRIPT_LIBRARY rowfall_script)
endif()
target_link_libraries(rowfall_web PUBLIC rowfall_headless rowfall_chip ${WEB_SCRIPT_LIBRARY}
                      PRIVATE rowfall_warnings)
