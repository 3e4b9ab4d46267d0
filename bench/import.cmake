# Importing a 50,000-clip backup off the thread that paints.
list(APPEND BENCH_SOURCES bench_import.cpp)
list(APPEND BENCH_LIBS lumie_storage Qt6::Sql)
