# Shell logic: where the window opens and when its geometry is saved.
list(APPEND LOGIC_SOURCES
  windowgeometry.h windowgeometry.cpp
)
