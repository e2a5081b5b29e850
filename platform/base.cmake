# platform_base: texts, the message-box wrapper, the application object, fonts and stay-on-top.
add_library(platform_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messagebox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp)
target_include_directories(platform_base PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_base PUBLIC Qt6::Core Qt6::Widgets)
