tocsin_fuzz(fuzz_szdd SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_fuzz.cpp LIBS platform_szdd)
