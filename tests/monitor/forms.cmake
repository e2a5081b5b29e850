tocsin_gtest(test_monitor_forms
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pingform_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setupfrm_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spinedit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/smiley_test.cpp
  LIBS monitor_forms)
target_compile_definitions(test_monitor_forms PRIVATE PROJECT_VERSION="${PROJECT_VERSION}")
# Help looks beside the program: the test binary's directory.
add_custom_command(TARGET test_monitor_forms POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/Tocsin.hlp $<TARGET_FILE_DIR:test_monitor_forms>/Tocsin.hlp)
