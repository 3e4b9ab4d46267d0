# Reading a topic: the paged detail view, its comment actions and its openers.
list(APPEND UI_SOURCES
  reading/topicdetailpage.h reading/topicdetailpage.cpp
  reading/pagestrip.h reading/pagestrip.cpp
  reading/readingcontext.h
  reading/topicdetailview.h reading/topicdetailview.cpp
  reading/topicdetailheader.h reading/topicdetailheader.cpp
  reading/pagecontrols.h reading/pagecontrols.cpp
  reading/topicemptypage.h reading/topicemptypage.cpp
  reading/pagekeys.h reading/pagekeys.cpp
  reading/topicpager.h reading/topicpager.cpp
  reading/commentreturn.h reading/commentreturn.cpp
  reading/topicnavigator.h reading/topicnavigator.cpp
  reading/intopicsearch.h reading/intopicsearch.cpp
  reading/commentactions.h reading/commentactions.cpp
  reading/commentcopy.h reading/commentcopy.cpp
  reading/commentfocus.h reading/commentfocus.cpp
  reading/readingkeys.h reading/readingkeys.cpp
  reading/topicsearchresults.h reading/topicsearchresults.cpp
  reading/topicsearchrail.h reading/topicsearchrail.cpp
  reading/topicsearchmodal.h reading/topicsearchmodal.cpp
  reading/topicdetailscreen.h reading/topicdetailscreen.cpp
)
# The comment tile and its views.
list(APPEND UI_SOURCES
  reading/commentlayout.h reading/commentlayout.cpp
  reading/commenttile.h reading/commenttile.cpp
  reading/commenttileaccessible.h reading/commenttileaccessible.cpp
  reading/commentpaint.h reading/commentpaint.cpp
  reading/tileselection.h reading/tileselection.cpp
  reading/tilehover.h reading/tilehover.cpp
  reading/anchorpreview.h reading/anchorpreview.cpp
  reading/replylist.h reading/replylist.cpp
  reading/imageviewer.h reading/imageviewer.cpp
  reading/votebar.h reading/votebar.cpp
  reading/urlpreview.h reading/urlpreview.cpp
  reading/anchorchips.h reading/anchorchips.cpp
)
