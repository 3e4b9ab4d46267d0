# File cache, preferences, display settings and block lists.
list(APPEND STORAGE_SOURCES
  cacheservice.h cacheservice.cpp
  preferences.h preferences.cpp
  topicstatestore.h topicstatestore.cpp
  settingsservice.h settingsservice.cpp
  desktopsettings.h desktopsettings.cpp
  blockservice.h blockservice.cpp
  mutestore.h mutestore.cpp
)
# The writes every quit performs first.
list(APPEND STORAGE_SOURCES pendingwrites.h pendingwrites.cpp)
