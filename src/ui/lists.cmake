# Topic lists: the topic tile, the 新着/人気 list screen, 履歴, 検索 and the
# history panel.
list(APPEND UI_SOURCES
  lists/topictile.h lists/topictile.cpp
  lists/topictilelayout.h lists/topictilelayout.cpp
  lists/topiclistscreen.h lists/topiclistscreen.cpp
  lists/topictilecolumn.h lists/topictilecolumn.cpp
  lists/listparts.h lists/listparts.cpp
  lists/favoritesscreen.h lists/favoritesscreen.cpp
  lists/searchscreen.h lists/searchscreen.cpp
  lists/archivesearchpane.h lists/archivesearchpane.cpp
  lists/historypanel.h lists/historypanel.cpp
)
