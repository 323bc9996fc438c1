# Reads every #include "..." under src/ and fails on each one that runs
# upward through the rooms of the program.
#
#   cmake -DSOURCE_DIR=<repository>/src -P CheckLayers.cmake
#
# The rooms from the top down; rooms on one line are peers and do not include
# each other. A file includes its own room and the rooms below it. Among the
# features, each folder under features/ is a room of its own, and the Linux
# implementations under platform/linux/ sit above the platform interfaces.

set(TARVELO_LEVELS
  "app"
  "settings;onboarding"
  "shell"
  "features"
  "ui"
  "core"
  "platform/linux"
  "platform"
  "models"
  "plugins"
  "protocols;extensions"
  "support")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DSOURCE_DIR=<repository>/src")
endif()

# The room of a path relative to src/ and its level (0 at the top).
function(tarvelo_room_of path out_room out_level)
  set(room "")
  if(path MATCHES "^features/([^/]+)/")
    set(room "features/${CMAKE_MATCH_1}")
    set(level_name "features")
  elseif(path MATCHES "^platform/linux/")
    set(room "platform/linux")
    set(level_name "platform/linux")
  elseif(path MATCHES "^([^/]+)/")
    set(room "${CMAKE_MATCH_1}")
    set(level_name "${CMAKE_MATCH_1}")
  endif()
  set(level -1)
  set(index 0)
  foreach(line IN LISTS TARVELO_LEVELS)
    string(REPLACE ";" "|" names "${line}")
    if(level_name MATCHES "^(${names})$")
      set(level ${index})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out_room} "${room}" PARENT_SCOPE)
  set(${out_level} ${level} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(faults 0)
foreach(file IN LISTS files)
  tarvelo_room_of("${file}" room level)
  if(level EQUAL -1)
    message("${file}: the folder is no room of the program")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    tarvelo_room_of("${included}" included_room included_level)
    if(included_room STREQUAL room)
      continue()
    endif()
    if(included_level EQUAL -1)
      message("${file}:${number}: includes ${included}, which lies in no room of the program")
      math(EXPR faults "${faults} + 1")
    elseif(included_level LESS_EQUAL level)
      message("${file}:${number}: ${room} includes ${included_room} (${included}), which is not below it")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) run upward or sideways between rooms")
endif()
list(LENGTH files count)
message("Every include of the ${count} files under src/ runs downward")
