tocsin_bench(bench_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe.cpp LIBS monitor_core)
