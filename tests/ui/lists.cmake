# The topic list screen and its tiles against the in-process demo board.
lumie_add_test(test_lists SOURCES test_lists.cpp LIBS lumie_ui lumie_demoboard)
