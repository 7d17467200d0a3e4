#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a file of the engine includes a header of a layer above its
# own. The layers, lowest first; a folder may include its own headers, those
# of the layers below it, and platform/, picture/ and archive/ (which never
# include the engine). Nothing in engine/ includes app/ but app/ itself.
# usage: layers.sh SOURCE_ROOT
set -eu
root=$1
order="core sound graphics video codecs text save commands app"

rank() {
    i=0
    for layer in $order; do
        if [ "$layer" = "$1" ]; then echo $i; return; fi
        i=$((i + 1))
    done
    echo "unknown"
}

status=0
for dir in "$root"/engine/*/; do
    folder=$(basename "$dir")
    own=$(rank "$folder")
    if [ "$own" = unknown ]; then
        echo "engine/$folder/ is in no layer: add it to the order in $0"
        status=1
        continue
    fi
    for file in "$dir"*.h "$dir"*.cpp; do
        [ -f "$file" ] || continue
        for target in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/\([^/"]*\)/.*|\1|p' "$file"); do
            theirs=$(rank "$target")
            if [ "$theirs" = unknown ] || [ "$theirs" -gt "$own" ]; then
                echo "${file#"$root"/} includes engine/$target/, a layer above engine/$folder/"
                status=1
            fi
        done
    done
done
for lib in platform picture archive; do
    if grep -rln '#[[:space:]]*include[[:space:]]*"engine/' "$root/$lib" 2>/dev/null; then
        echo "$lib/ includes the engine"
        status=1
    fi
done
if [ $status = 0 ]; then echo "engine/ keeps its layers: $order"; fi
exit $status
