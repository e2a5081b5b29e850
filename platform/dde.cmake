# platform_dde: the DDE client conversation, in-process servers, and the program-group server.
add_library(platform_dde STATIC
  ${CMAKE_CURRENT_LIST_DIR}/dde.cpp ${CMAKE_CURRENT_LIST_DIR}/dde.h
  ${CMAKE_CURRENT_LIST_DIR}/progman.cpp ${CMAKE_CURRENT_LIST_DIR}/progman.h)
target_include_directories(platform_dde PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_dde PUBLIC platform_base platform_profile Qt6::Core)
