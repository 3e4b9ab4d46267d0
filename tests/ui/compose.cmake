# The composer page offscreen: drafts, leaving, sending once.
lumie_add_test(test_composepage SOURCES test_composepage.cpp LIBS lumie_ui)
