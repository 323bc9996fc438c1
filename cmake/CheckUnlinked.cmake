# Fails when one of the binaries names one of the forbidden libraries among
# the libraries it needs (readelf -d).
#
#   cmake -DREADELF=<readelf> -DBINARIES=<a;b;...> -DFORBIDDEN=<libA;libB> -P CheckUnlinked.cmake

if(NOT READELF OR NOT BINARIES OR NOT FORBIDDEN)
  message(FATAL_ERROR "CheckUnlinked: pass -DREADELF, -DBINARIES and -DFORBIDDEN")
endif()

set(faults 0)
foreach(binary IN LISTS BINARIES)
  execute_process(COMMAND ${READELF} -d ${binary}
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message("${binary}: readelf failed: ${error}")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${dynamic}")
  foreach(entry IN LISTS needed)
    foreach(library IN LISTS FORBIDDEN)
      if(entry MATCHES "\\[${library}[.]")
        message("${binary} links ${library}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} binary link(s) to a library only a module may link")
endif()
list(LENGTH BINARIES count)
message("None of the ${count} binaries links ${FORBIDDEN}")
