# Builds the .deb, checks that every file lands where Debian expects it, that
# its dependencies were read off the binary, and that lintian finds no error
# or warning. Run with -DBUILD_DIR=... -DOUT=... -DLINTIAN=... -DMODULE_DIR=...
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(GLOB deb "${OUT}/oddmentor_*.deb")
execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents)
set(app_id example.quillhollow.Oddmentor)
foreach(path
        ./usr/games/oddmentor
        ./usr/${MODULE_DIR}/window.so
        ./usr/share/applications/${app_id}.desktop
        ./usr/share/metainfo/${app_id}.metainfo.xml
        ./usr/share/mime/packages/${app_id}.xml
        ./usr/share/icons/hicolor/32x32/apps/${app_id}.png
        ./usr/share/icons/hicolor/48x48/apps/${app_id}.png
        ./usr/share/icons/hicolor/64x64/apps/${app_id}.png
        ./usr/share/icons/hicolor/128x128/apps/${app_id}.png
        ./usr/share/icons/hicolor/256x256/apps/${app_id}.png
        ./usr/share/man/man6/oddmentor.6.gz
        ./usr/share/doc/oddmentor/changelog.gz
        ./usr/share/doc/oddmentor/copyright)
    string(FIND "${contents}" " ${path}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing from the package: ${path}\n${contents}")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb -f "${deb}" Depends OUTPUT_VARIABLE depends)
foreach(package libqt6widgets6 libc6 qt6-qpa-plugins)
    string(FIND "${depends}" "${package}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "package does not depend on ${package}: ${depends}")
    endif()
endforeach()
execute_process(COMMAND dpkg-deb -f "${deb}" Recommends OUTPUT_VARIABLE recommends)
if(NOT recommends MATCHES "xdg-utils")
    message(FATAL_ERROR "package does not recommend xdg-utils: ${recommends}")
endif()

# Informational tags are fine; errors and warnings are not.
execute_process(COMMAND "${LINTIAN}" --fail-on error,warning "${deb}"
    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("${report}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian rejects the package")
endif()
