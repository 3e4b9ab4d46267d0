lumie_add_test(test_database SOURCES test_database.cpp test_databaserows.cpp test_databaseapi.cpp LIBS lumie_storage)
