# The installed files: `cmake --install` into a scratch DESTDIR, at two prefixes, must put
# exactly the files of the table below in place, with the bitmap icons at their sizes; the menu
# entry and the AppStream metainfo must say their texts in English with the Hungarian ones
# tagged, agree on the command, and pass the validators.
#
# Included by tests/CMakeLists.txt, this file adds the two tests; run with -P, it is the test.

if(NOT CMAKE_SCRIPT_MODE_FILE)
    add_test(NAME install_files
        COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -DBINDIR=${CMAKE_INSTALL_BINDIR}
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_files -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(install_files PROPERTIES TIMEOUT 120)
    # appstream-glib's validator, where the release still has it (Debian unstable no longer
    # does): without it the test says so and counts as skipped, not as passed.
    add_test(NAME metainfo_appstream_glib
        COMMAND ${CMAKE_COMMAND} -DCHECK=appstream-glib -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/metainfo_appstream_glib -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(metainfo_appstream_glib PROPERTIES TIMEOUT 60
        SKIP_REGULAR_EXPRESSION "appstream-util is not installed")
    return()
endif()

cmake_minimum_required(VERSION 3.24)
set(id org.example.novenix.Novenix)
# Every file below the prefix, and for each bitmap icon its width and height. The program's
# folder is the build's own: bin, or games in the Debian package.
set(expected_files
    ${BINDIR}/novenix
    share/applications/${id}.desktop
    share/doc/novenix/copyright
    share/icons/hicolor/128x128/apps/${id}.png
    share/icons/hicolor/16x16/apps/${id}.png
    share/icons/hicolor/24x24/apps/${id}.png
    share/icons/hicolor/256x256/apps/${id}.png
    share/icons/hicolor/32x32/apps/${id}.png
    share/icons/hicolor/48x48/apps/${id}.png
    share/icons/hicolor/64x64/apps/${id}.png
    share/icons/hicolor/scalable/apps/${id}.svg
    share/man/man6/novenix.6
    share/metainfo/${id}.metainfo.xml
)
# Hungarian letters, as UTF-8 byte sequences, that no untagged (English) text may hold.
set(hungarian "(á|é|í|ó|ö|ő|ú|ü|ű|Á|É|Í|Ó|Ö|Ő|Ú|Ü|Ű)")

set(failures 0)
macro(fail message)
    message(SEND_ERROR "${message}")
    math(EXPR failures "${failures} + 1")
endmacro()

function(run_tool)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        list(JOIN ARGN " " command)
        message(SEND_ERROR "failed (${rc}): ${command}\n${out}")
        set(tool_failed 1 PARENT_SCOPE)
    else()
        set(tool_failed 0 PARENT_SCOPE)
    endif()
endfunction()

# A PNG's width and height are the two big-endian words after its IHDR tag, at byte 16.
function(png_size file out)
    file(READ ${file} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        set(${out} "not a PNG" PARENT_SCOPE)
        return()
    endif()
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    set(${out} "${width}x${height}" PARENT_SCOPE)
endfunction()

# The metainfo as installed (it is copied unchanged) through appstream-glib's validator. That
# predates <developer>, <supports> and <branding>: it takes the whole file in its ordinary
# check, and the file without those three in its strict one.
if(CHECK STREQUAL "appstream-glib")
    find_program(appstream_util appstream-util)
    if(NOT appstream_util)
        message(STATUS "appstream-util is not installed: appstream-glib's checks of the metainfo are skipped")
        return()
    endif()
    set(metainfo ${SOURCE_DIR}/packaging/${id}.metainfo.xml)
    run_tool(${appstream_util} validate --nonet ${metainfo})
    if(tool_failed)
        math(EXPR failures "${failures} + 1")
    endif()
    file(READ ${metainfo} component)
    foreach(element developer supports branding)
        string(FIND "${component}" "<${element}>" begin)
        if(begin EQUAL -1)
            string(FIND "${component}" "<${element} " begin)
        endif()
        string(FIND "${component}" "</${element}>" end)
        if(begin EQUAL -1 OR end EQUAL -1)
            continue()
        endif()
        string(LENGTH "</${element}>" end_length)
        math(EXPR end "${end} + ${end_length}")
        string(SUBSTRING "${component}" 0 ${begin} before)
        string(SUBSTRING "${component}" ${end} -1 after)
        set(component "${before}${after}")
    endforeach()
    set(older ${WORK_DIR}/${id}.metainfo.xml)
    file(WRITE ${older} "${component}")
    run_tool(${appstream_util} validate-strict --nonet ${older})
    if(tool_failed)
        math(EXPR failures "${failures} + 1")
    endif()
    set(checked "the metainfo by appstream-glib")
    set(prefixes)
else()
    set(checked "the installed files")
    set(prefixes /usr /opt/novenix)
endif()

foreach(prefix IN LISTS prefixes)
    set(destdir ${WORK_DIR}/destdir)
    set(root ${destdir}${prefix})
    file(REMOVE_RECURSE ${destdir})
    run_tool(${CMAKE_COMMAND} -E env DESTDIR=${destdir} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
    if(tool_failed)
        math(EXPR failures "${failures} + 1")
        continue()
    endif()

    file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
    list(SORT installed)
    set(sorted_expected ${expected_files})
    list(SORT sorted_expected)
    file(GLOB_RECURSE everything LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
    list(LENGTH everything everything_count)
    list(LENGTH installed installed_count)
    if(NOT installed STREQUAL sorted_expected)
        list(JOIN installed "\n  " got)
        fail("prefix ${prefix}: installed files differ from the table; installed:\n  ${got}")
    elseif(NOT everything_count EQUAL installed_count)
        fail("prefix ${prefix}: files were installed outside the prefix")
    endif()

    run_tool(test -x ${root}/${BINDIR}/novenix)
    if(tool_failed)
        fail("prefix ${prefix}: ${BINDIR}/novenix is not executable")
    endif()

    foreach(size 16 24 32 48 64 128 256)
        set(png ${root}/share/icons/hicolor/${size}x${size}/apps/${id}.png)
        if(EXISTS ${png})
            png_size(${png} got)
            if(NOT got STREQUAL "${size}x${size}")
                fail("${png}: ${got}, expected ${size}x${size}")
            endif()
        endif()
    endforeach()

    # The menu entry names the installed command and icon; the metainfo launches the entry and
    # provides the entry's command.
    set(desktop ${root}/share/applications/${id}.desktop)
    set(metainfo ${root}/share/metainfo/${id}.metainfo.xml)
    if(EXISTS ${desktop} AND EXISTS ${metainfo})
        file(STRINGS ${desktop} entry ENCODING UTF-8)
        foreach(line "Name=Novenix" "Exec=novenix" "Icon=${id}" "Categories=Game;LogicGame;")
            if(NOT line IN_LIST entry)
                fail("${desktop}: no line ${line}")
            endif()
        endforeach()
        foreach(key GenericName Comment Keywords)
            set(english)
            foreach(line IN LISTS entry)
                if(line MATCHES "^${key}=(.*)$")
                    set(english "${CMAKE_MATCH_1}")
                endif()
            endforeach()
            if(english STREQUAL "" OR english MATCHES "${hungarian}")
                fail("${desktop}: ${key}= is not in English: '${english}'")
            endif()
            set(translated ${entry})
            list(FILTER translated INCLUDE REGEX "^${key}\\[hu\\]=.")
            if(NOT translated)
                fail("${desktop}: no ${key}[hu]=")
            endif()
        endforeach()

        file(READ ${metainfo} component)
        set(command ${entry})
        list(FILTER command INCLUDE REGEX "^Exec=")
        string(REPLACE "Exec=" "" command "${command}")
        foreach(part "<id>${id}</id>" "<launchable type=\"desktop-id\">${id}.desktop</launchable>"
                     "<binary>${command}</binary>"
                     "<url type=\"donation\">https://novenix.example.org/donate/donate.htm</url>"
                     "<release version=\"1.1\"" "<lang>hu</lang>" "<developer id=\""
                     "<summary xml:lang=\"hu\">" "<caption xml:lang=\"hu\">" "<p xml:lang=\"hu\">")
            string(FIND "${component}" "${part}" at)
            if(at EQUAL -1)
                fail("${metainfo}: no ${part}")
            endif()
        endforeach()
        foreach(element summary caption p li)
            string(REGEX MATCHALL "<${element}>[^<]*</${element}>" english "${component}")
            foreach(text IN LISTS english)
                if(text MATCHES "${hungarian}")
                    fail("${metainfo}: untagged text is not in English: ${text}")
                endif()
            endforeach()
        endforeach()
        # The screenshot's size is stated, since no validator here can fetch the picture.
        png_size(${SOURCE_DIR}/docs/screenshot.png shot)
        string(REPLACE "x" "\" height=\"" shot_attributes "width=\"${shot}\"")
        string(FIND "${component}" "<image type=\"source\" ${shot_attributes}>" at)
        if(at EQUAL -1)
            fail("${metainfo}: the screenshot is not given as ${shot}, the size of docs/screenshot.png")
        endif()

        run_tool(desktop-file-validate ${desktop})
        if(tool_failed)
            math(EXPR failures "${failures} + 1")
        endif()
        run_tool(appstreamcli validate --pedantic --no-net ${metainfo})
        if(tool_failed)
            math(EXPR failures "${failures} + 1")
        endif()
        # The installed tree as a whole: metainfo, menu entry and icon found together.
        run_tool(appstreamcli validate-tree --no-net ${root})
        if(tool_failed)
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} check(s) of ${checked} failed")
endif()
message(STATUS "${checked}: all checks passed")
