# Export and import of clips and labels.
lumie_add_test(test_databackup SOURCES test_databackup.cpp LIBS lumie_storage Qt6::Sql)
