# Installs into a staging folder and checks every piece lands where desktops
# look for it. Run with -DBUILD_DIR=... -DSTAGE=...
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
        bin/oddmentor
        share/man/man6/oddmentor.6
        share/applications/example.quillhollow.Oddmentor.desktop
        share/metainfo/example.quillhollow.Oddmentor.metainfo.xml
        share/icons/hicolor/32x32/apps/example.quillhollow.Oddmentor.png)
    if(NOT EXISTS "${STAGE}/${path}")
        message(FATAL_ERROR "missing after install: ${path}")
    endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
list(LENGTH installed count)
if(NOT count EQUAL 5)
    message(FATAL_ERROR "unexpected files installed: ${installed}")
endif()
