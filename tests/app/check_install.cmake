# Installs into a staging folder and checks every piece lands where desktops
# and manual readers look for it, that the program needs no library search
# path there and finds its window module from where it was installed. Run
# with -DBUILD_DIR=... -DSTAGE=... -DMODULE_DIR=... -DREADELF=...
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(app_id example.quillhollow.Oddmentor)
set(expected
    games/oddmentor
    ${MODULE_DIR}/window.so
    share/applications/${app_id}.desktop
    share/metainfo/${app_id}.metainfo.xml
    share/mime/packages/${app_id}.xml
    share/man/man6/oddmentor.6.gz
    share/doc/oddmentor/changelog.gz
    share/doc/oddmentor/copyright)
foreach(size 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${app_id}.png)
endforeach()
file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
    message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/runpath.cmake)
foreach(binary games/oddmentor ${MODULE_DIR}/window.so)
    runpath_of(path "${STAGE}/${binary}")
    if(NOT path STREQUAL "")
        message(FATAL_ERROR "${binary} is installed with a library search path it does not need: [${path}]")
    endif()
endforeach()

# With no display the program says so from the window module, which it must
# have found beside its installed self rather than in the build tree or in
# the folder it was started from.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            "${STAGE}/games/oddmentor"
    WORKING_DIRECTORY "${STAGE}/share"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 1 OR NOT err MATCHES "^oddmentor: no display to open the window on")
    message(FATAL_ERROR "installed program without a display: status ${result}\n${err}")
endif()
