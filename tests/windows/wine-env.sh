# The Wine settings of the Windows tests' prefix, for the script that makes
# its template (tests/windows/prefix.sh), for the test programs
# (tests/windows/run.sh) and for the end-to-end scripts that run in its
# copies (tests/windows/e2e/common.sh): quiet, without the
# .NET and HTML engines (whose installers would otherwise be offered) and
# without the menu builder (no launchers written into the real desktop).
# Sourced after WINEPREFIX is set; ctest gives WINEARCH.
export WINEARCH WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The Wine server of the Wine that runs the programs.
WINESERVER=$(dirname "$(command -v wineserver)")/wineserver
