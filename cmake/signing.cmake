# Authenticode signatures of the shipped program, the uninstaller and the installer (tools/sign,
# with osslsigncode). RELEASE_SIGNING chooses the certificate:
#   test         (the default) a throwaway certificate that the build makes in signing/test/
#                (tools/make-test-certificate): every build signs as a release does, and the
#                release test verifies the signatures against its root. Windows trusts it no more
#                than an unsigned file.
#   certificate  the certificate named by VEROMARK_SIGN_PKCS12 or VEROMARK_SIGN_CERT and
#                VEROMARK_SIGN_KEY, with VEROMARK_SIGN_PASSWORD_FILE and VEROMARK_SIGN_TIMESTAMP_URL
#                (tools/release passes them from its environment). Only the names of the files are
#                kept here; they are read where they are.
#   none         no signatures.
# Defines RELEASE_SIGN_COMMAND (signing/sign-file: signs the file it is given in place with this
# build's certificate; empty when unsigned) and the target signing_certificate that what signs
# depends on.
set(RELEASE_SIGNING test CACHE STRING "Certificate of the release files' signatures: test, certificate or none")
set_property(CACHE RELEASE_SIGNING PROPERTY STRINGS test certificate none)
set(VEROMARK_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file of the signing certificate (RELEASE_SIGNING=certificate)")
set(VEROMARK_SIGN_CERT "" CACHE FILEPATH "Signing certificate, with VEROMARK_SIGN_KEY (RELEASE_SIGNING=certificate)")
set(VEROMARK_SIGN_KEY "" CACHE FILEPATH "Private key of VEROMARK_SIGN_CERT (RELEASE_SIGNING=certificate)")
set(VEROMARK_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of the PKCS#12 file or the key")
set(VEROMARK_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 timestamp server of the signatures")

set(RELEASE_SIGN_COMMAND "")
set(SIGNING_DIR ${CMAKE_BINARY_DIR}/signing)
add_custom_target(signing_certificate)

if(RELEASE_SIGNING STREQUAL "none")
  message(STATUS "Release files: unsigned (RELEASE_SIGNING=none)")
  return()
elseif(NOT RELEASE_SIGNING MATCHES "^(test|certificate)$")
  message(FATAL_ERROR "RELEASE_SIGNING is test, certificate or none, not \"${RELEASE_SIGNING}\"")
endif()

find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode)
find_program(OPENSSL_EXECUTABLE openssl)
find_program(BASH_EXECUTABLE bash)
if(NOT OSSLSIGNCODE_EXECUTABLE OR NOT OPENSSL_EXECUTABLE OR NOT BASH_EXECUTABLE)
  if(RELEASE_SIGNING STREQUAL "certificate")
    message(FATAL_ERROR "Signing needs osslsigncode, openssl and bash")
  endif()
  message(STATUS "osslsigncode or openssl not found: the release files of this build are unsigned")
  set(RELEASE_SIGNING none)
  return()
endif()

set(sign_pkcs12 "${VEROMARK_SIGN_PKCS12}")
set(sign_cert "${VEROMARK_SIGN_CERT}")
set(sign_key "${VEROMARK_SIGN_KEY}")
set(sign_password_file "${VEROMARK_SIGN_PASSWORD_FILE}")
set(sign_timestamp_url "${VEROMARK_SIGN_TIMESTAMP_URL}")
if(RELEASE_SIGNING STREQUAL "test")
  set(TEST_CERTIFICATE_DIR ${SIGNING_DIR}/test)
  set(sign_pkcs12 ${TEST_CERTIFICATE_DIR}/signer.p12)
  set(sign_cert "")
  set(sign_key "")
  set(sign_password_file ${TEST_CERTIFICATE_DIR}/password)
  set(sign_timestamp_url "")
  add_custom_command(OUTPUT ${TEST_CERTIFICATE_DIR}/root.pem ${TEST_CERTIFICATE_DIR}/signer.p12
                            ${TEST_CERTIFICATE_DIR}/signer.pem ${TEST_CERTIFICATE_DIR}/signer.key
                            ${TEST_CERTIFICATE_DIR}/password
    COMMAND ${BASH_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-test-certificate ${TEST_CERTIFICATE_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-test-certificate
    COMMENT "Making a throwaway code-signing certificate in signing/test"
    VERBATIM)
  add_custom_target(signing_test_certificate DEPENDS ${TEST_CERTIFICATE_DIR}/root.pem ${TEST_CERTIFICATE_DIR}/signer.p12)
  add_dependencies(signing_certificate signing_test_certificate)
  message(STATUS "Release files: signed with a throwaway test certificate (${TEST_CERTIFICATE_DIR})")
else()
  # Checked now rather than half-way through the build.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env
                          VEROMARK_SIGN_PKCS12=${sign_pkcs12} VEROMARK_SIGN_CERT=${sign_cert}
                          VEROMARK_SIGN_KEY=${sign_key} VEROMARK_SIGN_PASSWORD_FILE=${sign_password_file}
                          VEROMARK_SIGN_TIMESTAMP_URL=${sign_timestamp_url}
                          ${BASH_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/sign --check
                  RESULT_VARIABLE check_result OUTPUT_VARIABLE check_output ERROR_VARIABLE check_output)
  if(NOT check_result EQUAL 0)
    message(FATAL_ERROR "RELEASE_SIGNING=certificate: ${check_output}")
  endif()
  message(STATUS "Release files: signed, ${check_output}")
endif()

# The wrapper holds the names of the files only (the password stays in its file).
function(shell_quote out text)
  string(REPLACE "'" "'\\''" text "${text}")
  set(${out} "'${text}'" PARENT_SCOPE)
endfunction()
set(wrapper "#!/usr/bin/env bash\n# Made by cmake/signing.cmake: signs a file in place with this build's certificate.\n")
foreach(name PKCS12 CERT KEY PASSWORD_FILE TIMESTAMP_URL)
  string(TOLOWER "sign_${name}" variable)
  shell_quote(value "${${variable}}")
  string(APPEND wrapper "export VEROMARK_SIGN_${name}=${value}\n")
endforeach()
shell_quote(tool "${CMAKE_SOURCE_DIR}/tools/sign")
string(APPEND wrapper "exec ${BASH_EXECUTABLE} ${tool} \"$@\"\n")
# (Rewritten only when it changes, so that an unchanged configuration signs nothing again.)
file(WRITE ${SIGNING_DIR}/sign-file.in "${wrapper}")
configure_file(${SIGNING_DIR}/sign-file.in ${SIGNING_DIR}/sign-file COPYONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
set(RELEASE_SIGN_COMMAND ${SIGNING_DIR}/sign-file)
# What a signing step depends on: the wrapper (a new certificate signs again) and the tool.
set(RELEASE_SIGN_DEPENDS ${SIGNING_DIR}/sign-file ${CMAKE_SOURCE_DIR}/tools/sign)
if(TEST_CERTIFICATE_DIR)
  list(APPEND RELEASE_SIGN_DEPENDS ${TEST_CERTIFICATE_DIR}/signer.p12)
endif()
