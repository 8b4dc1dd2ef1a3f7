#!/bin/sh
# Builds the fuzz targets with clang into build-fuzz (or build-fuzz32 with "32").
cd "$(dirname "$0")/.." && cmake -S fuzz -B build-fuzz$1 -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_M32=$([ "$1" = 32 ] && echo ON || echo OFF) && cmake --build build-fuzz$1
