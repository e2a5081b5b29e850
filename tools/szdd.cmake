# szdd: the build-time SZDD compressor and expander that makes the installation media.
add_executable(szdd ${CMAKE_CURRENT_LIST_DIR}/szdd/main.cpp)
target_link_libraries(szdd PRIVATE platform_szdd platform_profile)
tocsin_executable(szdd)
