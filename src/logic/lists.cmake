# Topic lists: tile rules and state, the tile controller, the list screen's logic.
list(APPEND LOGIC_SOURCES
  topictileactions.h
  topictiledata.h topictiledata.cpp
  topictilecontroller.h topictilecontroller.cpp
  topictilestate.h topictilestate.cpp
  topicliststate.h topicliststate.cpp
  topicmute.h topicmute.cpp
)
# History and search: the watched topics with their new-comment check, the
# history panel, the board search with its pages.
list(APPEND LOGIC_SOURCES
  watchedtopics.h watchedtopics.cpp
  favoritesstate.h favoritesstate.cpp
  historypanelstate.h historypanelstate.cpp
  searchstate.h searchstate.cpp
  archivesearchstate.h archivesearchstate.cpp
)
