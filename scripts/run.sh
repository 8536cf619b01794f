#!/bin/sh
# Installs what is missing, builds the program and starts it from its bundle.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVON_TESTS=OFF -DTAVON_BENCH=OFF -DTAVON_WERROR=ON
cmake --build build/release
exec "build/release/bundle/TAVON Uninstaller.app/Contents/MacOS/tavon-uninstaller" "$@"
