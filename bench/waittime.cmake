if(TARGET installer_forms)
  tocsin_bench(bench_waittime SOURCES ${CMAKE_CURRENT_LIST_DIR}/waittime.cpp LIBS installer_forms)
endif()
