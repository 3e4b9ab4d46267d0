# The board client: board configuration, the API base, HTTP, api_service and the start-up block.
list(APPEND BOARD_SOURCES
  boardconfig.h boardconfig.cpp
  appconfig.h appconfig.cpp
  http.h http.cpp httpbody.cpp
  apiservice.h apiservice.cpp commentpage.cpp
  startup.h startup.cpp
  imageloader.h imageloader.cpp
)
