# The SQLite store and the storage functions of api_service.
list(APPEND STORAGE_SOURCES
  dbvalue.h dbrows.h dbrows.cpp
  dbconverters.h dbconverters.cpp
  appdatabase.h appdatabase.cpp appdatabasereads.cpp appdatabaseschema.cpp dbcolumns.h
  storageapi.h storageapi.cpp importedclip.h
  sqldriverpreload.h sqldriverpreload.cpp
  storechanges.h archiveindex.h archiveindex.cpp archiveindexworker.h archiveindexworker.cpp archiveindexdocs.h
  archiveindexbuild.cpp archiveindexquery.cpp
)
