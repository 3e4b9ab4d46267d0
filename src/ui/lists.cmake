# Topic lists: the topic tile and the 新着/人気 list screen.
list(APPEND UI_SOURCES
  lists/topictile.h lists/topictile.cpp
  lists/topiclistscreen.h lists/topiclistscreen.cpp
)
