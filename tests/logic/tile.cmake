# Comment presentation rules: link spans, vote bar geometry, popover placement.
lumie_add_test(test_tilerules SOURCES test_tilerules.cpp LIBS lumie_logic)
