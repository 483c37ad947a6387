# The Debian package (`./pello package`, or `cpack -G DEB` in a build folder): what `cmake --install`
# puts under /usr, with the shared libraries' dependencies found by dpkg-shlibdeps and the parts Qt loads
# at run time (the QML modules Pello imports, the platform plugins) named by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pello)
set(CPACK_PACKAGE_VENDOR "Tarvo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Tarvo <pello@tarvo.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sprachassistent oben in der Mitte des Bildschirms")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Pello lebt in einer kleinen schwarzen Notch oben in der Mitte des Bildschirms. Strg und Alt gedrückt\n"
    "halten und mit dem Agenten reden, Strg allein halten und in jede Anwendung diktieren, im Chat tippen.\n"
    "Braucht eine X11-Sitzung.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tarvo.de")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# liblivekit_ffi.so ships inside the package (lib/pello); dpkg-shlibdeps finds it there through the run path.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PELLO_LIVEKIT_LIB_DIR}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-shapes, qml6-module-qtquick-controls, \
qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtqml, qml6-module-qtqml-models, \
qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, qml6-module-qtmultimedia, qt6-qpa-plugins")
# The keyring keeps the sign-in, xdg-utils opens the browser, Mesa draws without a GPU driver of its own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, xdg-utils, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pulseaudio | pipewire-pulse")
include(CPack)
