# Writing a comment: finding the reader's posted comment, and the hand-off page posted to the demo board.
lumie_add_test(test_compose SOURCES test_compose.cpp LIBS lumie_logic lumie_demoboard)
