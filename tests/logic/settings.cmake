# What the settings screen shows: choices, slider, swatch rows.
lumie_add_test(test_settingsrules SOURCES test_settingsrules.cpp LIBS lumie_logic)
# The mute rules: kept, changed, imported, bounded.
lumie_add_test(test_muterules SOURCES test_muterules.cpp LIBS lumie_logic)
