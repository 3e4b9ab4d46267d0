# File cache, preferences, display settings and block lists.
lumie_add_test(test_preferences SOURCES test_preferences.cpp LIBS lumie_storage)
lumie_add_test(test_cache SOURCES test_cache.cpp LIBS lumie_storage)
lumie_add_test(test_settings SOURCES test_settings.cpp LIBS lumie_storage)
lumie_add_test(test_topicstate SOURCES test_topicstate.cpp LIBS lumie_storage)
