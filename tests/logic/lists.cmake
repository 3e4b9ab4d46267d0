# Topic tile rules, the tile controller and the tile state.
lumie_add_test(test_topictile SOURCES test_topictile.cpp LIBS lumie_logic)
# 履歴's check, the history panel and the board search, against the demo board.
lumie_add_test(test_history SOURCES test_history.cpp LIBS lumie_logic lumie_demoboard)
