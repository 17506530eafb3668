# Regenerates MetaDictTables.cpp and AAFIds.h from AAFStore/tables/metadict.json into the build
# folder and fails when they differ from the checked-in files.
# cmake -DPYTHON=... -DSOURCE_DIR=... -DOUT_DIR=... -P GeneratedTablesCheck.cmake
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/scripts/gen_metadict_tables.py --out-dir ${OUT_DIR}
                        ${SOURCE_DIR}/AAFStore/tables/metadict.json
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_metadict_tables.py failed (${rc})")
endif()
foreach(name MetaDictTables.cpp AAFIds.h)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/${name} ${SOURCE_DIR}/AAFStore/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "AAFStore/${name} is not what scripts/gen_metadict_tables.py makes of "
                        "AAFStore/tables/metadict.json; regenerate it with --out-dir AAFStore")
  endif()
endforeach()
