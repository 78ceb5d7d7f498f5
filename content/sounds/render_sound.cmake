# Synthesises one effect from its recipe (content/sounds/<name>.sox) into a 16-bit mono WAV at 44.1 kHz
# (synthesised in floating point, so stacked tones never clip before the level is set). Run by the
# build (content/audio.cmake) as
#   cmake -DSOX= -DRECIPE= -DWORK= -DOUTPUT= -P render_sound.cmake
#
# A recipe is a sox effect chain, written over as many lines as is readable, plus two optional lines:
#   channels N    the number of tones generated side by side (one per channel, mixed with "remix -")
#   level DB      the peak level of the finished effect in dBFS (default -3)
# A word starting with '#' starts a comment. Chains separated by ':' play one after another.

foreach(var SOX RECIPE WORK OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render_sound.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(name ${RECIPE} NAME_WE)
set(channels 1)
set(level -3)
set(effects "")
file(STRINGS ${RECIPE} lines)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "(^|[ \t])#.*$" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  elseif(line MATCHES "^channels[ \t]+([0-9]+)$")
    set(channels ${CMAKE_MATCH_1})
  elseif(line MATCHES "^level[ \t]+(-?[0-9.]+)$")
    set(level ${CMAKE_MATCH_1})
  elseif(line MATCHES "^(channels|level)([ \t]|$)")
    message(FATAL_ERROR "${RECIPE}: bad line '${line}'")
  else()
    separate_arguments(words UNIX_COMMAND "${line}")
    list(APPEND effects ${words})
  endif()
endforeach()
if(NOT effects)
  message(FATAL_ERROR "${RECIPE}: no effects")
endif()

file(MAKE_DIRECTORY ${WORK})
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})

# A failed step stops the build with sox's message; warnings (clipping, say) are shown, not hidden.
function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: ${step} failed (${rc}):\n${err}")
  elseif(NOT err STREQUAL "")
    message(WARNING "${name}: ${step}: ${err}")
  endif()
endfunction()

# -R keeps noise generators and dither repeatable, so a rebuild gives the same bytes. Samples still
# clip at full scale between effects: a recipe whose filters or reverb overshoot lowers its gain first.
run(synthesis ${SOX} -R -V2 -r 44100 -c ${channels} -n -r 44100 -e floating-point -b 32 -c 1 ${WORK}/${name}.raw.wav ${effects})
run(normalising ${SOX} -R -V2 ${WORK}/${name}.raw.wav -e signed-integer -b 16 ${WORK}/${name}.wav gain -n ${level})

file(RENAME ${WORK}/${name}.wav ${OUTPUT})
file(REMOVE ${WORK}/${name}.raw.wav)
