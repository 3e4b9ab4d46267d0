# Reading a stored topic of 10,000 comments.
list(APPEND BENCH_SOURCES bench_reading.cpp storedtopicrows.h)
list(APPEND BENCH_LIBS lumie_storage Qt6::Sql)
