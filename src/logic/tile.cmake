# Comment presentation rules: link spans, vote bar geometry, popover placement.
list(APPEND LOGIC_SOURCES
  linkspans.h linkspans.cpp
  votebargeometry.h votebargeometry.cpp
  popoverplacement.h popoverplacement.cpp
)
