# SPDX-License-Identifier: MIT
# Settings of the web build (included from the top CMakeLists.txt under
# emcmake). The libraries come from scripts/build-web-deps.sh.
set(VELK_WEB_PREFIX "" CACHE PATH "Where scripts/build-web-deps.sh installed the web libraries")
if(NOT EXISTS ${VELK_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "VELK_WEB_PREFIX (${VELK_WEB_PREFIX}) holds no web libraries: run scripts/build-web-deps.sh")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${VELK_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${VELK_WEB_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${VELK_WEB_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Where the program's own files lie in its file system (the packed data).
set(VELK_WEB_FONT_FOLDER /velkora/fonts)
set(VELK_WEB_DEMO_FOLDER /velkora/demo)

# The engine ends a game with an exception (EngineExit): the browser's C++
# runtime catches exceptions only when they are switched on everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
