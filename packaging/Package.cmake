# The Debian package: whatever `cmake --install` installs, under /usr.
# scripts/package builds it with cpack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvik)
set(CPACK_PACKAGE_VENDOR "TOLVIK developers")
set(CPACK_PACKAGE_CONTACT "${TOLVIK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "PIC16F877/PIC16F877A programmer: parallel port, GPIO lines or FTDI adapter")
set(CPACK_PACKAGE_DESCRIPTION
    "TOLVIK writes Intel HEX files into PIC16F877 and PIC16F877A
microcontrollers by In-Circuit Serial Programming, through an ICSP interface
board on a PC parallel port, on the GPIO lines of a single-board computer
(libgpiod) or on an FTDI USB adapter (libftdi1). It erases the chip,
writes every word and reads it back at once, and writes the configuration
word; it also verifies, reads, blank-checks and identifies a chip.

The package holds a Qt desktop program (tolvik) and a command line
(tolvik-cli), and a simulated chip for trying files without hardware. Its
udev rules let members of group lp use the parallel port, of group gpio the
GPIO chips and of group plugdev the FTDI adapters.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOLVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
