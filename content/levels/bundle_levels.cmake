# Packs the downloadable levels into bundles and writes the version file. Run by the build
# (content/levels.cmake) as
#   cmake -DINDEX= -DBUNDLER= -DRESOURCES= -DLEVELS= -DTREE= -DVERSION= -DSTAMP= -P bundle_levels.cmake
# For each level of the index (LEVELS/LevelIndex.json, written by level_gen) that is not built in:
# its music clip (RESOURCES/<music>.ogg) joins its scene in LEVELS/bundles/<bundle>/, tools/bundler
# packs that folder into TREE/VERSION/<bundle>, and the bundle's length goes into
# TREE/VelloraVersion.json ("bundleLength"). Names may hold spaces ("dragon quest"): every path is quoted.

foreach(var INDEX BUNDLER RESOURCES LEVELS TREE VERSION STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "bundle_levels.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INDEX}" index)
string(JSON count LENGTH "${index}" levels)
# What an earlier build packed may belong to a level that is built in now, or gone.
file(REMOVE_RECURSE "${TREE}/${VERSION}")
file(MAKE_DIRECTORY "${TREE}/${VERSION}")
set(lengths "{}")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON built_in GET "${index}" levels ${i} builtIn)
    if(built_in)
      continue()
    endif()
    string(JSON name GET "${index}" levels ${i} name)
    string(JSON bundle GET "${index}" levels ${i} bundle)
    string(JSON music GET "${index}" levels ${i} music)
    set(folder "${LEVELS}/bundles/${bundle}")
    set(clip "${RESOURCES}/${music}.ogg")
    if(NOT EXISTS "${clip}")
      message(FATAL_ERROR "${name}: its music ${clip} was not rendered (is there a score for ${music}?)")
    endif()
    get_filename_component(clip_dir "${folder}/${music}.ogg" DIRECTORY)
    file(MAKE_DIRECTORY "${clip_dir}")
    file(COPY_FILE "${clip}" "${folder}/${music}.ogg" ONLY_IF_DIFFERENT)
    execute_process(COMMAND "${BUNDLER}" --name "${bundle}" --in "${folder}" --out "${TREE}/${VERSION}/${bundle}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: the bundler failed (${rc}):\n${err}${out}")
    endif()
    file(SIZE "${TREE}/${VERSION}/${bundle}" size)
    string(JSON lengths SET "${lengths}" "${bundle}" "${size}")
    message(STATUS "Bundle ${bundle}: ${size} bytes")
  endforeach()
endif()

set(version "{}")
string(JSON version SET "${version}" version "\"${VERSION}\"")
string(JSON version SET "${version}" md5 "\"\"")
string(JSON version SET "${version}" dailysongmd5 "\"\"")
string(JSON version SET "${version}" isNeedUpdate false)
string(JSON version SET "${version}" bundleLength "${lengths}")
file(WRITE "${TREE}/VelloraVersion.json.tmp" "${version}\n")
file(RENAME "${TREE}/VelloraVersion.json.tmp" "${TREE}/VelloraVersion.json")
file(TOUCH "${STAMP}")
