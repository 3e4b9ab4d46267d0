# File cache, preferences, display settings and block lists.
list(APPEND STORAGE_SOURCES
  cacheservice.h cacheservice.cpp
  preferences.h preferences.cpp
  topicstatestore.h topicstatestore.cpp
  settingsservice.h settingsservice.cpp
  blockservice.h blockservice.cpp
)
