# The Debian package: what `cmake --install` puts in place, nothing of the build or the tests
# (they have no install rules). The shared libraries' packages come from dpkg-shlibdeps; what
# the programs load at run time and dpkg-shlibdeps cannot see is named here: Qt's SQL drivers
# (plugins), Nettle (loaded by its soname for the password's decryption, not linked), the ODBC
# driver manager's tools and configuration, and fontconfig. The Latin part of Inter is built into
# the program; the whole font is recommended for names in other scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verdane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Verdane")
set(CPACK_PACKAGE_CONTACT "${VERDANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Full-screen wall dashboard for growing and packing facilities")
# Lines of the long description stay within 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A wall of sixteen module screens for a control-room display, named\n\
from an IBM DB2 database over ODBC, with a startup overlay, zoom and\n\
navigation, and a screensaver. Runs as a systemd user service\n\
(verdane@SITE.service) of a kiosk display session.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian names a library's package after its soname: libnettle.so.8 is in libnettle8.
string(REPLACE ".so." "" nettle_package "${VERDANE_NETTLE_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${nettle_package}, libqt6sql6-odbc, libqt6sql6-sqlite, unixodbc, fontconfig")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter")
# A native Wayland window (kiosk compositors such as cage) needs Qt's Wayland platform plugin;
# under X the one in libqt6gui6 serves.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, cage")
set(CPACK_STRIP_FILES ON)
include(CPack)
