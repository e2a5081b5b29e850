# platform_szdd: the SZDD codec (byte sources and sinks, LZSS, the container with LZCopy).
add_library(platform_szdd STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lzss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/szdd.cpp)
target_include_directories(platform_szdd PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_szdd PUBLIC Qt6::Core)
# Optimised in every build type: the media build and the tests push megabytes through it.
target_compile_options(platform_szdd PRIVATE $<$<CONFIG:Debug>:-O2>)
