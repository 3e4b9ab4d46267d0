lumie_add_test(test_database SOURCES test_database.cpp test_databaserows.cpp test_databaseapi.cpp LIBS lumie_storage)
# A writer killed at random moments: the database, the clips and the preferences survive.
add_executable(durability_writer durabilitywriter.cpp)
target_link_libraries(durability_writer PRIVATE lumie_storage lumie_warnings)
lumie_add_test(test_durability SOURCES test_durability.cpp LIBS lumie_storage)
target_compile_definitions(test_durability PRIVATE DURABILITY_WRITER="$<TARGET_FILE:durability_writer>")
add_dependencies(test_durability durability_writer)
