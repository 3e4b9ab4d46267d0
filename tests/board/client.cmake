# The board client against the in-process demo board on loopback.
lumie_add_test(test_apiservice SOURCES test_apiservice.cpp LIBS lumie_board lumie_demoboard)
lumie_add_test(test_startup SOURCES test_startup.cpp LIBS lumie_board lumie_demoboard)
# Every request the app makes against every fault the demo board can play.
lumie_add_test(test_faultmatrix SOURCES test_faultmatrix.cpp LIBS lumie_board lumie_demoboard)
