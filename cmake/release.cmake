# What a Windows user downloads, made from the program of this build (target release_files, part
# of every build that has makensis; tools/release makes it in a clean tree):
#   release/Veromark4GUtility-<version>-setup.exe     per-user installer (package/installer.nsi)
#   release/Veromark4GUtility-<version>-portable.zip  the program and a text on what it needs
#   release/Veromark4GUtility-<version>.debug         the debug information the shipped program lacks
#   release/Veromark4GUtility-<version>.sha256        SHA-256 sums of the three, as sha256sum -c reads them
# The shipped program is this build's program without its debug information; the debug file is
# split off the same image and named in it (.gnu_debuglink), so that a debugger, or the stack
# lines of a crash report, can be turned into names with it.

if(MSVC OR NOT CMAKE_OBJCOPY)
  return()
endif()
find_program(MAKENSIS_EXECUTABLE makensis)
if(NOT MAKENSIS_EXECUTABLE)
  message(STATUS "makensis not found: no installer or release files in this build")
  return()
endif()

set(RELEASE_NAME Veromark4GUtility-${PRODUCT_VERSION_TEXT})
set(RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(STRIPPED_PROGRAM ${CMAKE_BINARY_DIR}/stripped/Veromark4GUtility.exe)
set(DEBUG_FILE ${RELEASE_DIR}/${RELEASE_NAME}.debug)
set(INSTALLER ${RELEASE_DIR}/${RELEASE_NAME}-setup.exe)
set(PORTABLE_ZIP ${RELEASE_DIR}/${RELEASE_NAME}-portable.zip)
set(RELEASE_SUMS ${RELEASE_DIR}/${RELEASE_NAME}.sha256)
set(PORTABLE_STAGE ${CMAKE_BINARY_DIR}/portable)

add_custom_command(OUTPUT ${STRIPPED_PROGRAM} ${DEBUG_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RELEASE_DIR} ${CMAKE_BINARY_DIR}/stripped
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:Veromark4GUtility> ${DEBUG_FILE}
  COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${DEBUG_FILE}
          $<TARGET_FILE:Veromark4GUtility> ${STRIPPED_PROGRAM}
  DEPENDS Veromark4GUtility
  COMMENT "Splitting the debug information off the program"
  VERBATIM)

configure_file(${CMAKE_SOURCE_DIR}/package/portable.txt ${PORTABLE_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)

add_custom_command(OUTPUT ${INSTALLER}
  COMMAND ${MAKENSIS_EXECUTABLE} -V2 -INPUTCHARSET UTF8
          -DVERSION_TEXT=${PRODUCT_VERSION_TEXT} -DFILE_VERSION=${PRODUCT_FILE_VERSION}
          -DPROGRAM=${STRIPPED_PROGRAM} -DICON=${CMAKE_SOURCE_DIR}/res/pictures/app.ico
          -DOUTFILE=${INSTALLER} ${CMAKE_SOURCE_DIR}/package/installer.nsi
  DEPENDS ${STRIPPED_PROGRAM} ${CMAKE_SOURCE_DIR}/package/installer.nsi ${CMAKE_SOURCE_DIR}/res/pictures/app.ico
  COMMENT "Making the installer ${RELEASE_NAME}-setup.exe"
  VERBATIM)

add_custom_command(OUTPUT ${PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PORTABLE_STAGE}/${RELEASE_NAME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PORTABLE_STAGE}/${RELEASE_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy ${STRIPPED_PROGRAM} ${PORTABLE_STAGE}/README.txt ${PORTABLE_STAGE}/${RELEASE_NAME}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${PORTABLE_ZIP} --format=zip ${RELEASE_NAME}
  WORKING_DIRECTORY ${PORTABLE_STAGE}
  DEPENDS ${STRIPPED_PROGRAM} ${PORTABLE_STAGE}/README.txt
  COMMENT "Making the portable archive ${RELEASE_NAME}-portable.zip"
  VERBATIM)

add_custom_command(OUTPUT ${RELEASE_SUMS}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${RELEASE_SUMS} -DFILES=${INSTALLER}|${PORTABLE_ZIP}|${DEBUG_FILE}
          -P ${CMAKE_SOURCE_DIR}/cmake/sha256sums.cmake
  DEPENDS ${INSTALLER} ${PORTABLE_ZIP} ${DEBUG_FILE} ${CMAKE_SOURCE_DIR}/cmake/sha256sums.cmake
  COMMENT "Summing the release files"
  VERBATIM)

add_custom_target(release_files ALL DEPENDS ${RELEASE_SUMS})
