tocsin_gtest(test_decor_fade SOURCES ${CMAKE_CURRENT_LIST_DIR}/decor_fade_test.cpp LIBS installer_decor)
tocsin_gtest(test_decor_label SOURCES ${CMAKE_CURRENT_LIST_DIR}/decor_label_test.cpp LIBS installer_decor)
