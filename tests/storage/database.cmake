lumie_add_test(test_database SOURCES test_database.cpp LIBS lumie_storage)
