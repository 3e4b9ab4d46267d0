# Clips: display rules, reply-check rules and notices.
lumie_add_test(test_cliprules SOURCES test_cliprules.cpp LIBS lumie_logic)
