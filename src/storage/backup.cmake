# Export and import of clips and labels.
list(APPEND STORAGE_SOURCES databackupservice.h databackupservice.cpp clipimportjob.h clipimportjob.cpp)
