# Installation as a desktop application (cmake --install <build> --prefix <prefix>):
#   <libdir>/veloran/   the program, its page-text helper and its libraries, side by side as
#                       the program expects them (it loads libApp.so and starts the helper
#                       from its own folder), each finding the others through RPATH $ORIGIN
#   <bindir>/veloran    a link to the program, for the shell and the desktop entry
#   <datadir>/applications/com.corvessa.veloran.desktop and
#   <datadir>/icons/hicolor/512x512/apps/com.corvessa.veloran.png, so the launcher lists it
# The program's folder is found from the running executable's real path, so starting it
# through the link finds the folder the link points into.
include(GNUInstallDirs)

set(veloran_install_dir "${CMAKE_INSTALL_LIBDIR}/veloran")
set(veloran_installed_targets veloran veloran-pdf-text host_core engine engine_widgets platform
    platform_widgets pdfview pdfview_widgets
    AppCore App)
set_target_properties(${veloran_installed_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${veloran_installed_targets}
    RUNTIME DESTINATION "${veloran_install_dir}"
    LIBRARY DESTINATION "${veloran_install_dir}")

set(veloran_desktop_id com.corvessa.veloran)
install(FILES "${PROJECT_SOURCE_DIR}/assets/icon/app_icon.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/512x512/apps"
    RENAME "${veloran_desktop_id}.png")

# The link and the desktop entry are written at install time: the entry names the program by
# its absolute path under the prefix given to cmake --install, which may differ from the
# configured one.
file(RELATIVE_PATH veloran_link_target "/${CMAKE_INSTALL_BINDIR}"
    "/${veloran_install_dir}/veloran")
install(CODE "
    set(veloran_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(veloran_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${veloran_root}/${CMAKE_INSTALL_BINDIR}\")
    message(STATUS \"Installing: \${veloran_root}/${CMAKE_INSTALL_BINDIR}/veloran -> ${veloran_link_target}\")
    file(CREATE_LINK \"${veloran_link_target}\" \"\${veloran_root}/${CMAKE_INSTALL_BINDIR}/veloran\" SYMBOLIC)
    set(VELORAN_PROGRAM \"\${veloran_prefix}/${CMAKE_INSTALL_BINDIR}/veloran\")
    set(veloran_entry \"\${veloran_root}/${CMAKE_INSTALL_DATADIR}/applications/${veloran_desktop_id}.desktop\")
    message(STATUS \"Installing: \${veloran_entry}\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/veloran.desktop.in\" \"\${veloran_entry}\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES
        \"\${veloran_root}/${CMAKE_INSTALL_BINDIR}/veloran\" \"\${veloran_entry}\")
")
