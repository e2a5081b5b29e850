# The helper runs the probe inside network namespaces and on a real X display.
add_executable(probe_helper ${CMAKE_CURRENT_LIST_DIR}/probe_helper.cpp)
target_link_libraries(probe_helper PRIVATE monitor_core Qt6::Widgets Qt6::Test)
tocsin_executable(probe_helper)
set_target_properties(probe_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)

tocsin_gtest(test_probe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe_test.cpp ${CMAKE_CURRENT_LIST_DIR}/probe_netns_test.cpp
  LIBS monitor_core)
add_dependencies(test_probe probe_helper)
target_compile_definitions(test_probe PRIVATE PROBE_HELPER="$<TARGET_FILE:probe_helper>")

add_test(NAME ProbeInput.ClickDuringACheckIsThrownAwayUnderX
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/with-x $<TARGET_FILE:probe_helper> input-x)
# libxkbcommon-x11 hands strndup a buffer without a terminator, which strict string checks report.
set_tests_properties(ProbeInput.ClickDuringACheckIsThrownAwayUnderX PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=0")
