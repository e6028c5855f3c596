# Shared build conventions: one warnings target, one precompiled header set,
# and a helper that turns an area folder into its logic and page libraries.

add_library(velmora_warnings INTERFACE)
target_compile_options(velmora_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wfloat-equal)

# Precompiled headers for the heavy third-party headers. Logic libraries get
# the Core set; page libraries also get Widgets.
set(VELMORA_PCH_CORE
  <nlohmann/json.hpp> <string> <vector> <map> <optional> <functional>
  <QString> <QDateTime> <QDir> <QFileInfo>)
set(VELMORA_PCH_WIDGETS ${VELMORA_PCH_CORE} <QtWidgets>)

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
    set_target_properties(${NAME} PROPERTIES AUTOMOC ON)
    target_precompile_headers(${NAME} PRIVATE ${VELMORA_PCH_CORE})
  endif()
  if(pages)
    add_library(${NAME}_ui STATIC ${pages})
    target_include_directories(${NAME}_ui PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(logic)
      target_link_libraries(${NAME}_ui PUBLIC ${NAME})
    endif()
    target_link_libraries(${NAME}_ui PUBLIC Qt6::Widgets nlohmann_json::nlohmann_json ${A_UI_DEPENDS}
                          PRIVATE velmora_warnings)
    set_target_properties(${NAME}_ui PROPERTIES AUTOMOC ON)
    target_precompile_headers(${NAME}_ui PRIVATE ${VELMORA_PCH_WIDGETS})
  endif()
endfunction()
