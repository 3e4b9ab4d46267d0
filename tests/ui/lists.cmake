# The topic list screen and its tiles against the in-process demo board.
lumie_add_test(test_lists SOURCES test_lists.cpp LIBS lumie_ui lumie_demoboard)
# 履歴, 検索 and the history panel against the in-process demo board.
lumie_add_test(test_historyscreens SOURCES test_historyscreens.cpp test_kit_helpers.h LIBS lumie_ui lumie_demoboard)
# 検索's 保存済み side: the archive index searched while typing.
lumie_add_test(test_archivesearch SOURCES test_archivesearch.cpp test_kit_helpers.h LIBS lumie_ui)
# A topic row's layout from the fonts, without a window.
lumie_add_test(test_topictilelayout SOURCES test_topictilelayout.cpp LIBS lumie_ui)
# The lists from the keyboard and to assistive technology.
lumie_add_test(test_keyboard SOURCES test_keyboard.cpp test_kit_helpers.h LIBS lumie_ui lumie_demoboard)
