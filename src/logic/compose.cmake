# Writing a comment: the composer's rules and the hand-off page to the board's form.
list(APPEND LOGIC_SOURCES
  composerules.h composerules.cpp
  posthandoff.h posthandoff.cpp
)
