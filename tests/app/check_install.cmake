# Installs into a staging folder and checks every piece lands where desktops
# and manual readers look for it. Run with -DBUILD_DIR=... -DSTAGE=...
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(app_id example.quillhollow.Oddmentor)
set(expected
    games/oddmentor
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
