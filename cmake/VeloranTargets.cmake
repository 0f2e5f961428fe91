# Shared helpers for the project's targets. Sources are globbed per folder so that
# adding a file to a concern needs no edit of the build files.

function(veloran_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# veloran_shared_library(NAME <name> DIR <folder> EXPORT_MACRO <MACRO> [SOURCES files...]
#                        [LINK libs...] [PRIVATE_LINK libs...])
# Without SOURCES, every source under DIR.
function(veloran_shared_library)
    cmake_parse_arguments(ARG "" "NAME;DIR;EXPORT_MACRO" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
    if(ARG_SOURCES)
        set(sources ${ARG_SOURCES})
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS
            ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
    endif()
    add_library(${ARG_NAME} SHARED ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${ARG_NAME} PRIVATE ${ARG_EXPORT_MACRO}_BUILDING)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
    veloran_warnings(${ARG_NAME})
endfunction()

# veloran_split_widgets(<dir> <core-var> <widgets-var>): the sources under <dir>, split into
# the widget-free core and those in a widgets/ folder at any depth.
function(veloran_split_widgets dir core_var widgets_var)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(widgets ${all})
    list(FILTER widgets INCLUDE REGEX "/widgets/")
    list(FILTER all EXCLUDE REGEX "/widgets/")
    set(${core_var} ${all} PARENT_SCOPE)
    set(${widgets_var} ${widgets} PARENT_SCOPE)
endfunction()

# lld links the many test executables several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELORAN_HAVE_LLD)
if(VELORAN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
