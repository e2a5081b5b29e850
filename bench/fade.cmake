tocsin_bench(bench_fade SOURCES ${CMAKE_CURRENT_LIST_DIR}/fade_bench.cpp LIBS installer_decor benchmark::benchmark)
