# The terminal bridge and the termination signals, over ncursesw.
set(CURSES_NEED_NCURSES TRUE)
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

set(ZOVEK_TERMINAL_CURSES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/terminal_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_caps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_keys.cpp
)
target_sources(zovek_platform PRIVATE
  ${ZOVEK_TERMINAL_CURSES_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/terminal_colours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termination.cpp
)
# Only the files that include curses see its headers and feature macros.
set_source_files_properties(${ZOVEK_TERMINAL_CURSES_SOURCES} PROPERTIES
  COMPILE_OPTIONS "${CURSES_CFLAGS}")
target_include_directories(zovek_platform SYSTEM PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(zovek_platform PRIVATE ${CURSES_LIBRARIES})

# For tests that speak curses key codes.
set(ZOVEK_CURSES_CFLAGS "${CURSES_CFLAGS}" CACHE INTERNAL "")
set(ZOVEK_CURSES_INCLUDE_DIRS "${CURSES_INCLUDE_DIRS}" CACHE INTERNAL "")
set(ZOVEK_CURSES_LIBRARIES "${CURSES_LIBRARIES}" CACHE INTERNAL "")
