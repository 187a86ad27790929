#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the NuGet package as a .NET developer on Linux gets it: Debian's nuget installs
# it from a local folder (the only source) into a fresh directory; what it holds and its
# manifest are checked; NuGetConsumer.cs is compiled with mcs against the package's
# assembly alone and run under Mono against a virtual card (127.203.1.1), with neither
# LD_LIBRARY_PATH nor TAVEX_LIBRARY set:
#  - the assembly used where the package put it: the library comes from the package's
#    runtimes/linux-x64/native;
#  - the assembly copied into the program's folder with the runtimes folder beside it,
#    as Tavex.targets lays a build's output out: the library comes from there;
#  - the assembly copied alone, a folder holding only libTavex.so.1 on the loader's path
#    (standing in for libtavex1's library folder): the system's library is used.
#
#   check_nuget.sh PACKAGE.nupkg CARDSIM WORK-DIR
set -euo pipefail
package=$(readlink -f "$1") cardsim=$(readlink -f "$2") work=$(readlink -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fail() { echo "check_nuget: $*" >&2; exit 1; }
for tool in nuget mcs mono; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: nuget, mono-mcs, mono-runtime)"
done

rm -rf "$work"
mkdir -p "$work/feed" "$work/home"
cp "$package" "$work/feed/"
name=$(basename "$package" .nupkg)
version=${name#Tavex.}
# A home of its own: nuget keeps its settings and cache there.
HOME=$work/home nuget install Tavex -Version "$version" -Source "$work/feed" -OutputDirectory "$work/packages" \
  -NonInteractive -NoCache >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "nuget install failed"; }
installed=$work/packages/Tavex.$version
[ -d "$installed" ] || fail "nuget put nothing at $installed: $(ls "$work/packages")"

for file in lib/net45/Tavex.Net.dll lib/net45/Tavex.Net.xml lib/net45/Tavex.Net.dll.config build/Tavex.targets \
            runtimes/win-x64/native/Tavex.dll runtimes/win-x86/native/Tavex.dll \
            runtimes/linux-x64/native/libTavex.so LICENSE README.md "Tavex.$version.nupkg"; do
  [ -f "$installed/$file" ] || fail "the installed package lacks $file"
done
python3 - "$package" "$version" <<'PY' || fail "the package's manifest or files are wrong (above)"
import sys, zipfile, xml.etree.ElementTree as ET
package, version = sys.argv[1:3]
zip = zipfile.ZipFile(package)
ns = {"n": "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"}
metadata = ET.fromstring(zip.read("Tavex.nuspec")).find("n:metadata", ns)
faults = []
expect = {"id": "Tavex", "version": version, "license": "Apache-2.0", "readme": "README.md"}
for field, value in expect.items():
    if metadata.findtext(f"n:{field}", namespaces=ns) != value:
        faults.append(f"{field} is {metadata.findtext(f'n:{field}', namespaces=ns)!r}, not {value!r}")
if metadata.find("n:license", ns).get("type") != "expression":
    faults.append("the licence is not an SPDX expression")
for field in ("authors", "description", "projectUrl"):
    if not metadata.findtext(f"n:{field}", namespaces=ns):
        faults.append(f"no {field}")
if "Apache License" not in zip.read("LICENSE").decode():
    faults.append("LICENSE is not the licence's text")
machines = {"runtimes/win-x64/native/Tavex.dll": 0x8664, "runtimes/win-x86/native/Tavex.dll": 0x14C}
for name, machine in machines.items():
    data = zip.read(name)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0" or int.from_bytes(data[pe + 4:pe + 6], "little") != machine:
        faults.append(f"{name} is not a Windows DLL for machine {machine:#x}")
if zip.read("runtimes/linux-x64/native/libTavex.so")[:4] != b"\x7fELF":
    faults.append("runtimes/linux-x64/native/libTavex.so is not an ELF file")
for fault in faults:
    print(f"check_nuget: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
PY
# The Linux library is the portable one: nothing but the C library needed.
readelf -d "$installed/runtimes/linux-x64/native/libTavex.so" | grep NEEDED | grep -vE '\[(libc\.so\.6|ld-linux-x86-64\.so\.2|libm\.so\.6)\]' &&
  fail "the package's libTavex.so needs more than the C library"

mkdir -p "$work/app"
mcs -nologo -warnaserror+ -r:"$installed/lib/net45/Tavex.Net.dll" -out:"$work/app/NuGetConsumer.exe" \
  "$here/NuGetConsumer.cs" || fail "NuGetConsumer.cs does not compile against the package"

. "$root/scripts/lib/cards.sh"
trap cards_stop EXIT
card=127.203.1.1
card_start "$work/card.out" "$cardsim" --address "$card" --listen --events "$work/events.jsonl" ||
  fail "the virtual card did not start"

run() {  # what, expected library, folder of the program, extra environment...
  local what=$1 expected=$2 folder=$3
  shift 3
  local before output
  before=$(grep -c '"event":"frame"' "$work/events.jsonl" || true)
  output=$(cd "$work" && env -u LD_LIBRARY_PATH -u TAVEX_LIBRARY -u MONO_PATH "$@" \
           mono "$folder/NuGetConsumer.exe" "$card" 2>&1) || fail "$what: the program failed: $output"
  grep -qxF "library: $expected" <<<"$output" || fail "$what: the library is not $expected: $output"
  grep -qx "refused: page" <<<"$output" || fail "$what: PlayShowPage(300) was not refused: $output"
  local after
  after=$(grep -c '"event":"frame"' "$work/events.jsonl")
  [ "$after" = $((before + 2)) ] || fail "$what: the card decoded $((after - before)) frames, not 2"
  echo "check_nuget: $what: $(head -1 <<<"$output")"
}

# The assembly where nuget put it (Mono looks for assemblies on MONO_PATH).
run "assembly in the package" "$installed/runtimes/linux-x64/native/libTavex.so" "$work/app" \
  MONO_PATH="$installed/lib/net45"

# A build's output: the assembly and its files copied, the runtimes folder beside them.
mkdir -p "$work/app-output"
cp "$work/app/NuGetConsumer.exe" "$installed"/lib/net45/* "$work/app-output/"
cp -r "$installed/runtimes" "$work/app-output/"
run "a build's output" "$work/app-output/runtimes/linux-x64/native/libTavex.so" "$work/app-output"

# The system's library only, under the name libtavex1 installs.
mkdir -p "$work/app-system" "$work/system-lib"
cp "$work/app/NuGetConsumer.exe" "$installed"/lib/net45/* "$work/app-system/"
cp "$installed/runtimes/linux-x64/native/libTavex.so" "$work/system-lib/libTavex.so.1"
run "the system's libTavex.so.1" "the runtime's own search" "$work/app-system" \
  LD_LIBRARY_PATH="$work/system-lib"
grep -q '"text_gbk":"bbb6d3adb9e2c1d9"' "$work/events.jsonl" || fail "the card did not get the text in GBK"
