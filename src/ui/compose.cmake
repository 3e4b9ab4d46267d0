# Writing a comment: the composer page and the topic menu.
list(APPEND UI_SOURCES
  reading/commentcomposepage.h reading/commentcomposepage.cpp
  reading/topicmenusheet.h reading/topicmenusheet.cpp
)
