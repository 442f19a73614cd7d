# The families stack one way: host <- frame <- scalar <- rect, matrix <- transform <- geometry <-
# layerpoly. A file may include headers of its own family and of those to its left, never of one
# to its right (rect and matrix stand side by side and use neither each other). A family's public
# header <K/family.h> counts as that family; <K/export.h> and <K/records.h> serve them all.
#   cmake -DK_SOURCE_DIR=... -P family_chain.cmake
cmake_minimum_required(VERSION 3.25)

set(rank_host 0)
set(rank_frame 1)
set(rank_scalar 2)
set(rank_rect 3)
set(rank_matrix 3)
set(rank_transform 4)
set(rank_geometry 5)
set(rank_layerpoly 6)

file(GLOB_RECURSE sources RELATIVE "${K_SOURCE_DIR}" "${K_SOURCE_DIR}/src/*.cpp"
     "${K_SOURCE_DIR}/src/*.h" "${K_SOURCE_DIR}/include/K/*.h")
set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  # src/<family>/... or include/K/<family>.h; the pattern matches every source, so nothing of the
  # previous one is left in CMAKE_MATCH_2.
  string(REGEX MATCH "^(src/|include/K/)?([a-z]*)" unused "${source}")
  set(family "${CMAKE_MATCH_2}")
  if(NOT DEFINED rank_${family})
    continue()  # <K/K.h>, <K/export.h>, <K/records.h>
  endif()
  file(STRINGS "${K_SOURCE_DIR}/${source}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    # "K/<family>.h" or "<family>/...".
    if(NOT line MATCHES "^#include \"(K/)?([a-z]+)[/.]")
      continue()
    endif()
    set(used ${CMAKE_MATCH_2})
    if(NOT DEFINED rank_${used} OR used STREQUAL family)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    if(NOT rank_${used} LESS rank_${family})
      string(APPEND faults "  ${source} (${family}) includes ${line} (${used})\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes against the order of the families:\n${faults}")
endif()
message(STATUS "${checked} includes across families, all towards the left")
