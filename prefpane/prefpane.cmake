# The preference pane: its classes as a library for the tests, and the
# bundle QuorvantPrefrences.prefPane that the host loads. The module builds
# its own copy of the settings code and takes the platform from the host
# (one platform per process), so its own symbols stay hidden.
file(GLOB _prefpane_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/prefpane/*.cpp)
list(FILTER _prefpane_srcs EXCLUDE REGEX ".*/PaneEntry\\.cpp$")
add_library(prefpane_core STATIC ${_prefpane_srcs})
target_link_libraries(prefpane_core PUBLIC common)

set(QUORVANT_PANE_BUNDLE ${CMAKE_BINARY_DIR}/QuorvantPrefrences.prefPane)
set(QUORVANT_PANE_VERSION "1.0")
add_library(QuorvantPrefrences MODULE ${_prefpane_srcs} prefpane/PaneEntry.cpp
  common/Settings.cpp common/Timer.cpp common/QuorvantInformation.cpp common/DictionaryAdditions.cpp)
target_include_directories(QuorvantPrefrences PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
  $<TARGET_PROPERTY:platform,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(QuorvantPrefrences PROPERTIES PREFIX "" SUFFIX ".so"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${QUORVANT_PANE_BUNDLE}/Contents/Linux)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/prefpane/Info.plist.in ${QUORVANT_PANE_BUNDLE}/Contents/Info.plist @ONLY)
file(GLOB _pane_pictures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/prefpane/Resources/*.png)
file(COPY ${_pane_pictures} DESTINATION ${QUORVANT_PANE_BUNDLE}/Contents/Resources)

# The host: System Preferences on the simulated desktop.
file(GLOB _prefhost_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/prefhost/*.cpp)
if(_prefhost_srcs)
  add_executable(quorvant-preferences ${_prefhost_srcs})
  # Every platform symbol is in the host and exported, whichever the pane needs.
  target_link_libraries(quorvant-preferences PRIVATE
    "-Wl,--whole-archive" $<TARGET_FILE:platform_sim> $<TARGET_FILE:maker_common> $<TARGET_FILE:platform>
    "-Wl,--no-whole-archive" platform_sim maker_common ${CMAKE_DL_LIBS})
  set_target_properties(quorvant-preferences PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(quorvant-preferences QuorvantPrefrences)
endif()
