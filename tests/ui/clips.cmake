# The clips screen, label management and the reply check, against the in-process demo board.
lumie_add_test(test_clipsscreen SOURCES test_clipsscreen.cpp LIBS lumie_ui lumie_demoboard)
lumie_add_test(test_clipwatcher SOURCES test_clipwatcher.cpp LIBS lumie_ui lumie_demoboard)
