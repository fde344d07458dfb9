# Finds lib3ds 1.x, the 3DS model reader, and defines the imported target Lib3ds::Lib3ds.
#
# Sets Lib3ds_FOUND, Lib3ds_INCLUDE_DIR and Lib3ds_LIBRARY; hints go in Lib3ds_ROOT.
find_path(Lib3ds_INCLUDE_DIR NAMES lib3ds/file.h)
find_library(Lib3ds_LIBRARY NAMES 3ds)
mark_as_advanced(Lib3ds_INCLUDE_DIR Lib3ds_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Lib3ds REQUIRED_VARS Lib3ds_LIBRARY Lib3ds_INCLUDE_DIR)

if(Lib3ds_FOUND AND NOT TARGET Lib3ds::Lib3ds)
  add_library(Lib3ds::Lib3ds UNKNOWN IMPORTED)
  set_target_properties(Lib3ds::Lib3ds PROPERTIES
    IMPORTED_LOCATION "${Lib3ds_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Lib3ds_INCLUDE_DIR}")
endif()
