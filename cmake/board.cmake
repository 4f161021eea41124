# The shared board of best scores (src/board, the program rowfall-board): proofs in worker
# processes over the replay library's headless run, SQLite or PostgreSQL (libpq), HTTP through Boost.Beast and JSON
# through nlohmann-json, all from Debian. Nothing of SDL.
find_package(Boost 1.74 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)

file(GLOB BOARD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/board/*.cpp)
add_library(rowfall_board STATIC EXCLUDE_FROM_ALL ${BOARD_SOURCES})
target_include_directories(rowfall_board PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(rowfall_board PUBLIC rowfall_scores_proof Boost::headers
                      nlohmann_json::nlohmann_json ZLIB::ZLIB PkgConfig::SQLITE3 PkgConfig::LIBPQ
                      Threads::Threads PRIVATE rowfall_warnings)

add_executable(rowfall-board ${PROJECT_SOURCE_DIR}/tools/rowfall-board/main.cpp)
target_link_libraries(rowfall-board PRIVATE rowfall_board rowfall_warnings)
target_compile_definitions(rowfall-board PRIVATE ROWFALL_VERSION="${PROJECT_VERSION}")
