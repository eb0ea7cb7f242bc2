# The Qt program ravelin (included by this folder's CMakeLists.txt when the
# Qt program is built). Its start-up is a library of its own, which the
# dialog tests link too.
add_library(ravelin_program STATIC ${CMAKE_CURRENT_LIST_DIR}/ConverterApp.cpp)
target_include_directories(ravelin_program PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ravelin_program PUBLIC ravelin_dialogs)

add_executable(ravelin ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(ravelin PRIVATE ravelin_program)
install(TARGETS ravelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
