# The version resource and the application manifest of yarlo.exe, written from the build
# settings. The Windows build includes this file; scripts/check-windows, which cannot configure
# the project for Windows, runs it as a script in its output directory:
#   cmake -DYARLO_RESOURCE_DIR=DIR -P cmake/WindowsResources.cmake

set(YARLO_WINDOWS_RESOURCE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../host)

function(yarlo_windows_resources out_dir)
    # FILEVERSION takes four 16-bit numbers: version 1.0.0 with build 1 is 1,0,0,1, and the
    # strings carry the text form "1.0.0+1".
    if(NOT YARLO_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "YARLO_VERSION must be three numbers (1.0.0) for the Windows version resource")
    endif()
    set(numbers ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${YARLO_BUILD_NUMBER})
    foreach(number IN LISTS numbers)
        if(number GREATER 65535)
            message(FATAL_ERROR "${number} does not fit a Windows version number (at most 65535)")
        endif()
    endforeach()
    list(JOIN numbers "," YARLO_VERSION_NUMBERS)
    list(JOIN numbers "." YARLO_VERSION_DOTTED)
    set(YARLO_VERSION_TEXT "${YARLO_VERSION}+${YARLO_BUILD_NUMBER}")
    get_filename_component(YARLO_ICON_FILE ${YARLO_WINDOWS_RESOURCE_SOURCE_DIR}/icons/yarlo.ico ABSOLUTE)
    set(YARLO_MANIFEST_FILE ${out_dir}/yarlo.exe.manifest)
    configure_file(${YARLO_WINDOWS_RESOURCE_SOURCE_DIR}/win/yarlo.exe.manifest.in
                   ${YARLO_MANIFEST_FILE} @ONLY)
    configure_file(${YARLO_WINDOWS_RESOURCE_SOURCE_DIR}/win/yarlo.rc.in ${out_dir}/yarlo.rc @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT YARLO_RESOURCE_DIR)
        message(FATAL_ERROR "usage: cmake -DYARLO_RESOURCE_DIR=DIR -P ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    # Also writes generated/yarlo_build_settings.h under the working directory, as the build does.
    include(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cmake)
    yarlo_windows_resources(${YARLO_RESOURCE_DIR})
endif()
