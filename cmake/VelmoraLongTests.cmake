# The cost and shares of a long test, from a list of entries "<name>=<seconds>[/<shares>]":
#   velmora_long_entry(<name> "<entries>" <seconds-out> <shares-out>)
# gives the cost of one process of the name (0 when it is not listed) and its shares (1
# when unsplit). Used at configure time (VelmoraTestSuites.cmake) and by CTest
# (VelmoraTestSuitesList.cmake).
function(velmora_long_entry name entries seconds_var shares_var)
  set(seconds 0)
  set(shares 1)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^([^=]+)=([0-9]+)(/([0-9]+))?$" AND CMAKE_MATCH_1 STREQUAL name)
      set(seconds ${CMAKE_MATCH_2})
      if(CMAKE_MATCH_4)
        set(shares ${CMAKE_MATCH_4})
      endif()
    endif()
  endforeach()
  math(EXPR seconds "${seconds} / ${shares}")
  set(${seconds_var} ${seconds} PARENT_SCOPE)
  set(${shares_var} ${shares} PARENT_SCOPE)
endfunction()
