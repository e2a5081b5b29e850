tocsin_gtest(test_szdd SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_test.cpp LIBS platform_szdd)

# Independent peers: mscompress/msexpand are found at run time; libmspack is linked into this test only.
find_path(MSPACK_INCLUDE_DIR mspack.h)
find_library(MSPACK_LIBRARY mspack)
tocsin_gtest(test_szdd_interop SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_interop_test.cpp LIBS platform_szdd
  TIMEOUT 300)
if(MSPACK_INCLUDE_DIR AND MSPACK_LIBRARY)
  target_include_directories(test_szdd_interop PRIVATE ${MSPACK_INCLUDE_DIR})
  target_link_libraries(test_szdd_interop PRIVATE ${MSPACK_LIBRARY})
  target_compile_definitions(test_szdd_interop PRIVATE TOCSIN_HAVE_MSPACK)
endif()

# The szdd tool as a user runs it.
tocsin_gtest(test_szdd_tool SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_tool_test.cpp LIBS platform_szdd)
target_compile_definitions(test_szdd_tool PRIVATE SZDD_TOOL="$<TARGET_FILE:szdd>")
add_dependencies(test_szdd_tool szdd)
