# Checks every source's includes against the README's table of folders:
#   cmake -DROOT=<source tree> -P check_layers.cmake
#
# A row of the table names a folder, what it may include ("builds on") and what it
# holds. A folder whose "builds on" lists layers (`harmony/`) or single headers
# (`recordings/voicing.h`), or says "nothing", is a layer: its sources may include
# their own folder, the layers listed and, through them, what those layers may
# include, and the single headers listed. The other rows ("any layer") are not
# checked. No source, in a layer or not, may include a relative path that climbs out
# of its folder ("../practice/choice.h"). Each breach is printed as
# "file:line: what"; any breach fails the check.

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
    message(FATAL_ERROR "check_layers.cmake: set ROOT to the source tree")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

file(STRINGS ${ROOT}/README.md rows REGEX "^\\| `[a-z_/]+/` \\|")
set(layers)
foreach(row ${rows})
    if(NOT row MATCHES "^\\| `([a-z_/]+)/` \\| ([^|]*) \\|")
        continue()
    endif()
    set(folder ${CMAKE_MATCH_1})
    set(buildsOn "${CMAKE_MATCH_2}")
    if(buildsOn MATCHES "^ *any layer")
        continue()
    endif()
    list(APPEND layers ${folder})
    set(direct_${folder})
    set(headers_${folder})
    string(REGEX MATCHALL "`[a-z_/.]+`" entries "${buildsOn}")
    foreach(entry ${entries})
        string(REPLACE "`" "" entry ${entry})
        if(entry MATCHES "^([a-z_]+)/$")
            list(APPEND direct_${folder} ${CMAKE_MATCH_1})
        else()
            list(APPEND headers_${folder} ${entry})
        endif()
    endforeach()
endforeach()
if(NOT layers)
    message(FATAL_ERROR "check_layers.cmake: no table of folders in ${ROOT}/README.md")
endif()

# What each layer may include: its own folder and every layer below it, followed down.
foreach(layer ${layers})
    set(reach ${layer})
    set(todo ${direct_${layer}})
    while(todo)
        list(POP_FRONT todo next)
        if(NOT next IN_LIST layers)
            message(FATAL_ERROR "check_layers.cmake: ${layer}/ builds on ${next}/, which is no layer of the table")
        endif()
        if(NOT next IN_LIST reach)
            list(APPEND reach ${next})
            list(APPEND todo ${direct_${next}})
        endif()
    endwhile()
    set(reach_${layer} ${reach})
endforeach()

# Every top folder's sources but the build trees' and the vendored libraries' (which
# keep their own include style).
set(sources)
file(GLOB tops RELATIVE ${ROOT} LIST_DIRECTORIES true ${ROOT}/*)
foreach(top ${tops})
    if(NOT IS_DIRECTORY ${ROOT}/${top} OR top MATCHES "^(build|third_party|\\.)")
        continue()
    endif()
    file(GLOB_RECURSE found RELATIVE ${ROOT} LIST_DIRECTORIES false
        ${ROOT}/${top}/*.h ${ROOT}/${top}/*.c ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.in)
    list(APPEND sources ${found})
endforeach()

if(NOT sources)
    message(FATAL_ERROR "check_layers.cmake: no sources under ${ROOT}")
endif()

set(breaches 0)
foreach(source ${sources})
    string(REGEX MATCH "^[^/]+" top ${source})
    file(STRINGS ${ROOT}/${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]+)[\">]")
            continue()
        endif()
        set(included ${CMAKE_MATCH_1})
        if(included MATCHES "(^|/)\\.\\.(/|$)")
            message("${source}:${number}: \"${included}\" climbs out of its folder")
            math(EXPR breaches "${breaches} + 1")
            continue()
        endif()
        if(NOT top IN_LIST layers OR NOT included MATCHES "^([a-z_]+)/")
            continue()
        endif()
        set(target ${CMAKE_MATCH_1})
        if(NOT target IN_LIST layers OR target IN_LIST reach_${top} OR included IN_LIST headers_${top})
            continue()
        endif()
        message("${source}:${number}: ${top}/ includes \"${included}\", which is not below it in the README's table")
        math(EXPR breaches "${breaches} + 1")
    endforeach()
endforeach()

if(breaches GREATER 0)
    message(FATAL_ERROR "${breaches} include(s) break the layers")
endif()
list(LENGTH sources count)
message("The includes of ${count} sources keep to the layers")
