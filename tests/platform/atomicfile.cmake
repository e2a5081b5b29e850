# The atomic file replacement; atomicfile_writer is the child process that the kill test kills.
add_executable(atomicfile_writer ${CMAKE_CURRENT_LIST_DIR}/atomicfile_writer.cpp)
target_link_libraries(atomicfile_writer PRIVATE platform_profile)
tocsin_executable(atomicfile_writer)
set_target_properties(atomicfile_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
tocsin_gtest(test_atomicfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/atomicfile_test.cpp LIBS platform_profile
  TIMEOUT 300)
target_compile_definitions(test_atomicfile PRIVATE ATOMICFILE_WRITER="$<TARGET_FILE:atomicfile_writer>")
add_dependencies(test_atomicfile atomicfile_writer)
