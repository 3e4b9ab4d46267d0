# What the settings screen shows: choices, slider, swatch rows.
lumie_add_test(test_settingsrules SOURCES test_settingsrules.cpp LIBS lumie_logic)
