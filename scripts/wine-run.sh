#!/usr/bin/env bash
# Runs a Windows program under wine: wine-run.sh PREFIX DLL-FOLDER PROGRAM
# [ARGUMENTS...]. The prefix is made on first use (see scripts/wine.sh), and
# DLL-FOLDER is where the program finds SDL.dll. CTest runs the Windows
# build's test programs through this; it ends in exec, so the process it
# starts is the Windows program itself.
set -euo pipefail
source "$(dirname "$0")/wine.sh"
wine_environment "$1" "$2"
shift 2
wine_ready
exec wine "$@"
