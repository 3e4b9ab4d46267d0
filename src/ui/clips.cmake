# Clips: the clips screen with its cards, label chips and reply banner, and label management.
list(APPEND UI_SOURCES
  clips/clipcard.h clips/clipcard.cpp
  clips/cliplabelbar.h clips/cliplabelbar.cpp
  clips/clipreplybanner.h clips/clipreplybanner.cpp
  clips/clipsscreen.h clips/clipsscreen.cpp
  clips/labelmanagementscreen.h clips/labelmanagementscreen.cpp
)
