tocsin_gtest(test_progmanconv SOURCES ${CMAKE_CURRENT_LIST_DIR}/progmanconv_test.cpp LIBS installer_progman)
