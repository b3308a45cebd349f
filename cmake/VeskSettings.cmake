# Settings of the build. A development build points at the stand-ins on loopback; a release build
# must be given the operator's values and refuses to configure without them.
option(VESK_RELEASE "Build for release against the operator's services" OFF)

set(VESK_APP_NAME "VeskVPN" CACHE STRING "Application name of the version block")
set(VESK_COMPANY "Vesk VPN" CACHE STRING "Company name of the version block")
set(VESK_BUILD_NUMBER "10603" CACHE STRING "Build number")
set(VESK_VERSION "${PROJECT_VERSION}")
set(VESK_RELEASE_KEY "" CACHE STRING "Release market key (empty: general)")

# Addresses the texts show. A development build points them at the stand-ins.
set(VESK_SUPPORT_EMAIL "support@vesk.test" CACHE STRING "Support e-mail address the texts show")
set(VESK_WEB_SITE "https://vesk.test" CACHE STRING "Web site address the texts show")
set(VESK_CHANNEL_LINK "https://vesk.test/channel" CACHE STRING "Channel link the texts show")

# The operator's services. A development build points them at the stand-ins on loopback.
set(VESK_ACCOUNT_SERVICE_URL "https://127.0.0.1:47443" CACHE STRING
    "https origin of the account service")

# A release build refuses to configure while any operator setting still names the stand-ins.
if(VESK_RELEASE)
  foreach(setting VESK_SUPPORT_EMAIL VESK_WEB_SITE VESK_CHANNEL_LINK)
    if(${setting} MATCHES "vesk\\.test")
      message(FATAL_ERROR "A release build needs the operator's ${setting}")
    endif()
  endforeach()
  if(NOT VESK_ACCOUNT_SERVICE_URL MATCHES "^https://" OR
     VESK_ACCOUNT_SERVICE_URL MATCHES "^https://(localhost|127\\.0\\.0\\.1)([:/]|$)")
    message(FATAL_ERROR "A release build needs the operator's VESK_ACCOUNT_SERVICE_URL (https)")
  endif()
endif()

# Keys of the build. A development build makes its own into the build tree (scripts/make-test-keys:
# a test CA, the stand-in services' certificate, the key of encrypted subscription links); a
# release build must be given the operator's. No key is ever written into the sources.
set(VESK_TEST_KEYS_DIR ${CMAKE_BINARY_DIR}/test-keys)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-test-keys ${VESK_TEST_KEYS_DIR}
                RESULT_VARIABLE vesk_test_keys_result)
if(NOT vesk_test_keys_result EQUAL 0)
  message(FATAL_ERROR "scripts/make-test-keys could not make the test keys")
endif()
# A missing or replaced key file configures the tree afresh.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VESK_TEST_KEYS_DIR}/cryptolink.key ${VESK_TEST_KEYS_DIR}/ca.pem)

if(VESK_RELEASE)
  set(vesk_default_cryptolink_key "")
  set(vesk_default_trusted_ca "")
else()
  set(vesk_default_cryptolink_key ${VESK_TEST_KEYS_DIR}/cryptolink.key)
  set(vesk_default_trusted_ca ${VESK_TEST_KEYS_DIR}/ca.pem)
endif()
set(VESK_CRYPTOLINK_KEY_FILE "${vesk_default_cryptolink_key}" CACHE FILEPATH
    "File with the 32-byte key of encrypted subscription links as 64 hex digits (shared with the service that issues the links)")
set(VESK_TRUSTED_CA_FILE "${vesk_default_trusted_ca}" CACHE FILEPATH
    "PEM certificate of an authority the app trusts besides the system's; empty for none")

if(VESK_RELEASE)
  if(VESK_CRYPTOLINK_KEY_FILE STREQUAL "")
    message(FATAL_ERROR "A release build needs the operator's VESK_CRYPTOLINK_KEY_FILE")
  endif()
  foreach(setting VESK_CRYPTOLINK_KEY_FILE VESK_TRUSTED_CA_FILE)
    if(NOT ${setting} STREQUAL "")
      get_filename_component(vesk_setting_dir ${${setting}} DIRECTORY)
      get_filename_component(vesk_setting_dir ${vesk_setting_dir} REALPATH)
      get_filename_component(vesk_test_keys_real ${VESK_TEST_KEYS_DIR} REALPATH)
      if(vesk_setting_dir STREQUAL vesk_test_keys_real)
        message(FATAL_ERROR "A release build cannot use the development build's ${setting}")
      endif()
    endif()
  endforeach()
endif()

if(NOT EXISTS "${VESK_CRYPTOLINK_KEY_FILE}")
  message(FATAL_ERROR "VESK_CRYPTOLINK_KEY_FILE [${VESK_CRYPTOLINK_KEY_FILE}] does not exist")
endif()
file(STRINGS "${VESK_CRYPTOLINK_KEY_FILE}" vesk_cryptolink_key_lines LIMIT_COUNT 1)
if(NOT vesk_cryptolink_key_lines MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "VESK_CRYPTOLINK_KEY_FILE must hold the key as 64 hex digits")
endif()
string(LENGTH "${vesk_cryptolink_key_lines}" vesk_cryptolink_key_length)
if(NOT vesk_cryptolink_key_length EQUAL 64)
  message(FATAL_ERROR "VESK_CRYPTOLINK_KEY_FILE must hold the key as 64 hex digits")
