# Music and sound effects, rendered at build time into the resources folder:
#   content/music/<Name>.score  -> Audios/<Name>.ogg       (music_renderer, fluidsynth, sox, oggenc)
#   content/sounds/<name>.sox   -> Audios/Effs/<name>.wav  (sox)
# These are the folders the game loads its music and effect clips from. Effects stay WAV: they are a
# few kilobytes each and start without decoding, which matters for sounds replayed on every tap.
# Each clip is rebuilt only when its source, its render script or a tool it uses changes.

find_program(CADENZO_FLUIDSYNTH fluidsynth)
find_program(CADENZO_SOX sox)
find_program(CADENZO_OGGENC oggenc)
set(CADENZO_SOUNDFONT /usr/share/sounds/sf2/TimGM6mb.sf2 CACHE FILEPATH
    "General MIDI soundfont the music is rendered with")
foreach(tool CADENZO_FLUIDSYNTH CADENZO_SOX CADENZO_OGGENC)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found: the audio content needs fluidsynth, sox and oggenc "
                        "(scripts/install-deps installs them)")
  endif()
endforeach()
if(NOT EXISTS ${CADENZO_SOUNDFONT})
  message(FATAL_ERROR "Soundfont ${CADENZO_SOUNDFONT} not found (package timgm6mb-soundfont, "
                      "installed by scripts/install-deps)")
endif()

set(audio_music_dir ${CADENZO_RESOURCES_DIR}/Audios)
set(audio_effects_dir ${CADENZO_RESOURCES_DIR}/Audios/Effs)
set(audio_work_dir ${CMAKE_CURRENT_BINARY_DIR}/audio)
set(audio_outputs "")

file(GLOB audio_scores CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/music/*.score)
foreach(score ${audio_scores})
  get_filename_component(name ${score} NAME_WE)
  set(clip ${audio_music_dir}/${name}.ogg)
  add_custom_command(
    OUTPUT ${clip}
    COMMAND ${CMAKE_COMMAND}
            -DRENDERER=$<TARGET_FILE:music_renderer> -DFLUIDSYNTH=${CADENZO_FLUIDSYNTH}
            -DSOX=${CADENZO_SOX} -DOGGENC=${CADENZO_OGGENC} -DSOUNDFONT=${CADENZO_SOUNDFONT}
            -DSCORE=${score} -DWORK=${audio_work_dir}/music -DOUTPUT=${clip}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/music/render_music.cmake
    DEPENDS ${score} music_renderer ${CMAKE_CURRENT_SOURCE_DIR}/music/render_music.cmake
            ${CADENZO_SOUNDFONT}
    COMMENT "Rendering music ${name}"
    VERBATIM)
  list(APPEND audio_outputs ${clip})
endforeach()

file(GLOB audio_recipes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sounds/*.sox)
foreach(recipe ${audio_recipes})
  get_filename_component(name ${recipe} NAME_WE)
  set(clip ${audio_effects_dir}/${name}.wav)
  add_custom_command(
    OUTPUT ${clip}
    COMMAND ${CMAKE_COMMAND} -DSOX=${CADENZO_SOX} -DRECIPE=${recipe} -DWORK=${audio_work_dir}/sounds
            -DOUTPUT=${clip} -P ${CMAKE_CURRENT_SOURCE_DIR}/sounds/render_sound.cmake
    DEPENDS ${recipe} ${CMAKE_CURRENT_SOURCE_DIR}/sounds/render_sound.cmake
    COMMENT "Synthesising effect ${name}"
    VERBATIM)
  list(APPEND audio_outputs ${clip})
endforeach()

add_custom_target(cadenzo_audio DEPENDS ${audio_outputs})
add_dependencies(cadenzo_resources cadenzo_audio)
