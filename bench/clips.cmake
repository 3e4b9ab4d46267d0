# Opening the clips screen on 5,000 clips under 20 labels, against a raw prepared query.
list(APPEND BENCH_SOURCES bench_clips.cpp)
list(APPEND BENCH_LIBS lumie_ui Qt6::Sql)
