# One form of the GNOME Shell extension: its wrapper with the shared body in
# place of @POINTER_BODY@.
#   cmake -DBODY=pointer.js -DWRAPPER=extension.js.in -DOUTPUT=extension.js -P extension.cmake
file(READ "${BODY}" POINTER_BODY)
configure_file("${WRAPPER}" "${OUTPUT}" @ONLY)
