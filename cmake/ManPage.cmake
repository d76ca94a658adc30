# Makes a manual page from a template and what the program's --help prints:
#   cmake -DPROGRAM=... -DTOOL=manpage -DTEMPLATE=X.1.in -DVERSION=... -DOUTPUT=X.1 -P ManPage.cmake
# The page is written under a temporary name and renamed, so a failed run leaves none.
execute_process(COMMAND ${PROGRAM} --help
                COMMAND ${TOOL} ${TEMPLATE} ${VERSION}
                OUTPUT_FILE ${OUTPUT}.tmp
                RESULTS_VARIABLE results)
foreach(result ${results})
  if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT}.tmp)
    message(FATAL_ERROR "making ${OUTPUT} failed: ${PROGRAM} --help | manpage gave ${results}")
  endif()
endforeach()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
