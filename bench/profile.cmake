tocsin_bench(bench_profile SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile.cpp LIBS platform_profile)
