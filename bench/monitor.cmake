# The monitor against a minimal Qt Widgets program: start-up to first paint, peak memory, idle cost.
# The two programs it starts are helpers, kept out of bench/bin (which bench/run runs).
if(TARGET monitor_forms)
  add_executable(bench_minimal_qt ${CMAKE_CURRENT_LIST_DIR}/minimal_qt.cpp)
  target_link_libraries(bench_minimal_qt PRIVATE Qt6::Widgets)
  add_executable(bench_tocsin ${CMAKE_CURRENT_LIST_DIR}/tocsin_instrumented.cpp)
  target_link_libraries(bench_tocsin PRIVATE monitor_forms)
  foreach(helper bench_minimal_qt bench_tocsin)
    tocsin_executable(${helper})
    set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/helpers)
  endforeach()

  tocsin_bench(bench_monitor SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_bench.cpp LIBS Qt6::Core)
  target_compile_definitions(bench_monitor PRIVATE
    MINIMAL_QT="$<TARGET_FILE:bench_minimal_qt>" TOCSIN_INSTRUMENTED="$<TARGET_FILE:bench_tocsin>")
  add_dependencies(bench_monitor bench_minimal_qt bench_tocsin)
endif()
