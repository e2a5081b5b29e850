tocsin_gtest(test_progman SOURCES ${CMAKE_CURRENT_LIST_DIR}/progman_test.cpp LIBS platform_dde)
target_compile_definitions(test_progman PRIVATE DEBIAN_PYTHON="${DEBIAN_PYTHON}")
