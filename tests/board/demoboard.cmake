# The demo board itself, spoken to over loopback.
lumie_add_test(test_demoboard SOURCES test_demoboard.cpp LIBS lumie_demoboard lumie_core Qt6::Network Qt6::Gui)
