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

# The installation media as the build made them (tools/media.cmake); a piece is checked when the build makes it.
tocsin_gtest(test_szdd_media SOURCES ${CMAKE_CURRENT_LIST_DIR}/szdd_media_test.cpp LIBS platform_szdd)
add_dependencies(test_szdd_media media)
target_compile_definitions(test_szdd_media PRIVATE MEDIA_DIR="${CMAKE_BINARY_DIR}/media")
file(GLOB media_help CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Tocsin.hlp)
if(TARGET tocsin)
  target_compile_definitions(test_szdd_media PRIVATE MEDIA_TOCSIN="$<TARGET_FILE:tocsin>")
endif()
if(media_help)
  target_compile_definitions(test_szdd_media PRIVATE MEDIA_HELP="${media_help}")
endif()
if(TARGET setup)
  target_compile_definitions(test_szdd_media PRIVATE MEDIA_SETUP="$<TARGET_FILE:setup>")
endif()
if(MSPACK_INCLUDE_DIR AND MSPACK_LIBRARY)
  target_include_directories(test_szdd_media PRIVATE ${MSPACK_INCLUDE_DIR})
  target_link_libraries(test_szdd_media PRIVATE ${MSPACK_LIBRARY})
  target_compile_definitions(test_szdd_media PRIVATE TOCSIN_HAVE_MSPACK)
endif()
