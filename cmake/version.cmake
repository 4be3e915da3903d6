# The program's version, kept here only: the version block, the manifest's assembly identity, the
# installer and the names of the release files are made from these two values.
set(PRODUCT_VERSION_TEXT "1.04")   # "FileVersion" text of the version block; the window titles show it
set(PRODUCT_FILE_VERSION 1.0.4.1)  # fixed file and product version

string(REPLACE "." "," PRODUCT_FILE_VERSION_COMMAS "${PRODUCT_FILE_VERSION}")
configure_file(${CMAKE_SOURCE_DIR}/res/ProductVersion.h.in ${CMAKE_BINARY_DIR}/generated/ProductVersion.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/app.manifest.in ${CMAKE_BINARY_DIR}/generated/app.manifest @ONLY)
