# Fails when the program still carries the screenshot hook's environment variable.
file(STRINGS "${BINARY}" hits REGEX "LUMIE_SCREENSHOT")
if(hits)
  message(FATAL_ERROR "${BINARY} reads LUMIE_SCREENSHOT: the screenshot hook is built in")
endif()
