# Builds the .deb and checks its files and that its dependencies were read
# off the binary. Run with -DBUILD_DIR=... -DOUT=...
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(GLOB deb "${OUT}/oddmentor_*.deb")
execute_process(COMMAND dpkg-deb -c "${deb}" OUTPUT_VARIABLE contents)
foreach(path
        ./usr/bin/oddmentor
        ./usr/share/applications/example.quillhollow.Oddmentor.desktop
        ./usr/share/metainfo/example.quillhollow.Oddmentor.metainfo.xml
        ./usr/share/icons/hicolor/32x32/apps/example.quillhollow.Oddmentor.png)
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
