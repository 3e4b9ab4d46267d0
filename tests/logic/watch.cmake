# The background watch's schedule, on an injected clock.
lumie_add_test(test_backgroundwatch SOURCES test_backgroundwatch.cpp LIBS lumie_logic)
