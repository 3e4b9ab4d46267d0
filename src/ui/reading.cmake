# Reading a topic: the paged detail view, its comment actions and its openers.
list(APPEND UI_SOURCES
  reading/topicdetailpage.h reading/topicdetailpage.cpp
  reading/pagestrip.h reading/pagestrip.cpp
  reading/topicdetailview.h reading/topicdetailview.cpp reading/topicdetailrestore.cpp
  reading/topicdetailcomments.cpp
  reading/topicdetailnavigation.cpp reading/topicdetailsearch.cpp
  reading/topicsearchresults.h reading/topicsearchresults.cpp
  reading/topicsearchrail.h reading/topicsearchrail.cpp
  reading/topicsearchmodal.h reading/topicsearchmodal.cpp
  reading/topicdetailscreen.h reading/topicdetailscreen.cpp
)
# The comment tile and its views.
list(APPEND UI_SOURCES
  reading/commentlayout.h reading/commentlayout.cpp
  reading/commenttile.h reading/commenttile.cpp
  reading/anchorpreview.h reading/anchorpreview.cpp
  reading/replylist.h reading/replylist.cpp
  reading/imageviewer.h reading/imageviewer.cpp
  reading/votebar.h reading/votebar.cpp
  reading/urlpreview.h reading/urlpreview.cpp
  reading/anchorchips.h reading/anchorchips.cpp
)
