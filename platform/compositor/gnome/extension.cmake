# One form of the GNOME Shell extension: its wrapper with the shared body in
# place of @POINTER_BODY@, and the build tree's program in the body's
# @BUILT_PROGRAM@.
#   cmake -DBODY=pointer.js -DWRAPPER=extension.js.in -DOUTPUT=extension.js \
#         -DBUILT_PROGRAM=/path/to/build/tobbelin -P extension.cmake
cmake_minimum_required(VERSION 3.25) # "@NAME@" stays itself in an argument
file(READ "${BODY}" POINTER_BODY)
# In a JavaScript string between single quotes.
string(REPLACE "\\" "\\\\" BUILT_PROGRAM "${BUILT_PROGRAM}")
string(REPLACE "'" "\\'" BUILT_PROGRAM "${BUILT_PROGRAM}")
string(REPLACE "@BUILT_PROGRAM@" "${BUILT_PROGRAM}" POINTER_BODY "${POINTER_BODY}")
configure_file("${WRAPPER}" "${OUTPUT}" @ONLY)
