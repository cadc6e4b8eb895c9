# Build-time settings shared by the client, the packaging tool and the reference backend.
# They are cache variables so a distribution can override them without touching the sources;
# the values end up in one generated header.

set(YARLO_REQUEST_KEY "kestrovapc" CACHE STRING "Access key sent as the XRequestKey header (10 lower-case letters)")
set(YARLO_BODY_KEY "KESTROVAYARLOKEY" CACHE STRING "Body cipher text: 16 upper-case letters, AES-128 key and IV")
set(YARLO_DEFAULT_PACKAGE_KEY_A "d57318388e9340ecb8cca67e324c09256141ebea8aac2eea029ef4126752f3f4")
set(YARLO_PACKAGE_KEY_A "${YARLO_DEFAULT_PACKAGE_KEY_A}" CACHE STRING "First 32-byte table of the package-file key (64 hex digits)")
set(YARLO_DEFAULT_PACKAGE_KEY_B "9bed7795fc64108a6f83f1d8f6941c4f6353da96230a7eff6d88a545a22b7ec3")
set(YARLO_PACKAGE_KEY_B "${YARLO_DEFAULT_PACKAGE_KEY_B}" CACHE STRING "Second 32-byte table of the package-file key (64 hex digits)")
set(YARLO_VERSION "1.0.0" CACHE STRING "Version of the executable")
set(YARLO_BUILD_NUMBER "1" CACHE STRING "Build number of the executable")
# The product's name in the Windows version resource and the Linux menu entry; what a window
# shows comes from the runtime package file.
set(YARLO_PRODUCT_NAME "Kestrova PC")

if(NOT YARLO_REQUEST_KEY MATCHES "^[a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z][a-z]$")
    message(FATAL_ERROR "YARLO_REQUEST_KEY must be 10 lower-case ASCII letters")
endif()
if(NOT YARLO_BODY_KEY MATCHES "^[A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z][A-Z]$")
    message(FATAL_ERROR "YARLO_BODY_KEY must be 16 upper-case ASCII letters")
endif()
if(NOT YARLO_BUILD_NUMBER MATCHES "^[0-9]+$")
    message(FATAL_ERROR "YARLO_BUILD_NUMBER must be a decimal number")
endif()

function(yarlo_hex_table out hex name)
    string(LENGTH "${hex}" len)
    if(NOT len EQUAL 64 OR NOT hex MATCHES "^[0-9a-fA-F]+$")
        message(FATAL_ERROR "${name} must be 64 hexadecimal digits")
    endif()
    set(bytes "")
    foreach(i RANGE 0 62 2)
        string(SUBSTRING "${hex}" ${i} 2 byte)
        list(APPEND bytes "0x${byte}")
    endforeach()
    list(JOIN bytes ", " joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

yarlo_hex_table(YARLO_PACKAGE_KEY_A_BYTES "${YARLO_PACKAGE_KEY_A}" YARLO_PACKAGE_KEY_A)
yarlo_hex_table(YARLO_PACKAGE_KEY_B_BYTES "${YARLO_PACKAGE_KEY_B}" YARLO_PACKAGE_KEY_B)

# Tests with files made by other writers hold only for the default tables.
if(YARLO_PACKAGE_KEY_A STREQUAL YARLO_DEFAULT_PACKAGE_KEY_A
   AND YARLO_PACKAGE_KEY_B STREQUAL YARLO_DEFAULT_PACKAGE_KEY_B)
    set(YARLO_PACKAGE_KEYS_ARE_DEFAULT 1)
else()
    set(YARLO_PACKAGE_KEYS_ARE_DEFAULT 0)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/yarlo_build_settings.h @ONLY)
