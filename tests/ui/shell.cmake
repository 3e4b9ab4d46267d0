# Widget tests of the main window: shell, tabs, keys, refresh, geometry (offscreen).
lumie_add_test(test_shell SOURCES test_shell.cpp test_kit_helpers.h LIBS lumie_ui)
# The window is kept on its screen: the shell is tried on a desktop-sized one
# (the offscreen platform's own is 800 pixels wide).
set_tests_properties(test_shell PROPERTIES ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen-1920x1080.json;QT_LOGGING_RULES=lumie.*.debug=false")
