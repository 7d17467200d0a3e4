# SPDX-License-Identifier: MIT
# The codecs of the web build (included from engine/CMakeLists.txt): FFmpeg
# built for the web, and no FluidSynth (MIDI is silent, see the README).
add_library(velk_codecs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/codecs/codec_ffmpeg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/codecs/movie_ffmpeg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/codecs/codec_midi_silent.cpp)
target_include_directories(velk_codecs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velk_codecs PUBLIC velk_picture PkgConfig::FFMPEG)
velk_target_warnings(velk_codecs)

add_library(velk_engine INTERFACE)
target_link_libraries(velk_engine INTERFACE velk_engine_core velk_codecs)