endif()
unset(vesk_cryptolink_key_lines)
if(NOT VESK_TRUSTED_CA_FILE STREQUAL "" AND NOT EXISTS "${VESK_TRUSTED_CA_FILE}")
  message(FATAL_ERROR "VESK_TRUSTED_CA_FILE [${VESK_TRUSTED_CA_FILE}] does not exist")
endif()
if(NOT VESK_TRUSTED_CA_FILE STREQUAL "")
  file(READ "${VESK_TRUSTED_CA_FILE}" VESK_TRUSTED_CA_PEM)
  if(NOT VESK_TRUSTED_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "VESK_TRUSTED_CA_FILE holds no PEM certificate")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VESK_TRUSTED_CA_FILE})
else()
  set(VESK_TRUSTED_CA_PEM "")
endif()

# The content host: its rule-set mirror lives under <host>/v1/, the update offer under
# <host>/app/windows/. An https address without a trailing slash; a development build points it
# at the stand-in services.
set(VESK_CONTENT_HOST "https://127.0.0.1:47443" CACHE STRING
    "Base address of the content host (rule-set mirror, update offer), https, no trailing slash")
if(NOT VESK_CONTENT_HOST MATCHES "^https://[^/]+(/.*[^/])?$")
  message(FATAL_ERROR "VESK_CONTENT_HOST must be an https address without a trailing slash")
endif()
if(VESK_RELEASE AND VESK_CONTENT_HOST MATCHES "127\\.0\\.0\\.1|localhost|vesk\\.test")
  message(FATAL_ERROR "A release build needs the operator's VESK_CONTENT_HOST")
endif()

# The key the app trusts for its update offers: the key id and the public point (Base64 of the
# 65-byte uncompressed P-256 point). Left empty, a development build trusts the test pair of
# scripts/make-test-keys, whose private half only the stand-in content host signs with; a release
# build must be given the operator's.
set(VESK_UPDATE_KEY_ID "" CACHE STRING "Key id of the app update's signing key")
set(VESK_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Public point of the app update's signing key: Base64 of the 65-byte uncompressed P-256 point")
file(STRINGS ${VESK_TEST_KEYS_DIR}/update-signing.id VESK_TEST_UPDATE_KEY_ID LIMIT_COUNT 1)
file(STRINGS ${VESK_TEST_KEYS_DIR}/update-signing.pub vesk_test_update_public_key LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${VESK_TEST_KEYS_DIR}/update-signing.id ${VESK_TEST_KEYS_DIR}/update-signing.pub)
if(VESK_UPDATE_KEY_ID STREQUAL "" AND VESK_UPDATE_PUBLIC_KEY STREQUAL "")
  if(VESK_RELEASE)
    message(FATAL_ERROR
            "A release build needs the operator's VESK_UPDATE_KEY_ID and VESK_UPDATE_PUBLIC_KEY")
  endif()
  set(VESK_TRUSTED_UPDATE_KEY_ID "${VESK_TEST_UPDATE_KEY_ID}")
  set(VESK_TRUSTED_UPDATE_PUBLIC_KEY "${vesk_test_update_public_key}")
elseif(VESK_UPDATE_KEY_ID STREQUAL "" OR VESK_UPDATE_PUBLIC_KEY STREQUAL "")
  message(FATAL_ERROR "VESK_UPDATE_KEY_ID and VESK_UPDATE_PUBLIC_KEY are given together")
else()
  if(VESK_RELEASE AND VESK_UPDATE_PUBLIC_KEY STREQUAL vesk_test_update_public_key)
    message(FATAL_ERROR "A release build cannot use the development build's update key")
  endif()
  set(VESK_TRUSTED_UPDATE_KEY_ID "${VESK_UPDATE_KEY_ID}")
  set(VESK_TRUSTED_UPDATE_PUBLIC_KEY "${VESK_UPDATE_PUBLIC_KEY}")
endif()
if(NOT VESK_TRUSTED_UPDATE_KEY_ID MATCHES "^[A-Za-z0-9._:-]+$")
  message(FATAL_ERROR "VESK_UPDATE_KEY_ID is one word of letters, digits and . _ : -")
endif()
# 65 bytes beginning with 0x04 are 88 Base64 characters beginning with "B" and ending with "=".
if(NOT VESK_TRUSTED_UPDATE_PUBLIC_KEY MATCHES "^B[A-Za-z0-9+/]+=$")
  message(FATAL_ERROR "VESK_UPDATE_PUBLIC_KEY must be Base64 of a 65-byte uncompressed P-256 point")
endif()
string(LENGTH "${VESK_TRUSTED_UPDATE_PUBLIC_KEY}" vesk_update_key_length)
if(NOT vesk_update_key_length EQUAL 88)
  message(FATAL_ERROR "VESK_UPDATE_PUBLIC_KEY must be Base64 of a 65-byte uncompressed P-256 point")
endif()
unset(vesk_test_update_public_key)
