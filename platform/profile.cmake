# platform_profile: profile (INI) files, read and written as the Windows profile functions do, and the
# atomic file replacement that every writer of a file uses.
add_library(platform_profile STATIC ${CMAKE_CURRENT_LIST_DIR}/profile.cpp ${CMAKE_CURRENT_LIST_DIR}/atomicfile.cpp)
target_include_directories(platform_profile PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_profile PUBLIC platform_base Qt6::Core)
