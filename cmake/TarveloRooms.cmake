# Every room of src/ is one static library that links only the rooms below it
# (CheckLayers.cmake names the order), so a call that runs upward does not
# link.

# The Qt modules every room may use; the ones only a single facility needs
# (camera, positioning) are linked by that facility's room alone.
add_library(tarvelo_qt INTERFACE)
target_link_libraries(tarvelo_qt INTERFACE
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::DBus Qt6::Svg)
target_include_directories(tarvelo_qt INTERFACE
  ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)

# The Qt headers nearly every file reads.
set(TARVELO_PCH_HEADERS
  <QByteArray> <QColor> <QDateTime> <QDebug> <QFont> <QHash> <QIcon> <QLabel>
  <QList> <QObject> <QPainter> <QPointer> <QSet> <QString> <QStringList>
  <QTimer> <QUrl> <QVariant> <QWidget> <functional> <memory> <optional>)

# The precompiled headers, built once and reused by every room.
add_library(tarvelo_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(tarvelo_pch PUBLIC tarvelo_qt)
if(TARVELO_PCH)
  target_precompile_headers(tarvelo_pch PUBLIC ${TARVELO_PCH_HEADERS})
endif()

function(tarvelo_use_pch target)
  if(TARVELO_PCH)
    target_precompile_headers(${target} REUSE_FROM tarvelo_pch)
  endif()
endfunction()

# tarvelo_room(<target> <folder under src> [LINKS <targets>...])
function(tarvelo_room target folder)
  cmake_parse_arguments(ROOM "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC tarvelo_qt ${ROOM_LINKS})
  tarvelo_use_pch(${target})
endfunction()
