tocsin_gtest(test_dde SOURCES ${CMAKE_CURRENT_LIST_DIR}/dde_test.cpp LIBS platform_dde)
