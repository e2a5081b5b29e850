tocsin_gtest(test_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp LIBS platform_base)
