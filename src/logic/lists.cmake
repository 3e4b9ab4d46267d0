# Topic lists: tile rules and state, the tile controller, the list screen's logic.
list(APPEND LOGIC_SOURCES
  topictileactions.h
  topictiledata.h topictiledata.cpp
  topictilecontroller.h topictilecontroller.cpp
  topictilestate.h topictilestate.cpp
  topicliststate.h topicliststate.cpp
)
