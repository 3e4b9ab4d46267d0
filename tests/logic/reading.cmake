# Reading a topic: the detail controller (against the demo board), the
# reading position, the measurer and the detail view's rules.
lumie_add_test(test_topicdetail SOURCES test_topicdetail.cpp LIBS lumie_logic lumie_demoboard)
lumie_add_test(test_readingposition SOURCES test_readingposition.cpp LIBS lumie_logic)
lumie_add_test(test_measurer SOURCES test_measurer.cpp LIBS lumie_logic)
lumie_add_test(test_topicpages SOURCES test_topicpages.cpp LIBS lumie_logic)
# Moving through a topic: unread targets, jump numbers, in-topic search hits.
lumie_add_test(test_navigationrules SOURCES test_navigationrules.cpp LIBS lumie_logic)
# A comment as text: the copied plain form, its web address, its screen-reader name.
lumie_add_test(test_commenttext SOURCES test_commenttext.cpp LIBS lumie_logic)
