#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the libraries the web build of velkora needs, for WebAssembly, from
# Debian's source packages: SDL2, FreeType, zlib, LZ4, libpng, libjpeg-turbo,
# FFmpeg (the decoders games use) and Dear ImGui's sources.
#
#   scripts/build-web-deps.sh [BUILD_DIR]      (default: build-web)
#
# Everything lands in BUILD_DIR/deps: the unpacked sources in src/, each
# library's build folder in obj/, the installed headers and static
# libraries in prefix/. A library already built (its stamp in stamps/) is
# not built again, so a rerun does nothing; remove its stamp to build it
# anew. How long each took is written to times.txt there.
#
# Nothing is downloaded but through apt: the compiler is Debian's
# emscripten, the sources come from `apt-get source`, for which a deb-src
# entry for the archive this machine already uses is added when there is
# none. Emscripten's own ports (-sUSE_SDL=2 and the like) fetch their
# sources at build time and are never used.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-web}
case $build in /*) ;; *) build=$root/$build ;; esac
deps=$build/deps
src=$deps/src
obj=$deps/obj
prefix=$deps/prefix
stamps=$deps/stamps
mkdir -p "$src" "$obj" "$prefix" "$stamps"
jobs=${VELK_WEB_JOBS:-4}

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
apt_get() { $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# The tools: Debian's emscripten, and apt's means to unpack source packages.
./scripts/install-deps.sh web

# A deb-src entry beside every deb entry of the configured archives, once.
have_deb_src() {
    grep -hqsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null ||
        grep -hqsE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources 2>/dev/null
}
if ! have_deb_src; then
    echo "adding deb-src entries for the configured Debian archives" >&2
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Only Debian's own archives (the entries that name Debian's keyring).
        grep -q 'debian-archive-keyring' "$f" || continue
        sed -n 's/^Types:[[:space:]]*deb$/Types: deb-src/; p' "$f" |
            $SUDO tee "/etc/apt/sources.list.d/velkora-src-$(basename "$f")" >/dev/null
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list |
            $SUDO tee /etc/apt/sources.list.d/velkora-src.list >/dev/null
    fi
    apt_get update
fi

# The unpacked source of a Debian source package (patches applied), its
# folder printed. Unpacked once.
source_of() {
    package=$1
    found=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    if [ -z "$found" ]; then
        (cd "$src" && apt-get source --only-source "$package" >"$src/$package.log" 2>&1) || {
            cat "$src/$package.log" >&2
            echo "apt-get source $package failed" >&2
            exit 1
        }
        found=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
    fi
    echo "$found"
}

# Runs one library's build unless its stamp is there; times it.
step() {
    name=$1
    shift
    if [ -f "$stamps/$name" ]; then return 0; fi
    echo "== $name" >&2
    start=$(date +%s)
    "$@"
    end=$(date +%s)
    echo "$name $((end - start)) s" >>"$deps/times.txt"
    echo "$name: $((end - start)) s" >&2
    touch "$stamps/$name"
}

# emcc's JavaScript optimiser needs Debian's acorn (node-acorn), which a
# Node.js from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Optimised for size as well as speed: every byte is downloaded by a player.
export CFLAGS="-O2"
export CXXFLAGS="-O2"

cmake_lib() {
    name=$1
    dir=$2
    shift 2
    rm -rf "${obj:?}/$name"
    emcmake cmake -G Ninja -S "$dir" -B "$obj/$name" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$obj/$name.log" 2>&1 || { tail -n 40 "$obj/$name.log" >&2; exit 1; }
    cmake --build "$obj/$name" -j"$jobs" >>"$obj/$name.log" 2>&1 || { tail -n 40 "$obj/$name.log" >&2; exit 1; }
    cmake --install "$obj/$name" >>"$obj/$name.log" 2>&1 || { tail -n 40 "$obj/$name.log" >&2; exit 1; }
}

build_zlib() {
    dir=$(source_of zlib)
    # Its own configure: Debian's source leaves out the Windows files that
    # zlib's CMake build names. Built in a copy, as configure builds in place.
    rm -rf "${obj:?}/zlib"
    cp -a "$dir" "$obj/zlib"
    (cd "$obj/zlib" && emconfigure ./configure --static --prefix="$prefix" && emmake make -j"$jobs" libz.a &&
        emmake make install) >"$obj/zlib.log" 2>&1 || { tail -n 40 "$obj/zlib.log" >&2; exit 1; }
}

build_lz4() {
    dir=$(source_of lz4)
    # The library alone (its Makefile also builds the command-line tool);
    # static, with its pkg-config file.
    rm -rf "${obj:?}/lz4"
    cp -a "$dir" "$obj/lz4"
    (cd "$obj/lz4/lib" && emmake make -j"$jobs" liblz4.a liblz4.pc PREFIX="$prefix" &&
        mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" &&
        cp lz4.h lz4hc.h lz4frame.h "$prefix/include/" && cp liblz4.a "$prefix/lib/" &&
        cp liblz4.pc "$prefix/lib/pkgconfig/") >"$obj/lz4.log" 2>&1 || { tail -n 40 "$obj/lz4.log" >&2; exit 1; }
}

build_libpng() {
    dir=$(source_of libpng1.6)
    cmake_lib libpng "$dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include"
}

# CMake's type-size check reads the size out of the compiled test, which
# emcc's output does not hold as it expects: wasm32's sizes are given.
build_libjpeg() {
    dir=$(source_of libjpeg-turbo)
    cmake_lib libjpeg "$dir" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_JAVA=OFF -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
}

# FreeType draws curves in one of two ways, chosen by the processor: by
# steps in 64-bit lanes where SSE2 is there (every x86-64), else by halving
# them. The two differ by a level here and there. With SSE2 as WebAssembly's
# SIMD the web build draws as the desktop's does, glyph for glyph.
build_freetype() {
    dir=$(source_of freetype)
    CFLAGS="$CFLAGS -msimd128 -msse2" cmake_lib freetype "$dir" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_sdl2() {
    dir=$(source_of libsdl2)
    # Threads would need SharedArrayBuffer, which a page gets only from a
    # server that sends the cross-origin isolation headers: the engine runs
    # on the page's one thread and SDL's audio callback runs between its
    # slices.
    cmake_lib sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF
}

# The decoders and containers the engine reads (engine/codecs/ffmpeg_input.h
# names the containers): movies in MPEG-1/2, AVI with the codecs games used,
# and sound as WAV, MP3, Ogg Vorbis, FLAC and the rest.
FFMPEG_DECODERS="mpeg1video mpeg2video mpeg4 msmpeg4v1 msmpeg4v2 msmpeg4v3 h263 h264 cinepak
indeo2 indeo3 indeo4 indeo5 msvideo1 msrle mjpeg rawvideo theora vp8 wmv1 wmv2 flv
mp1 mp1float mp2 mp2float mp3 mp3float vorbis opus flac aac ac3 wavpack alac wmav1 wmav2
adpcm_ms adpcm_ima_wav adpcm_ima_qt adpcm_yamaha pcm_alaw pcm_mulaw pcm_u8 pcm_s8 pcm_s16le pcm_s16be pcm_s24le
pcm_s24be pcm_s32le pcm_f32le pcm_f64le"
FFMPEG_DEMUXERS="mpegps mpegts mpegvideo avi asf mov matroska ogg flv wav w64 mp3 flac aiff au aac ac3 voc caf wv"
FFMPEG_PARSERS="mpegvideo mpegaudio mpeg4video h263 h264 vorbis opus flac aac ac3 mjpeg"

build_ffmpeg() {
    dir=$(source_of ffmpeg)
    rm -rf "${obj:?}/ffmpeg"
    mkdir -p "$obj/ffmpeg"
    list() {
        kind=$1
        shift
        for x in "$@"; do printf ' --enable-%s=%s' "$kind" "$x"; done
    }
    # shellcheck disable=SC2086
    enables="$(list decoder $FFMPEG_DECODERS)$(list demuxer $FFMPEG_DEMUXERS)$(list parser $FFMPEG_PARSERS)"
    # shellcheck disable=SC2086
    (cd "$obj/ffmpeg" && emconfigure "$dir/configure" --prefix="$prefix" --target-os=none --arch=x86_32 \
        --enable-cross-compile --cc=emcc --cxx=em++ --ar=emar --ranlib=emranlib --nm="emnm" \
        --disable-x86asm --disable-inline-asm --disable-asm --disable-stripping --disable-programs --disable-doc \
        --disable-debug --disable-runtime-cpudetect --disable-autodetect --disable-pthreads --disable-w32threads \
        --disable-os2threads --disable-network --disable-everything --disable-avdevice --disable-avfilter \
        --disable-postproc --enable-avformat --enable-avcodec --enable-swresample --enable-swscale \
        --enable-protocol=file --enable-zlib --extra-cflags="-O2 -I$prefix/include" \
        --extra-ldflags="-L$prefix/lib" $enables) >"$obj/ffmpeg.log" 2>&1 ||
        { tail -n 40 "$obj/ffmpeg.log" >&2; tail -n 40 "$obj/ffmpeg/ffbuild/config.log" >&2; exit 1; }
    make -C "$obj/ffmpeg" -j"$jobs" >>"$obj/ffmpeg.log" 2>&1 || { tail -n 40 "$obj/ffmpeg.log" >&2; exit 1; }
    make -C "$obj/ffmpeg" install >>"$obj/ffmpeg.log" 2>&1 || { tail -n 40 "$obj/ffmpeg.log" >&2; exit 1; }
}

# Dear ImGui ships as sources: the web build compiles them with the engine.
# Debian's package takes stb's headers from libstb-dev.
build_imgui() {
    dir=$(source_of imgui)
    rm -rf "$prefix/imgui"
    mkdir -p "$prefix/imgui/backends"
    cp "$dir"/*.h "$dir"/*.cpp "$prefix/imgui/"
    cp "$dir"/backends/imgui_impl_sdl.* "$dir"/backends/imgui_impl_sdlrenderer.* "$prefix/imgui/backends/"
    for h in stb_truetype.h stb_rect_pack.h stb_textedit.h stb_sprintf.h; do
        if [ -f "/usr/include/stb/$h" ]; then cp "/usr/include/stb/$h" "$prefix/imgui/"; fi
    done
}

step zlib build_zlib
step lz4 build_lz4
step libpng build_libpng
step libjpeg build_libjpeg
step freetype build_freetype
step sdl2 build_sdl2
step ffmpeg build_ffmpeg
step imgui build_imgui
echo "web libraries ready in $prefix" >&2
