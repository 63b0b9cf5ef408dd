#!/usr/bin/env bash
# Reads a built Vendral.exe without running it (the shipped 32-bit program is
# checked this way where no 32-bit code runs): the header declares Windows 7
# SP1 (subsystem 6.1) as the minimum; the imports are KnownDLLs of Windows 7
# and the common controls, and none of their calls came later; the version block's
# FileDescription is the Russian text, not mojibake; the manifest's assembly
# version is the program's version; not NX-compatible, and the manifest
# without a requested execution level, as the host program runs.
#
#   check-program.sh OBJDUMP PROGRAM VERSION
set -euo pipefail
objdump=$1 program=$2 version=$3

fail() {
  echo "FAIL: $program: $*" >&2
  exit 1
}

# objdump's words are translated under a Russian locale ("Имя DLL:"); read
# as data, its output is taken in the C locale.
header=$(LC_ALL=C "$objdump" -p "$program")
grep -qP '^MajorSubsystemVersion\t6$' <<<"$header" || fail "subsystem major version is not 6"
grep -qP '^MinorSubsystemVersion\t1$' <<<"$header" || fail "subsystem minor version is not 1"
grep -qP '^Subsystem\t\t00000002\t\(Windows GUI\)$' <<<"$header" || fail "not a Windows GUI program"
# Not NX-compatible, as the host program is not (the engine and the driver
# of its era run in the process).
characteristics=$(sed -n 's/^DllCharacteristics\t//p' <<<"$header")
[ -n "$characteristics" ] || fail "no DllCharacteristics read"
(((16#$characteristics & 0x100) == 0)) || fail "marked NX-compatible (DllCharacteristics $characteristics)"

# The libraries: only the KnownDLLs of Windows 7, which the loader maps
# from its own section and never from the program's folder, and the common
# controls, which the manifest takes from the system's side-by-side store.
# Any other system library (version.dll among them) is loaded at run time
# from the system folder by its full path: imported, a copy beside the
# program would be loaded before any of the program runs. (No runtime DLL
# beside the program either, nor an api-ms-win-* set of later systems.)
knownDlls='advapi32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|user32|comdlg32|shlwapi|imm32|rpcrt4|sechost|ws2_32|wldap32|setupapi|psapi|nsi|normaliz|imagehlp|difxapi|clbcatq|urlmon|wininet|iertutil|msctf|usp10|lpk'
allowed="^(${knownDlls}|comctl32)\\.dll$"
dlls=$(sed -n 's/^\tDLL Name: //p' <<<"$header")
[ -n "$dlls" ] || fail "no import table read"
while read -r dll; do
  grep -qiE "$allowed" <<<"$dll" || fail "imports $dll, neither a KnownDLL of Windows 7 nor the common controls"
done <<<"$dlls"

# The calls: none that Windows 7 lacks (Windows 8 and later; the search-path
# calls need update KB2533623 and are only ever looked up at run time).
calls=$(awk '/^\tDLL Name:/ { inside = 1; next }
             inside && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ { print $3 }' <<<"$header")
[ -n "$calls" ] || fail "no imported calls read"
later='^(AddDllDirectory|RemoveDllDirectory|SetDefaultDllDirectories|GetSystemTimePreciseAsFileTime|CreateFile2|WaitOnAddress|WakeByAddressSingle|WakeByAddressAll|GetCurrentThreadStackLimits|SetThreadDescription|GetThreadDescription|GetOverlappedResultEx|PrefetchVirtualMemory|CreateFileMappingFromApp|MapViewOfFileFromApp|VirtualAllocFromApp|GetPackageFamilyName|GetCurrentPackageFullName|GetDpiForWindow|GetDpiForSystem|SetProcessDpiAwarenessContext|SetThreadDpiAwarenessContext|AdjustWindowRectExForDpi|GetSystemMetricsForDpi|EnableNonClientDpiScaling|GetFileInformationByName|DiscardVirtualMemory|OfferVirtualMemory|ReclaimVirtualMemory|SetProcessMitigationPolicy|GetProcessMitigationPolicy|CopyFile2)$'
if bad=$(grep -E "$later" <<<"$calls"); then
  fail "imports calls Windows 7 lacks: $(tr '\n' ' ' <<<"$bad")"
fi

# FileDescription as UTF-16LE in the version block.
python3 - "$program" <<'EOF' || fail "the version block's FileDescription is not 'Vendral: замена ККМ окна'"
import sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if 'Vendral: замена ККМ окна'.encode('utf-16-le') in data else 1)
EOF

grep -qaF "<assemblyIdentity type=\"win32\" name=\"Vendral\" version=\"$version\"" "$program" ||
  fail "the manifest's assembly version is not $version"
# No requested execution level: the system virtualizes Vendral under UAC as
# it does the host program, so both see the same engine configuration.
if grep -qa "<requestedExecutionLevel" "$program"; then
  fail "the manifest requests an execution level"
fi
grep -qaF 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$program" ||
  fail "the manifest lacks the common controls 6"
# The supported systems: Windows 7, 8, 8.1, 10 and 11 (one identifier for
# the last two).
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  grep -qaF "<supportedOS Id=\"{$os}\"/>" "$program" || fail "the manifest lacks the supported system {$os}"
done

echo "PASS: $program: subsystem 6.1, not NX-compatible, $(wc -l <<<"$dlls") KnownDLLs and common controls, $(wc -l <<<"$calls") calls of Windows 7, version block and manifest"
