# SPDX-License-Identifier: Apache-2.0
# shellcheck shell=bash
# Stripping a Windows DLL the same way each time; source it:
#
#   . scripts/lib/windows_dll.sh
#   strip_windows_dll ARCH IN OUT   strips IN (i686 or x86_64) into OUT, keeping the link
#                                   time stamp of its header, so that the same DLL always
#                                   gives the same bytes (strip would write the current time)
strip_windows_dll() {
  local arch=$1 in=$2 out=$3 stamp
  stamp=$(python3 -c 'import sys
data = open(sys.argv[1], "rb").read(4096)
pe = int.from_bytes(data[0x3C:0x40], "little")
print(int.from_bytes(data[pe + 8:pe + 12], "little"))' "$in")
  SOURCE_DATE_EPOCH=$stamp "$arch-w64-mingw32-strip" -o "$out" "$in"
}
