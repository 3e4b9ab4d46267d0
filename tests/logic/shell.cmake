# Window geometry decisions and the save debounce.
lumie_add_test(test_geometry SOURCES test_geometry.cpp LIBS lumie_logic)
