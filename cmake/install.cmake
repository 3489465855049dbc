# Install layout, desktop integration and the Debian package.
#
#   bin/nimu                       launcher: picks the data folder, changes into it, starts the program
#   lib/nimu/                      private program directory (NIMU_INSTALL_PROGRAM_DIR): the
#                                  executable, print.xlt and the export plugin side by side; the
#                                  export's rules install the latter two
#   share/applications/            desktop entry
#   share/icons/hicolor/           scalable icon and the PNG sizes menus use
#   share/metainfo/                AppStream metainfo
#   share/man/                     manual page of the launcher (English, Japanese)
include(GNUInstallDirs)

set(NIMU_APP_ID io.github.nimu.Nimu)

install(TARGETS nimu RUNTIME DESTINATION ${NIMU_INSTALL_PROGRAM_DIR})

# The launcher finds the program relative to itself, so any prefix works.
file(RELATIVE_PATH NIMU_LAUNCHER_TO_PROGRAM
     /${CMAKE_INSTALL_BINDIR} /${NIMU_INSTALL_PROGRAM_DIR}/nimu)
configure_file(src/launcher/nimu.sh.in launcher/nimu @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/launcher/nimu DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES resources/${NIMU_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${NIMU_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual page of the launcher, in English and Japanese, compressed as Debian keeps them.
set(NIMU_MAN_PAGES)
foreach(lang "" ja)
    set(source ${PROJECT_SOURCE_DIR}/resources/man/${lang}/nimu.1)
    set(page ${PROJECT_BINARY_DIR}/man/${lang}/nimu.1.gz)
    add_custom_command(
        OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man/${lang}
        COMMAND gzip -9 -n -c ${source} > ${page}
        DEPENDS ${source})
    list(APPEND NIMU_MAN_PAGES ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
endforeach()
add_custom_target(nimu_man ALL DEPENDS ${NIMU_MAN_PAGES})

# The PNG icons are rendered from the one SVG at build time, so they never drift from it.
set(NIMU_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/nimu.svg)
set(NIMU_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${NIMU_ICON_SVG} DESTINATION ${NIMU_ICON_DIR}/scalable/apps
        RENAME ${NIMU_APP_ID}.svg)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(NIMU_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
    set(dir ${PROJECT_BINARY_DIR}/icons/${size}x${size})
    add_custom_command(
        OUTPUT ${dir}/${NIMU_APP_ID}.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/${NIMU_APP_ID}.png ${NIMU_ICON_SVG}
        DEPENDS ${NIMU_ICON_SVG}
        VERBATIM)
    list(APPEND NIMU_ICON_PNGS ${dir}/${NIMU_APP_ID}.png)
    install(FILES ${dir}/${NIMU_APP_ID}.png DESTINATION ${NIMU_ICON_DIR}/${size}x${size}/apps)
endforeach()
add_custom_target(nimu_icons ALL DEPENDS ${NIMU_ICON_PNGS})

# --- Debian package: cpack -G DEB in the build directory --------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Nimu developers <nimu@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese schedule table, one month on one screen")
set(CPACK_PACKAGE_DESCRIPTION
    "Nimu shows one month at a time as a table with a row for every day; each
day holds a free text of any number of lines, beside a memo for the month
and a Todo note. Holidays and anniversaries of the user's own are coloured,
the colours and fonts are the user's choice, and the month can be exported
into LibreOffice Calc for printing. The files are Shift_JIS text, compatible
with the program's Windows versions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/nimu/nimu)
# Libraries come from the binary (cmake/debian-depends.cmake, run by cpack); what the program
# loads at run time is named here: the platform plugins, the SVG icon engine, Qt's Japanese
# translations, and the Japanese faces the settings' Windows font names map to.
set(NIMU_PLUGINS)
if(TARGET nimu_office)
    set(NIMU_PLUGINS "$<TARGET_FILE:nimu_office>")
endif()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake CONTENT
"set(NIMU_PROGRAM \"$<TARGET_FILE:nimu>\")
set(NIMU_PLUGINS \"${NIMU_PLUGINS}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/debian-depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-ipafont-gothic | fonts-noto-cjk, fonts-ipafont-mincho | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-calc, libreoffice-gtk3 | libreoffice-kf5, fcitx5-frontend-qt6, qt6-wayland")
include(CPack)

# --- test: install, validate, package (normal build only) ------------------
if(BUILD_TESTING AND NOT NIMU_SANITIZE)
    add_test(NAME package_install
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/install_test.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(package_install PROPERTIES LABELS integration TIMEOUT 300)
endif()
