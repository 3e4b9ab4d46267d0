# Storing comment pages in the SQLite store.
list(APPEND BENCH_SOURCES bench_store.cpp)
list(APPEND BENCH_LIBS lumie_board lumie_storage Qt6::Sql)
