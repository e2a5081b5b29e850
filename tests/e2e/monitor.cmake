# The real monitor under Xvfb and openbox, driven by xdotool; screenshots kept in artefacts/.
if(TARGET tocsin)
  add_test(NAME e2e_monitor
    COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-x ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/monitor_e2e.py
            $<TARGET_FILE:tocsin> ${CMAKE_BINARY_DIR}/artefacts ${CMAKE_SOURCE_DIR}/resources)
  # libxkbcommon's keymap reading trips strict_string_checks under AddressSanitizer; nothing of ours.
  set_tests_properties(e2e_monitor PROPERTIES TIMEOUT 180 LABELS e2e SKIP_RETURN_CODE 77
    ENVIRONMENT "ASAN_OPTIONS=strict_string_checks=0")
endif()
