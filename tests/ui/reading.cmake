# The topic detail view offscreen against the in-process demo board.
lumie_add_test(test_topicdetailview SOURCES test_topicdetailview.cpp LIBS lumie_ui lumie_demoboard)
# The comment tile: its layout, hit areas and callbacks, offscreen.
lumie_add_test(test_commenttile SOURCES test_commenttile.cpp LIBS lumie_ui)
# What the topic view does with one comment: previews, replies, votes, go-to-anchor, clip and hide.
lumie_add_test(test_topicdetailcomments SOURCES test_topicdetailcomments.cpp LIBS lumie_ui lumie_demoboard)
# Every hand-off to the browser, seen through the desktop's URL handlers.
lumie_add_test(test_browserhandoff SOURCES test_browserhandoff.cpp ../common/urlrecorder.h LIBS lumie_ui lumie_demoboard)
# The topic view when the board fails: empty state, retries, kept comments, votes.
lumie_add_test(test_topicdetailfaults SOURCES test_topicdetailfaults.cpp LIBS lumie_ui lumie_demoboard)
# Moving through a topic: jumps, unread, keys, leaving, in-topic search (offscreen, real shell for the tab keys).
lumie_add_test(test_topicnavigation SOURCES test_topicnavigation.cpp LIBS lumie_ui lumie_demoboard)
# Pages far from sight release their tiles and come back whole.
lumie_add_test(test_pagerelease SOURCES test_pagerelease.cpp LIBS lumie_ui lumie_demoboard)
# The reading view's parts on their own, over a plain page (readingpartsfixture.h).
lumie_add_test(test_topicpager SOURCES test_topicpager.cpp readingpartsfixture.h LIBS lumie_ui lumie_demoboard)
lumie_add_test(test_commentreturn SOURCES test_commentreturn.cpp readingpartsfixture.h LIBS lumie_ui lumie_demoboard)
lumie_add_test(test_topicnavigator SOURCES test_topicnavigator.cpp readingpartsfixture.h LIBS lumie_ui lumie_demoboard)
lumie_add_test(test_intopicsearch SOURCES test_intopicsearch.cpp readingpartsfixture.h LIBS lumie_ui lumie_demoboard)
lumie_add_test(test_commentactions SOURCES test_commentactions.cpp readingpartsfixture.h ../common/urlrecorder.h
               LIBS lumie_ui lumie_demoboard)
# Mute rules where the reader is: collapsed comments in every open view, the preview, replies, search hits,
# a muted topic in 新着, 設定 → ミュート.
lumie_add_test(test_mute SOURCES test_mute.cpp LIBS lumie_ui lumie_demoboard)
# Reading from the keyboard and the clipboard: the focused comment, its keys, Ctrl+C, the copy entries, names for a screen reader.
lumie_add_test(test_keyboardreading SOURCES test_keyboardreading.cpp LIBS lumie_ui lumie_demoboard)
