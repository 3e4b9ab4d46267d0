# The SQLite store and the storage functions of api_service.
list(APPEND STORAGE_SOURCES
  dbvalue.h dbrows.h
  appdatabase.h
  storageapi.h
)
