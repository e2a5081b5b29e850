# SZDD expansion against libmspack's, compression and size against mscompress's.
find_path(MSPACK_BENCH_INCLUDE_DIR mspack.h)
find_library(MSPACK_BENCH_LIBRARY mspack)
if(MSPACK_BENCH_INCLUDE_DIR AND MSPACK_BENCH_LIBRARY)
  tocsin_bench(bench_szdd SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_bench.cpp LIBS platform_szdd ${MSPACK_BENCH_LIBRARY})
  target_include_directories(bench_szdd PRIVATE ${MSPACK_BENCH_INCLUDE_DIR})
else()
  message(WARNING "libmspack not found: bench_szdd is not built")
endif()
