# Renders one score to an Ogg Vorbis clip. Run by the build (content/audio.cmake) as
#   cmake -DRENDERER= -DFLUIDSYNTH= -DSOX= -DOGGENC= -DSOUNDFONT= -DSCORE= -DWORK= -DOUTPUT= -P render_music.cmake
# score -> MIDI (music_renderer) -> WAV (fluidsynth) -> trimmed and normalised WAV (sox) -> OGG (oggenc).
# The synthesiser keeps rendering silence for a while after the last event, so the audio is cut to
# the score's own length: the clip loops on the beat and its length is the length the score gives.
# The synthesiser's output is quiet; it is normalised to -1 dBFS.

foreach(var RENDERER FLUIDSYNTH SOX OGGENC SOUNDFONT SCORE WORK OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "render_music.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(name ${SCORE} NAME_WE)
file(MAKE_DIRECTORY ${WORK})
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: ${step} failed (${rc}):\n${err}${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run("score conversion" ${RENDERER} ${SCORE} -o ${WORK}/${name}.mid --print-duration)
string(STRIP "${step_output}" duration)
if(NOT duration MATCHES "^[0-9.]+$")
  message(FATAL_ERROR "${name}: the renderer printed no duration (got '${duration}')")
endif()

run("synthesis" ${FLUIDSYNTH} -n -i -q -r 44100 -F ${WORK}/${name}.raw.wav ${SOUNDFONT} ${WORK}/${name}.mid)
run("normalising" ${SOX} -R -V2 ${WORK}/${name}.raw.wav ${WORK}/${name}.wav trim 0 ${duration} gain -n -1)
run("encoding" ${OGGENC} -Q -q 4 -o ${WORK}/${name}.ogg ${WORK}/${name}.wav)

# Renamed into place last, so an interrupted build never leaves a half-written clip behind.
file(RENAME ${WORK}/${name}.ogg ${OUTPUT})
file(REMOVE ${WORK}/${name}.raw.wav ${WORK}/${name}.wav)
