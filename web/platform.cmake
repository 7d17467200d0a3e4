# SPDX-License-Identifier: MIT
# The platform layer of the web build (included from platform/CMakeLists.txt):
# one library with the SDL window on the page's canvas linked in, where the
# desktop build loads it as a module; no fontconfig (the fonts are a folder
# of the packed files), no signals, no speech service.
set(P ${PROJECT_SOURCE_DIR}/platform)

# cp932 from tables made by the build machine's iconv (see platform/cp932_table.h).
find_program(VELK_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(VELK_CP932_GEN ${CMAKE_CURRENT_BINARY_DIR}/cp932_table_gen)
set(VELK_CP932_TABLE ${CMAKE_CURRENT_BINARY_DIR}/cp932_table.cpp)
add_custom_command(OUTPUT ${VELK_CP932_TABLE}
  COMMAND ${VELK_HOST_CXX} -std=c++20 -O1 -o ${VELK_CP932_GEN} ${PROJECT_SOURCE_DIR}/web/cp932_table_gen.cpp
  COMMAND ${VELK_CP932_GEN} ${VELK_CP932_TABLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/cp932_table_gen.cpp
  COMMENT "cp932 tables from the build machine's iconv")
target_sources(velk_platform_base PRIVATE ${VELK_CP932_TABLE})
target_compile_definitions(velk_platform_base PRIVATE VELK_CP932_TABLES)

# Dear ImGui from its sources (scripts/build-web-deps.sh copies them).
set(VELK_IMGUI_DIR ${VELK_WEB_PREFIX}/imgui)
add_library(velk_imgui STATIC
  ${VELK_IMGUI_DIR}/imgui.cpp ${VELK_IMGUI_DIR}/imgui_draw.cpp ${VELK_IMGUI_DIR}/imgui_tables.cpp
  ${VELK_IMGUI_DIR}/imgui_widgets.cpp ${VELK_IMGUI_DIR}/backends/imgui_impl_sdl.cpp
  ${VELK_IMGUI_DIR}/backends/imgui_impl_sdlrenderer.cpp)
target_include_directories(velk_imgui SYSTEM PUBLIC ${VELK_IMGUI_DIR} ${VELK_IMGUI_DIR}/backends)
target_link_libraries(velk_imgui PUBLIC PkgConfig::SDL2)

file(GLOB VELK_PLATFORM_SOURCES CONFIGURE_DEPENDS ${P}/*.cpp)
list(REMOVE_ITEM VELK_PLATFORM_SOURCES
  ${P}/encoding.cpp ${P}/files.cpp ${P}/console.cpp
  # the desktop's: modules, signals, fontconfig, the speech service
  ${P}/window_loader.cpp ${P}/window_module.cpp ${P}/program_module.cpp ${P}/end_signals.cpp
  ${P}/font_lookup_fc.cpp ${P}/speech.cpp
  # a page's files change only by the page; its canvas needs no trial start
  ${P}/file_watch.cpp ${P}/video_probe.cpp)
add_library(velk_platform STATIC ${VELK_PLATFORM_SOURCES})
target_link_libraries(velk_platform PUBLIC velk_platform_base PkgConfig::SDL2 PRIVATE velk_imgui PkgConfig::FREETYPE)
target_compile_definitions(velk_platform PRIVATE VELK_FONT_FOLDER="${VELK_WEB_FONT_FOLDER}"
  VELK_WEB_DEMO_FOLDER="${VELK_WEB_DEMO_FOLDER}")
velk_target_warnings(velk_platform)
add_library(velk_platform_sdl ALIAS velk_platform)
