# Fails unless the executable carries exactly the resources of tobbelin.rc:
# the eyes icon, first of its icons, so Explorer shows it as the file's icon,
# with both its sizes: 32 x 32 in 16 colours and 64 x 64 with alpha; and the
# application manifest, which declares it aware of each monitor's dpi.
# cmake -DWINDRES=... -DEXE=... -DRC=... -DICON_DIR=... -DVERSION_DIR=... -DWORK=... -P check_icon.cmake
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "No executable at ${EXE}: cmake --preset windows && cmake --build --preset windows")
endif()
if(NOT WINDRES)
  message(FATAL_ERROR "x86_64-w64-mingw32-windres is missing: run scripts/setup-debian.sh")
endif()
# Both as resource scripts. Linking drops the memory flags, which mean
# nothing on 64-bit Windows, so they are left out of the comparison.
execute_process(COMMAND "${WINDRES}" -i "${EXE}" -O rc -o "${WORK}/from_exe.rc"
                RESULT_VARIABLE from_exe)
execute_process(COMMAND "${WINDRES}" -I "${ICON_DIR}" -I "${VERSION_DIR}" -i "${RC}" -O rc -o "${WORK}/from_rc.rc"
                RESULT_VARIABLE from_rc)
if(NOT from_exe EQUAL 0 OR NOT from_rc EQUAL 0)
  message(FATAL_ERROR "windres could not read the resources (${from_exe}, ${from_rc})")
endif()
file(READ "${WORK}/from_exe.rc" exe_text)
file(READ "${WORK}/from_rc.rc" rc_text)
string(REGEX REPLACE " MOVEABLE( PURE)? DISCARDABLE" "" rc_text "${rc_text}")
if(NOT exe_text MATCHES "1 3 /\\* RT_ICON \\*/" OR NOT exe_text MATCHES "1 14 /\\* RT_GROUP_ICON \\*/")
  message(FATAL_ERROR "The executable has no icon 1:\n${exe_text}")
endif()
# The icon group lists each image as "width height colours pad", planes, bits.
string(FIND "${exe_text}" "/* Has 2 elements.  */" two_images)
string(FIND "${exe_text}" "\"\\040\\040\\020\\000\", 1, 4," small_image)
string(FIND "${exe_text}" "\"\\100\\100\\000\\000\", 1, 32," large_image)
if(two_images LESS 0 OR small_image LESS 0 OR large_image LESS 0)
  message(FATAL_ERROR "Icon 1 does not hold a 32 x 32 16-colour and a 64 x 64 32-bit image:\n${exe_text}")
endif()
# The manifest Windows reads at the start: resource 1 of type 24.
if(NOT exe_text MATCHES "1 24 /\\* RT_MANIFEST \\*/" OR NOT exe_text MATCHES ">PerMonitorV2, PerMonitor<")
  message(FATAL_ERROR "The executable has no manifest declaring per-monitor dpi awareness:\n${exe_text}")
endif()
if(NOT exe_text STREQUAL rc_text)
  message(FATAL_ERROR "The executable's resources differ from tobbelin.rc")
endif()
message(STATUS "The executable carries the icon and the manifest of tobbelin.rc.")
