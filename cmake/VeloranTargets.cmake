# Shared helpers for the project's targets. Sources are globbed per folder so that
# adding a file to a concern needs no edit of the build files.

function(veloran_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# veloran_shared_library(NAME <name> DIR <folder> EXPORT_MACRO <MACRO> [LINK libs...])
function(veloran_shared_library)
    cmake_parse_arguments(ARG "" "NAME;DIR;EXPORT_MACRO" "LINK" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    add_library(${ARG_NAME} SHARED ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${ARG_NAME} PRIVATE ${ARG_EXPORT_MACRO}_BUILDING)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINK})
    veloran_warnings(${ARG_NAME})
endfunction()

# lld links the many test executables several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELORAN_HAVE_LLD)
if(VELORAN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
