# Read by cpack (CPACK_PROJECT_CONFIG_FILE). The program's library dependencies are computed
# from its binary with dpkg-shlibdeps. The export plugin is loaded only when an export runs,
# and without an office it only reports that none is there: its libraries come with the office,
# so they join the recommendations instead of the dependencies.
cmake_policy(SET CMP0057 NEW) # IN_LIST
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

# Prints the dependency list of one binary ("libc6 (>= 2.34), ...").
function(nimu_shlibdeps binary out)
    string(RANDOM LENGTH 8 tag)
    set(work ${CPACK_PACKAGE_DIRECTORY}/_shlibdeps_${tag})
    file(MAKE_DIRECTORY ${work}/debian)
    file(TOUCH ${work}/debian/control)
    execute_process(
        COMMAND dpkg-shlibdeps -O --warnings=0 -e${binary}
        WORKING_DIRECTORY ${work}
        OUTPUT_VARIABLE output
        ERROR_VARIABLE errors
        RESULT_VARIABLE result)
    file(REMOVE_RECURSE ${work})
    if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]*)")
        message(FATAL_ERROR "dpkg-shlibdeps failed for ${binary}: ${errors}")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

nimu_shlibdeps(${NIMU_PROGRAM} program)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${program}")

string(REPLACE ", " ";" program "${program}")
list(TRANSFORM program REPLACE " .*" "")
foreach(plugin ${NIMU_PLUGINS})
    nimu_shlibdeps(${plugin} libraries)
    string(REPLACE ", " ";" libraries "${libraries}")
    foreach(library ${libraries})
        string(REGEX REPLACE " .*" "" name "${library}")
        if(NOT name IN_LIST program)
            string(APPEND CPACK_DEBIAN_PACKAGE_RECOMMENDS ", ${library}")
        endif()
    endforeach()
endforeach()
