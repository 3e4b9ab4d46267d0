# Reading a topic: the detail controller, the reading position, the measurer
# and the widget-free rules of the detail view.
list(APPEND LOGIC_SOURCES
  topicdetailcontroller.h topicdetailcontroller.cpp
  readingposition.h readingposition.cpp
  variablelistmeasurer.h variablelistmeasurer.cpp
  commentfilters.h commentfilters.cpp
  displayedcomments.h displayedcomments.cpp
  topicpages.h topicpages.cpp
  scrollrestore.h scrollrestore.cpp
  topicsearch.h topicsearch.cpp
  topicnavigation.h topicnavigation.cpp
  commenttext.h commenttext.cpp
)
