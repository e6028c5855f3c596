# Shared build conventions: one warnings target, one precompiled header per
# flavour (logic, widgets, tests) built once and reused by every target of that
# flavour, moc only where a file declares a Qt object, and a helper that turns
# an area folder into its logic and page libraries.

add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wfloat-equal)

# The heavy third-party headers. A header image is only reused by targets that
# compile with the donor's flags, so each flavour has one donor: a library of one
# empty file for the logic and page flavours (it links nothing of ours, so no
# library waits on another for its header image) and the first test program for
# the tests. -Winvalid-pch makes a mismatch visible instead of silently slow.
set(VELMORA_PCH_LOGIC
  <nlohmann/json.hpp> <string> <vector> <map> <optional> <functional>
  <QString> <QDateTime> <QDir> <QFileInfo>)
# The widgets the pages use most, named one by one. Measured from a fresh clone,
# the umbrella <QtWidgets> (an image of 321 MB against 188 MB) made the whole
# build 0.3 CPU-minutes slower and its tree 0.13 GB larger.
set(VELMORA_PCH_WIDGETS ${VELMORA_PCH_LOGIC}
  <QWidget> <QLabel> <QPushButton> <QLineEdit> <QComboBox> <QGroupBox>
  <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QTableView> <QHeaderView>
  <QAbstractTableModel> <QItemSelectionModel> <QDialog> <QDialogButtonBox>
  <QTimer> <QFont>)
set(VELMORA_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h> ${VELMORA_PCH_LOGIC})

add_library(velmora_pch_logic OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_donor.cpp)
target_link_libraries(velmora_pch_logic PRIVATE Qt6::Core Qt6::Gui Qt6::Network nlohmann_json::nlohmann_json
                      velmora_warnings)
add_library(velmora_pch_widgets OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch_donor.cpp)
target_link_libraries(velmora_pch_widgets PRIVATE Qt6::Widgets Qt6::Gui Qt6::Network nlohmann_json::nlohmann_json
                      velmora_warnings)
set_property(GLOBAL PROPERTY VELMORA_PCH_LOGIC_DONOR velmora_pch_logic)
set_property(GLOBAL PROPERTY VELMORA_PCH_WIDGETS_DONOR velmora_pch_widgets)

# velmora_pch(TARGET FLAVOUR): FLAVOUR is LOGIC, WIDGETS or TESTS.
function(velmora_pch target flavour)
  get_property(donor GLOBAL PROPERTY VELMORA_PCH_${flavour}_DONOR)
  if(NOT donor)
    set_property(GLOBAL PROPERTY VELMORA_PCH_${flavour}_DONOR ${target})
    set(donor ${target})
  endif()
  if(target STREQUAL donor)
    target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_${flavour}})
  else()
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
velmora_pch(velmora_pch_logic LOGIC)
velmora_pch(velmora_pch_widgets WIDGETS)

# velmora_automoc(TARGET SOURCES...): moc runs only for targets one of whose
# files declares a Qt object.
function(velmora_automoc target)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.h$")
      file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET")
      if(hits)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        return()
      endif()
    endif()
  endforeach()
endfunction()

# velmora_area(NAME [DEPENDS libs...] [UI_DEPENDS libs...])
#
# Sources in src/NAME/ whose file names end in _tab, _dialog or _dialogs, or
# which sit in a ui/ subfolder, form NAME_ui (Qt Widgets); the rest form NAME
# (no Widgets). Either library is skipped when it has no sources.
function(velmora_area NAME)
  cmake_parse_arguments(A "" "" "DEPENDS;UI_DEPENDS" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(logic "")
  set(pages "")
  foreach(f IN LISTS all)
    get_filename_component(stem ${f} NAME_WE)
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${f})
    if(stem MATCHES "_(tab|dialog|dialogs)$" OR rel MATCHES "^ui/")
      list(APPEND pages ${f})
    else()
      list(APPEND logic ${f})
    endif()
  endforeach()
  if(logic)
    add_library(${NAME} STATIC ${logic})
    target_include_directories(${NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${NAME} PUBLIC Qt6::Core nlohmann_json::nlohmann_json ${A_DEPENDS}
                          PRIVATE velmora_warnings)
    velmora_automoc(${NAME} ${logic})
    velmora_pch(${NAME} LOGIC)
  endif()
  if(pages)
    add_library(${NAME}_ui STATIC ${pages})
    target_include_directories(${NAME}_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(logic)
      target_link_libraries(${NAME}_ui PUBLIC ${NAME})
    endif()
    target_link_libraries(${NAME}_ui PUBLIC Qt6::Widgets nlohmann_json::nlohmann_json ${A_UI_DEPENDS}
                          PRIVATE velmora_warnings)
    velmora_automoc(${NAME}_ui ${pages})
    velmora_pch(${NAME}_ui WIDGETS)
  endif()
endfunction()
