# The Qt program ravelin (included by this folder's CMakeLists.txt when the
# Qt program is built).
add_executable(ravelin
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConverterApp.cpp)
target_include_directories(ravelin PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ravelin PRIVATE ravelin_dialogs)
install(TARGETS ravelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
