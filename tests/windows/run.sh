#!/usr/bin/env bash
# Runs a Windows test program under Wine with the prefix's Wine settings
# (wine-env.sh), in the copy of the prefix that the test programs share.
#
#   run.sh PROGRAM [ARGUMENT...]   (ctest gives WINE, WINEARCH, WINEPREFIX and HOME)
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
exec "$WINE" "$@"
