# The offline title, genre and relation tables: a host tool packs the text tables into zlib
# streams and writes them as a C++ source that is compiled into the program's library.
set(_offline_dir ${CMAKE_SOURCE_DIR}/resources/offline)
add_executable(tablepack ${_offline_dir}/tablepack.cpp)
target_link_libraries(tablepack PRIVATE sorvane_options ZLIB::ZLIB)
set_target_properties(tablepack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(_offline_tables XG XN XR)
set(_offline_inputs)
set(_offline_args)
foreach(_t IN LISTS _offline_tables)
  list(APPEND _offline_inputs ${_offline_dir}/${_t}.txt)
  list(APPEND _offline_args ${_t}=${_offline_dir}/${_t}.txt)
endforeach()
set(SORVANE_OFFLINE_TABLES_CPP ${CMAKE_BINARY_DIR}/generated/OfflineTables.cpp)
add_custom_command(
  OUTPUT ${SORVANE_OFFLINE_TABLES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND tablepack --cpp ${SORVANE_OFFLINE_TABLES_CPP} ${_offline_args}
  DEPENDS tablepack ${_offline_inputs}
  COMMENT "Packing the offline anime tables"
  VERBATIM)
