# monitor_core: the monitor's settings file and reachability probe.
add_library(monitor_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wsock.cpp)
target_include_directories(monitor_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(monitor_core PUBLIC platform_base platform_profile Qt6::Core Qt6::Widgets)
