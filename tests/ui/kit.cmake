# Widget tests of the interface kit (offscreen).
lumie_add_test(test_kit SOURCES test_kit.cpp test_kit_helpers.h LIBS lumie_ui)
lumie_add_test(test_kit_sheets SOURCES test_kit_sheets.cpp test_kit_helpers.h LIBS lumie_ui)
