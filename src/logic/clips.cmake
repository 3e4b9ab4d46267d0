# Clips: clip and label records with their display rules, the reply-check
# rules, and the clips screen's state with its reply check.
list(APPEND LOGIC_SOURCES
  clipitem.h clipitem.cpp
  clipcollection.h clipcollection.cpp
  clipreplycheck.h clipreplycheck.cpp
  clipsstate.h clipsstate.cpp
)
