# runpath_of(out file): the run-time search path written into an ELF file
# (RPATH or RUNPATH), "" when it has none; fails when it has one that is
# empty. Needs READELF.
function(runpath_of out file)
    execute_process(COMMAND "${READELF}" -d "${file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf failed on ${file}: ${error}")
    endif()
    set(path "")
    if(dynamic MATCHES "\\(RU?N?PATH\\)[^[\n]*\\[([^]\n]*)\\]")
        set(path "${CMAKE_MATCH_1}")
        # An empty entry, like a relative one, is taken from the folder the
        # program was started in.
        if(path STREQUAL "" OR path MATCHES "(^|:)(:|$)")
            message(SEND_ERROR "${file}: empty entry in its library search path [${path}]")
        endif()
    endif()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()
