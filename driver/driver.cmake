# The run command: the application on the simulated desktop, with its script
# player. The default desktop file is built in and also copied beside the
# executable, so the program finds it wherever it is started from.
file(GLOB _driver_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/driver/*.cpp)
list(FILTER _driver_srcs EXCLUDE REGEX ".*/main\\.cpp$")

set(_desktop_json ${CMAKE_CURRENT_SOURCE_DIR}/examples/desktop.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_desktop_json})
file(READ ${_desktop_json} QUORVANT_DEFAULT_DESKTOP_JSON)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/driver/DefaultDesktop.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/DefaultDesktop.cpp @ONLY)

add_library(quorvant_driver STATIC ${_driver_srcs}
            ${CMAKE_CURRENT_BINARY_DIR}/generated/DefaultDesktop.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/prefhost/HostScript.cpp)
target_link_libraries(quorvant_driver PUBLIC quorvant_app platform_sim)
add_executable(quorvant driver/main.cpp)
target_link_libraries(quorvant PRIVATE quorvant_driver)
# The run command starts the preferences host beside it (`open preferences`).
if(TARGET quorvant-preferences)
  add_dependencies(quorvant quorvant-preferences)
endif()
add_custom_command(TARGET quorvant POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_desktop_json}
                           $<TARGET_FILE_DIR:quorvant>/desktop.json)
