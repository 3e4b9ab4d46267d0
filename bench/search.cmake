# Searching a stored topic as the reader types.
list(APPEND BENCH_SOURCES bench_search.cpp storedtopicrows.h)
list(APPEND BENCH_LIBS lumie_logic lumie_storage)
