# installer_forms: the installer's backdrop, pages, chooser and install run; setup: the program.
add_library(installer_forms STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Main.h
  ${CMAKE_CURRENT_LIST_DIR}/Welcome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Welcome.h
  ${CMAKE_CURRENT_LIST_DIR}/Install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Install.h
  ${CMAKE_CURRENT_LIST_DIR}/Exitset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exitset.h
  ${CMAKE_CURRENT_LIST_DIR}/DirChooser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DirChooser.h
  ${CMAKE_CURRENT_LIST_DIR}/Pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pages.h
  ${CMAKE_CURRENT_LIST_DIR}/ElidingPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElidingPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/Gauge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gauge.h
  ${CMAKE_CURRENT_LIST_DIR}/Screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Screen.h
  ${CMAKE_CURRENT_LIST_DIR}/Disk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Disk.h
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SingleInstance.h
  ${CMAKE_SOURCE_DIR}/resources/installer.qrc)
# The form headers include their generated ui_*.h, so users of the library need uic's output too.
target_include_directories(installer_forms PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_BINARY_DIR}/installer_forms_autogen/include)
target_link_libraries(installer_forms PUBLIC installer_decor installer_progman platform_szdd platform_profile platform_base
  Qt6::Widgets)

add_executable(setup ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(setup PRIVATE installer_forms)
tocsin_executable(setup)
