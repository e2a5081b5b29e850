tocsin_gtest(test_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp LIBS monitor_core)
