# Each source folder builds two libraries from what it holds:
#   vorn_<folder>     from <folder>/*.cpp     — logic, Qt Core only
#   vorn_<folder>_ui  from <folder>/ui/*.cpp  — windows, Qt Widgets
# so adding a unit is adding its files. DEPENDS names other folders' libraries.
function(vorn_folder_libraries folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;UI_DEPENDS;CORE_LIBS;UI_LIBS" ${ARGN})
  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  file(GLOB qrc_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.qrc)

  add_library(vorn_${folder} STATIC ${core_sources})
  target_include_directories(vorn_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vorn_${folder} PUBLIC Qt6::Core ${ARG_DEPENDS} ${ARG_CORE_LIBS} PRIVATE vorn_warnings vorn_strict_strings)
  if(NOT core_sources)
    target_sources(vorn_${folder} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()

  add_library(vorn_${folder}_ui STATIC ${ui_sources} ${qrc_files})
  set_target_properties(vorn_${folder}_ui PROPERTIES AUTORCC ON)
  target_link_libraries(vorn_${folder}_ui PUBLIC vorn_${folder} Qt6::Widgets ${ARG_UI_DEPENDS} ${ARG_UI_LIBS}
    PRIVATE vorn_warnings vorn_strict_strings)
  if(NOT ui_sources)
    target_sources(vorn_${folder}_ui PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
endfunction()
