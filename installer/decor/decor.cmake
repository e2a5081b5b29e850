# installer_decor: the installer's two drawing controls, the colour fade and the rotated 3D label.
add_library(installer_decor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Canvas.h ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Faces.h
  ${CMAKE_CURRENT_LIST_DIR}/Faces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tcolrfad.h ${CMAKE_CURRENT_LIST_DIR}/Tcolrfad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trotate.h ${CMAKE_CURRENT_LIST_DIR}/Trotate.cpp)
target_include_directories(installer_decor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(installer_decor PUBLIC platform_base Qt6::Gui Qt6::Widgets)
