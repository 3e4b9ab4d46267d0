# Topic tile rules, the tile controller and the tile state.
lumie_add_test(test_topictile SOURCES test_topictile.cpp LIBS lumie_logic)
