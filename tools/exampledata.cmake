# Makes the examples' terrain data with the project's tools where it is missing: the
# basicstage height map, the earthstage elevation tile and its world map. Every build runs it
# (target example_data), and so does tools/make-example-data.sh.
# cmake -DROOT=<source tree> -DDEMGEN=<demgen> -DGLOBEGEN=<globegen> [-DGLOBE_ROWS=<rows>]
#       -P exampledata.cmake
# A tile made here is marked with its row count; given GLOBE_ROWS, a tile of another count is
# made anew, and an unmarked tile is the user's own and left alone. Each file is written
# beside and renamed into place, so that two builds at once never leave half of one.

# make(<file> <command...>): runs the command with <file>.partial put for the file.
function(make file)
  get_filename_component(folder "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  string(RANDOM LENGTH 8 tag)
  set(partial "${file}.${tag}.partial")
  string(REPLACE "@OUT@" "${partial}" command "${ARGN}")
  execute_process(COMMAND ${command} RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE "${partial}")
    message(FATAL_ERROR "could not make ${file}")
  endif()
  file(RENAME "${partial}" "${file}")
endfunction()

# The basicstage scenario's height map.
set(dem "${ROOT}/examples/basicstage/generated/harbour.dem")
if(NOT EXISTS "${dem}")
  make("${dem}" "${DEMGEN}" --profiles 40 --resolution 2 --shape basin --base -10
       --amplitude 30 @OUT@)
endif()

# The earthstage scene reads ../../data/globe/elevation_map/g10g from its stage directory and
# world_map_resized.png in it.
set(tile "${ROOT}/data/globe/elevation_map/g10g")
set(rows "${GLOBE_ROWS}")
if(rows STREQUAL "")
  set(rows 1200)
endif()
set(remake FALSE)
if(NOT GLOBE_ROWS STREQUAL "" AND EXISTS "${tile}.generated")
  file(READ "${tile}.generated" marked)
  string(STRIP "${marked}" marked)
  if(NOT marked STREQUAL rows)
    set(remake TRUE)
  endif()
endif()
if(NOT EXISTS "${tile}" OR remake)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo
                  "making a synthetic elevation tile of ${rows} rows: ${tile}")
  make("${tile}" "${GLOBEGEN}" --tile @OUT@ --rows ${rows})
  file(WRITE "${tile}.generated" "${rows}\n")
endif()
set(map "${ROOT}/examples/earthstage/world_map_resized.png")
if(NOT EXISTS "${map}")
  make("${map}" "${GLOBEGEN}" --map @OUT@)
endif()
