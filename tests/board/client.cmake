# The board client against the in-process demo board on loopback.
lumie_add_test(test_apiservice SOURCES test_apiservice.cpp LIBS lumie_board lumie_demoboard)
lumie_add_test(test_startup SOURCES test_startup.cpp LIBS lumie_board lumie_demoboard)
