# Builds a MIME database from the program's own type alone, as the desktop
# does from every package's, and checks the .oddt files get that type as
# a kind of tab-separated text and that no other file type is claimed: the
# desktop entry offers to open Markdown, CSV and JSON files, whose types
# belong to shared-mime-info, without being made their default. Run with -DBUILD_DIR=... -DOUT=... -DUPDATE=...
set(app_id example.quillhollow.Oddmentor)
file(REMOVE_RECURSE "${OUT}")
file(COPY "${BUILD_DIR}/app/${app_id}.xml" DESTINATION "${OUT}/packages")
execute_process(COMMAND "${UPDATE}" -V "${OUT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
# update-mime-database reports a bad file on standard error but still ends well.
if(NOT result EQUAL 0 OR report MATCHES "[Ee]rror|[Ww]arning|[Ii]nvalid")
    message(FATAL_ERROR "update-mime-database rejects ${app_id}.xml:\n${report}")
endif()
file(READ "${OUT}/globs2" globs)
file(READ "${OUT}/subclasses" subclasses)
if(NOT globs MATCHES ":text/x-oddmentor-table:\\*\\.oddt\n"
   OR NOT subclasses MATCHES "text/x-oddmentor-table text/tab-separated-values\n")
    message(FATAL_ERROR "the .oddt type is not as declared:\n${globs}\n${subclasses}")
endif()
string(REGEX MATCHALL "\\*\\.[a-z]+" claimed "${globs}")
if(NOT claimed STREQUAL "*.oddt")
    message(FATAL_ERROR "the program's file type claims more than .oddt: ${claimed}")
endif()
file(READ "${BUILD_DIR}/app/${app_id}.desktop" entry)
string(REGEX MATCH "\nMimeType=[^\n]*" mime_line "${entry}")
foreach(type text/tab-separated-values text/x-oddmentor-table text/markdown text/csv application/json)
    if(NOT mime_line MATCHES "[=;]${type};")
        message(FATAL_ERROR "the desktop entry does not offer to open ${type}:${mime_line}")
    endif()
endforeach()
