# Settings screen rules: background choices, slider range, swatch placement.
list(APPEND LOGIC_SOURCES
  settingsrules.h settingsrules.cpp
  muterules.h muterules.cpp
)
