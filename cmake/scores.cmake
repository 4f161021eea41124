# The best scores (src/scores). The table itself (its text, merging, pruning, and the file
# written whole under a lock) needs nothing but the C++ library and files/, so a page can share
# it, a game's identity and a board name's rule; the proof of a score by replaying its recording, the table's
# trust in its lines and the keeping of every game played need the replay library's headless
# run (and nothing of SDL, so that a server of scores can link them).
add_library(rowfall_scores STATIC ${PROJECT_SOURCE_DIR}/src/scores/score_table.cpp
                                  ${PROJECT_SOURCE_DIR}/src/scores/score_file.cpp
                                  ${PROJECT_SOURCE_DIR}/src/scores/game_id.cpp
                                  ${PROJECT_SOURCE_DIR}/src/scores/board_name.cpp)
target_include_directories(rowfall_scores PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(rowfall_scores PUBLIC rowfall_files PRIVATE rowfall_warnings)

add_library(rowfall_scores_proof STATIC ${PROJECT_SOURCE_DIR}/src/scores/proof.cpp
                                        ${PROJECT_SOURCE_DIR}/src/scores/table_trust.cpp
                                        ${PROJECT_SOURCE_DIR}/src/scores/game_history.cpp)
target_link_libraries(rowfall_scores_proof PUBLIC rowfall_scores rowfall_replay_run
                      PRIVATE rowfall_warnings)
