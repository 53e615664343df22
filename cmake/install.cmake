# Installation of the printer application and the Debian package.
#
# The programs, both driver libraries, the platform library and the preview picture live
# together in one private folder, ${CMAKE_INSTALL_LIBDIR}/quorl, because the programs load
# the driver from their own folder; every run path there is $ORIGIN, so the installed tree
# works wherever it is copied. ${CMAKE_INSTALL_BINDIR} holds relative links to the programs
# (the platform finds a program's folder through the link). quorl, the libraries and the
# preview picture are installed by tools/quorl, quorl's manual pages by doc/; this adds the
# printer application beside them with its manual page and service, and the package.
if(TARGET quorl-app)
  set_target_properties(quorl-app PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS quorl-app RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorl)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK ../${CMAKE_INSTALL_LIBDIR}/quorl/quorl-app \"\${bin}/quorl-app\" SYMBOLIC)")
  install(FILES packaging/man/quorl-app.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The service runs the program where it is installed: the prefix is known only then (a
  # --prefix of cmake --install, or the package's /usr).
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/packaging/quorl-app.service.in\" unit)
    string(REPLACE \"@QUORL_APP_PATH@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorl-app\" unit \"\${unit}\")
    set(unit_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/quorl-app.service\")
    message(STATUS \"Installing: \${unit_file}\")
    file(WRITE \"\${unit_file}\" \"\${unit}\")
  ")
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES samples/card.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/samples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorl)
set(CPACK_PACKAGE_CONTACT "QUORL driver maintainers <maintainers@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Driver and IPP Everywhere printer application for the QUORL card printer")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorl)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries' own dependencies, found by dpkg-shlibdeps; the private folder holds ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# The libraries loaded by name the first time they are needed (libhost.h), which
# dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreetype6, libpng16-16, libdeflate0, libjpeg62-turbo, libexif12")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-daemon")
include(CPack)
