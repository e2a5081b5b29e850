# monitor_forms: the monitor's windows (status window, face, setup dialog, About box, help) and its start-up;
# tocsin: the program. The layouts (.ui) and pictures live in resources/.
add_library(monitor_forms STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Smiley.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpinEdit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/About.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpViewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Program.cpp
  ${CMAKE_SOURCE_DIR}/resources/monitor.qrc)
target_include_directories(monitor_forms PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(monitor_forms PUBLIC monitor_core platform_base Qt6::Widgets)
target_compile_definitions(monitor_forms PRIVATE TOCSIN_VERSION="${PROJECT_VERSION}")

add_executable(tocsin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tocsin PRIVATE monitor_forms)
tocsin_executable(tocsin)

# The help file lies beside the program, where Help looks for it.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/Tocsin.hlp
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/Tocsin.hlp ${CMAKE_BINARY_DIR}/bin/Tocsin.hlp
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/Tocsin.hlp
  COMMENT "Copying Tocsin.hlp beside the monitor")
add_custom_target(tocsin_help ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/Tocsin.hlp)
add_dependencies(tocsin tocsin_help)
