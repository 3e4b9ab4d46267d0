# 設定 and its clip backup menus, and quitting (offscreen).
lumie_add_test(test_settingsscreen SOURCES test_settingsscreen.cpp test_kit_helpers.h LIBS lumie_ui)
lumie_add_test(test_quit SOURCES test_quit.cpp LIBS lumie_ui lumie_demoboard)
