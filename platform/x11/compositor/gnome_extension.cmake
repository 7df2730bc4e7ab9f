# One form of the GNOME Shell extension: its wrapper with the shared body in
# place of @POINTER_BODY@.
#   cmake -DBODY=gnome_pointer.js -DWRAPPER=extension.js.in -DOUTPUT=extension.js -P gnome_extension.cmake
file(READ "${BODY}" POINTER_BODY)
configure_file("${WRAPPER}" "${OUTPUT}" @ONLY)
