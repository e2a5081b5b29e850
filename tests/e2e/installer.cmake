# The real installer from build/media under Xvfb and openbox, one display per case.
if(TARGET setup)
  foreach(case full minimum second-instance chooser-and-error close-during-pause)
    add_test(NAME e2e_installer_${case}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-x ${DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/installer_e2e.py
        ${case} --media ${CMAKE_BINARY_DIR}/media --tocsin ${CMAKE_BINARY_DIR}/bin/tocsin
        --source ${CMAKE_SOURCE_DIR} --artefacts ${CMAKE_BINARY_DIR}/artefacts)
    set_tests_properties(e2e_installer_${case} PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77 LABELS e2e)
  endforeach()
endif()
