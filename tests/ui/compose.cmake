# The composer page offscreen: drafts, leaving, sending once.
lumie_add_test(test_composepage SOURCES test_composepage.cpp LIBS lumie_ui)
# Writing from the topic view: the action sheet's reply, the menu, the draft
# button, the composer over the shell's keys, and the posted comment found
# on the demo board and clipped.
lumie_add_test(test_topicdetailcompose SOURCES test_topicdetailcompose.cpp LIBS lumie_ui lumie_demoboard)
