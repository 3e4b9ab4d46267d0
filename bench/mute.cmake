# Mute rules: a 10,000-comment topic opened and a 1,000-topic list shown with
# 240 rules against none, and a catastrophic pattern on the painting thread.
list(APPEND BENCH_SOURCES bench_mute.cpp storedtopicrows.h)
list(APPEND BENCH_LIBS lumie_ui lumie_board lumie_demoboard)
