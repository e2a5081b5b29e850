tocsin_gtest(test_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe_test.cpp LIBS monitor_core)
