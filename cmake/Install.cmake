# Installation and the Debian packages. `cmake --install` lays the program out as below, and
# CPack (scripts/package) makes two packages of it: "yarlo" (the program) and "yarlo-tools"
# (the reference backend and the package-file tool).
#
#   PREFIX/lib/yarlo/         the program directory: yarlo and libapp.so (found through the
#                             $ORIGIN run path), yarlo-devserver and yarlo-repack. What the
#                             program looks for beside its executable, it looks for here.
#   PREFIX/bin/               relative links to the three executables
#   /etc/yarlo/               an installation's own files: the program directory's
#                             yarlo-repack.bin and app_icon.ico are links into it, so a
#                             distributor's package file and icon outlive upgrades of the package
#                             (PREFIX/etc/yarlo for a prefix other than /usr)
#   PREFIX/share/applications/yarlo.desktop, PREFIX/share/icons/hicolor/NxN/apps/yarlo.png

set(YARLO_INSTALL_PROGRAM_DIR lib/yarlo)

# Only the program directory: the toolkit's project setup adds $ORIGIN/../lib, which in this
# layout is no directory of ours. The build directory's bin/ is laid out the same way and uses
# the same run path: the one CMake makes for the build tree ends in an empty entry, which the
# loader reads as the current directory, so a start from elsewhere looked there for every
# library (a library left in that directory would have been loaded).
set_target_properties(yarlo app yarlo-devserver yarlo-repack PROPERTIES INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)

install(TARGETS yarlo RUNTIME DESTINATION ${YARLO_INSTALL_PROGRAM_DIR} COMPONENT yarlo)
install(TARGETS app LIBRARY DESTINATION ${YARLO_INSTALL_PROGRAM_DIR} COMPONENT yarlo)
install(TARGETS yarlo-devserver yarlo-repack RUNTIME DESTINATION ${YARLO_INSTALL_PROGRAM_DIR}
    COMPONENT tools)

# Links are made when installing, into the tree being installed: their targets depend on the
# prefix of that install, which is not the prefix this tree was configured with under CPack.
function(yarlo_install_links component)
    install(CODE "
        set(program_dir \"${YARLO_INSTALL_PROGRAM_DIR}\")
        set(names \"${ARGN}\")
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(MAKE_DIRECTORY \"\${root}/bin\")
        foreach(name IN LISTS names)
            file(CREATE_LINK \"../\${program_dir}/\${name}\" \"\${root}/bin/\${name}\" SYMBOLIC)
        endforeach()
    " COMPONENT ${component})
endfunction()
yarlo_install_links(yarlo yarlo)
yarlo_install_links(tools yarlo-devserver yarlo-repack)

install(CODE "
    set(program_dir \"${YARLO_INSTALL_PROGRAM_DIR}\")
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(config_dir /etc/yarlo)
    else()
        set(config_dir \"\${CMAKE_INSTALL_PREFIX}/etc/yarlo\")
    endif()
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${config_dir}\")
    foreach(name yarlo-repack.bin app_icon.ico)
        file(CREATE_LINK \"\${config_dir}/\${name}\"
             \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program_dir}/\${name}\" SYMBOLIC)
    endforeach()
" COMPONENT yarlo)

configure_file(${CMAKE_SOURCE_DIR}/host/linux/yarlo.desktop.in
               ${CMAKE_BINARY_DIR}/install/yarlo.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/yarlo.desktop DESTINATION share/applications
    COMPONENT yarlo)
foreach(size 16 24 32 48 64)
    install(FILES ${CMAKE_SOURCE_DIR}/host/icons/yarlo-${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME yarlo.png COMPONENT yarlo)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/host/yarlo.png DESTINATION share/icons/hicolor/128x128/apps
    COMPONENT yarlo)

# --- Debian packages ---------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yarlo)
set(CPACK_PACKAGE_VENDOR Kestrova)
set(CPACK_PACKAGE_VERSION "${YARLO_VERSION}+${YARLO_BUILD_NUMBER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL yarlo tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${YARLO_VERSION}+${YARLO_BUILD_NUMBER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestrova PC developers <dev@kestrova.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the executables link are found by dpkg-shlibdeps (libapp.so is the package's
# own, found in the program directory).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${YARLO_BIN_DIR})

set(CPACK_DEBIAN_YARLO_PACKAGE_NAME yarlo)
set(CPACK_COMPONENT_YARLO_DESCRIPTION "${YARLO_PRODUCT_NAME}: desktop client of a video-on-demand service
 Browses a catalogue of films and series, keeps favorites and a watch history that follow the
 account, and plays titles in a player window with danmaku and watch-together rooms.")
# Loaded at run time, where the scan of linked libraries cannot see them: the media engine
# (dlopen), the QML modules the screens import, and a font with Chinese characters for every
# text the screens show.
set(CPACK_DEBIAN_YARLO_PACKAGE_DEPENDS "libmpv2, qml6-module-qtqml-workerscript, \
qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, \
qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qt5compat-graphicaleffects, \
fonts-noto-cjk")
# Pictures in the formats beyond PNG, JPEG and GIF; a native Wayland window; the browser for
# addresses the program opens.
set(CPACK_DEBIAN_YARLO_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-wayland, xdg-utils")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME yarlo-tools)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "${YARLO_PRODUCT_NAME}: reference backend and package-file tool
 yarlo-devserver serves the client's whole API on loopback with a seed catalogue and generated
 media; yarlo-repack writes and reads the runtime package file that customises a distribution.")
# The reference backend makes its media with the ffmpeg program.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "ffmpeg")

include(CPack)
