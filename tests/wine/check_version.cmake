# Fails unless the executable carries a version resource that names the
# product, describes it, and gives the project's version, as the installer
# shows it (Settings > Apps: DisplayVersion).
# cmake -DWINDRES=... -DEXE=... -DVERSION=... -DWORK=... -P check_version.cmake
if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "No executable at ${EXE}: cmake --preset windows && cmake --build --preset windows")
endif()
if(NOT WINDRES)
  message(FATAL_ERROR "x86_64-w64-mingw32-windres is missing: run scripts/setup-debian.sh")
endif()
execute_process(COMMAND "${WINDRES}" -i "${EXE}" -O rc -o "${WORK}/version_from_exe.rc"
                RESULT_VARIABLE read)
if(NOT read EQUAL 0)
  message(FATAL_ERROR "windres could not read the executable's resources (${read})")
endif()
file(READ "${WORK}/version_from_exe.rc" text)
string(REPLACE "." ", " numbers "${VERSION}")
set(wanted
  "1 VERSIONINFO"
  " FILEVERSION ${numbers}, 0"
  " PRODUCTVERSION ${numbers}, 0"
  " FILETYPE 0x1"
  "VALUE \"ProductName\", \"Tobbelin\""
  "VALUE \"FileDescription\", \"Tobbelin: a dog's head whose eyes follow the pointer\""
  "VALUE \"ProductVersion\", \"${VERSION}\""
  "VALUE \"FileVersion\", \"${VERSION}\""
  "VALUE \"OriginalFilename\", \"tobbelin.exe\""
  "VALUE \"Translation\", 0x409, 1200")
foreach(line IN LISTS wanted)
  string(FIND "${text}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "The executable's resources lack `${line}`:\n${text}")
  endif()
endforeach()
