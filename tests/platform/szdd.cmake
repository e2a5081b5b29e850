tocsin_gtest(test_szdd SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_test.cpp LIBS platform_szdd)
