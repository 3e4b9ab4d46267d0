# 設定 and its clip backup menus (offscreen).
lumie_add_test(test_settingsscreen SOURCES test_settingsscreen.cpp test_kit_helpers.h LIBS lumie_ui)
