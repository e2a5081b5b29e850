tocsin_fuzz(fuzz_progman SOURCES ${CMAKE_CURRENT_LIST_DIR}/progman_fuzz.cpp LIBS installer_progman)
