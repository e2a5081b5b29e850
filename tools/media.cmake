# The installation media in ${CMAKE_BINARY_DIR}/media: what setup reads from its own directory.
#   Tocsin.ex_   the monitor, compressed          Tocsin.hl_   the help file, compressed
#   File_id.diz  the description, plain text      setup        the installer (a copy, not a link)
# Each piece is made only when its source exists in this build.
set(TOCSIN_MEDIA_DIR ${CMAKE_BINARY_DIR}/media)
set(media_outputs)

add_custom_command(OUTPUT ${TOCSIN_MEDIA_DIR}/File_id.diz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOCSIN_MEDIA_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/File_id.diz ${TOCSIN_MEDIA_DIR}/File_id.diz
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/File_id.diz
  COMMENT "Media: File_id.diz")
list(APPEND media_outputs ${TOCSIN_MEDIA_DIR}/File_id.diz)

if(TARGET tocsin)
  add_custom_command(OUTPUT ${TOCSIN_MEDIA_DIR}/Tocsin.ex_
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOCSIN_MEDIA_DIR}
    COMMAND szdd compress --name Tocsin.exe $<TARGET_FILE:tocsin> ${TOCSIN_MEDIA_DIR}/Tocsin.ex_
    DEPENDS tocsin szdd
    COMMENT "Media: Tocsin.ex_")
  list(APPEND media_outputs ${TOCSIN_MEDIA_DIR}/Tocsin.ex_)
endif()

# The help file comes with the monitor; the glob notices when it appears.
file(GLOB media_help CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Tocsin.hlp)
if(media_help)
  add_custom_command(OUTPUT ${TOCSIN_MEDIA_DIR}/Tocsin.hl_
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOCSIN_MEDIA_DIR}
    COMMAND szdd compress --name Tocsin.hlp ${media_help} ${TOCSIN_MEDIA_DIR}/Tocsin.hl_
    DEPENDS ${media_help} szdd
    COMMENT "Media: Tocsin.hl_")
  list(APPEND media_outputs ${TOCSIN_MEDIA_DIR}/Tocsin.hl_)
endif()

if(TARGET setup)
  add_custom_command(OUTPUT ${TOCSIN_MEDIA_DIR}/setup
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOCSIN_MEDIA_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:setup> ${TOCSIN_MEDIA_DIR}/setup
    DEPENDS setup
    COMMENT "Media: setup")
  list(APPEND media_outputs ${TOCSIN_MEDIA_DIR}/setup)
endif()

add_custom_target(media ALL DEPENDS ${media_outputs})
