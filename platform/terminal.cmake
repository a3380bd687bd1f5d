target_sources(zovek_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/terminal_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/termination.cpp
)
