# Finds Recast/Detour as Debian's librecast-dev ships them (headers under
# <include>/recastnavigation/, no CMake config). Defines the imported targets
#   Recast::Recast  Recast::Detour  Recast::DetourCrowd  Recast::DetourTileCache
# (the last two only when present) and Recast_FOUND.
find_path(Recast_INCLUDE_DIR NAMES Recast.h PATH_SUFFIXES recastnavigation)
find_library(Recast_Recast_LIBRARY NAMES Recast)
find_library(Recast_Detour_LIBRARY NAMES Detour)
find_library(Recast_DetourCrowd_LIBRARY NAMES DetourCrowd)
find_library(Recast_DetourTileCache_LIBRARY NAMES DetourTileCache)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Recast
  REQUIRED_VARS Recast_INCLUDE_DIR Recast_Recast_LIBRARY Recast_Detour_LIBRARY)

if(Recast_FOUND)
  foreach(part Recast Detour DetourCrowd DetourTileCache)
    if(Recast_${part}_LIBRARY AND NOT TARGET Recast::${part})
      add_library(Recast::${part} UNKNOWN IMPORTED)
      set_target_properties(Recast::${part} PROPERTIES
        IMPORTED_LOCATION "${Recast_${part}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${Recast_INCLUDE_DIR}")
    endif()
  endforeach()
  if(TARGET Recast::DetourCrowd)
    set_property(TARGET Recast::DetourCrowd APPEND PROPERTY INTERFACE_LINK_LIBRARIES Recast::Detour)
  endif()
  if(TARGET Recast::DetourTileCache)
    set_property(TARGET Recast::DetourTileCache APPEND PROPERTY INTERFACE_LINK_LIBRARIES Recast::Detour)
  endif()
endif()
mark_as_advanced(Recast_INCLUDE_DIR Recast_Recast_LIBRARY Recast_Detour_LIBRARY
  Recast_DetourCrowd_LIBRARY Recast_DetourTileCache_LIBRARY)
