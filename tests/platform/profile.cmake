tocsin_gtest(test_profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_test.cpp LIBS platform_profile)
