# What a Windows user downloads, made from the shipped files of this build (release/, target
# release_files) by the target release_packages (part of every build that has makensis;
# tools/release makes it in a clean tree):
#   dist/Veromark4GUtility-<version>-setup.exe     per-user installer (package/installer.nsi)
#   dist/Veromark4GUtility-<version>-portable.zip  the program and a text on what it needs
#   dist/Veromark4GUtility-<version>.debug         release/Veromark4GUtility.debug under the
#                                                  release's name: the debug information the
#                                                  shipped program lacks
#   dist/Veromark4GUtility-<version>.sha256        SHA-256 sums of the three, as sha256sum -c reads them
# When the build signs (cmake/signing.cmake), the shipped program is signed before it is packed,
# makensis signs the uninstaller before it goes into the installer (!uninstfinalize; a copy is
# left as release/uninstall.exe) and the installer itself (!finalize), and the sums are of the
# signed files.

if(NOT TARGET release_files)
  return()
endif()
find_program(MAKENSIS_EXECUTABLE makensis)
if(NOT MAKENSIS_EXECUTABLE)
  message(STATUS "makensis not found: no installer or release packages in this build")
  return()
endif()

set(RELEASE_NAME Veromark4GUtility-${PRODUCT_VERSION_TEXT})
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(SHIPPED_PROGRAM ${RELEASE_DIR}/Veromark4GUtility.exe)
set(SHIPPED_DEBUG_FILE ${RELEASE_DIR}/Veromark4GUtility.debug)
set(DEBUG_FILE ${DIST_DIR}/${RELEASE_NAME}.debug)
set(INSTALLER ${DIST_DIR}/${RELEASE_NAME}-setup.exe)
set(PORTABLE_ZIP ${DIST_DIR}/${RELEASE_NAME}-portable.zip)
set(RELEASE_SUMS ${DIST_DIR}/${RELEASE_NAME}.sha256)
set(PORTABLE_STAGE ${CMAKE_BINARY_DIR}/portable)

add_custom_command(OUTPUT ${DEBUG_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${SHIPPED_DEBUG_FILE} ${DEBUG_FILE}
  DEPENDS ${SHIPPED_DEBUG_FILE}
  VERBATIM)

configure_file(${CMAKE_SOURCE_DIR}/package/portable.txt ${PORTABLE_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)

set(installer_signing "")
set(SIGNED_UNINSTALLER "")
if(RELEASE_SIGN_COMMAND)
  # !uninstfinalize came with NSIS 3.08.
  execute_process(COMMAND ${MAKENSIS_EXECUTABLE} -VERSION OUTPUT_VARIABLE makensis_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^v" "" makensis_version "${makensis_version}")
  if(makensis_version VERSION_LESS 3.08)
    message(FATAL_ERROR "Signing the uninstaller needs makensis 3.08 or later (this is ${makensis_version})")
  endif()
  set(SIGNED_UNINSTALLER ${RELEASE_DIR}/uninstall.exe)
  set(installer_signing -DSIGN=${RELEASE_SIGN_COMMAND} -DSIGNED_UNINSTALLER=${SIGNED_UNINSTALLER})
endif()

add_custom_command(OUTPUT ${INSTALLER} ${SIGNED_UNINSTALLER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
  COMMAND ${MAKENSIS_EXECUTABLE} -V2 -INPUTCHARSET UTF8
          -DVERSION_TEXT=${PRODUCT_VERSION_TEXT} -DFILE_VERSION=${PRODUCT_FILE_VERSION}
          -DPROGRAM=${SHIPPED_PROGRAM} -DICON=${CMAKE_SOURCE_DIR}/res/pictures/app.ico
          -DOUTFILE=${INSTALLER} ${installer_signing} ${CMAKE_SOURCE_DIR}/package/installer.nsi
  DEPENDS ${SHIPPED_PROGRAM} ${CMAKE_SOURCE_DIR}/package/installer.nsi ${CMAKE_SOURCE_DIR}/res/pictures/app.ico
          ${RELEASE_SIGN_DEPENDS}
  COMMENT "Making the installer ${RELEASE_NAME}-setup.exe"
  VERBATIM)

add_custom_command(OUTPUT ${PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PORTABLE_STAGE}/${RELEASE_NAME}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PORTABLE_STAGE}/${RELEASE_NAME} ${DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${SHIPPED_PROGRAM} ${PORTABLE_STAGE}/README.txt ${PORTABLE_STAGE}/${RELEASE_NAME}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${PORTABLE_ZIP} --format=zip ${RELEASE_NAME}
  WORKING_DIRECTORY ${PORTABLE_STAGE}
  DEPENDS ${SHIPPED_PROGRAM} ${PORTABLE_STAGE}/README.txt
  COMMENT "Making the portable archive ${RELEASE_NAME}-portable.zip"
  VERBATIM)

add_custom_command(OUTPUT ${RELEASE_SUMS}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${RELEASE_SUMS} -DFILES=${INSTALLER}|${PORTABLE_ZIP}|${DEBUG_FILE}
          -P ${CMAKE_SOURCE_DIR}/cmake/sha256sums.cmake
  DEPENDS ${INSTALLER} ${PORTABLE_ZIP} ${DEBUG_FILE} ${CMAKE_SOURCE_DIR}/cmake/sha256sums.cmake
  COMMENT "Summing the release packages"
  VERBATIM)

add_custom_target(release_packages ALL DEPENDS ${RELEASE_SUMS})
