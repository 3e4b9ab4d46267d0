# Widget tests of the interface kit (offscreen).
lumie_add_test(test_kit SOURCES test_kit.cpp kittesthelpers.h LIBS lumie_ui)
