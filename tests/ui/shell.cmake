# Widget tests of the main window: shell, tabs, keys, refresh, geometry (offscreen).
lumie_add_test(test_shell SOURCES test_shell.cpp test_kit_helpers.h LIBS lumie_ui)
