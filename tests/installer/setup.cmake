tocsin_gtest(test_setup
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/setup_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sequence_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/install_run_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lock_test.cpp
  LIBS installer_forms platform_szdd)
