# installer_progman: the installer's conversations with the program manager.
add_library(installer_progman STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProgManConv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgManConv.h)
target_include_directories(installer_progman PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(installer_progman PUBLIC platform_dde)
