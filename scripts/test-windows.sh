#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows leg of the test command (after the Linux tests and scripts/build-windows.sh):
#  - checks the 32-bit DLL instruction by instruction: every export undecorated at its
#    ordinal, each one returning with "ret $N" for exactly the argument bytes of its
#    prototype in include/tavex.h, imports from system DLLs only;
#  - runs the 64-bit DLL under Wine: the test host (tests/windows) checks the export table
#    by name and by ordinal, then drives the library against virtual cards on loopback
#    over UDP, TCP, the card server and serial lines (COM3 and COM12, Wine's dosdevices
#    linked to the cards' pseudo-terminals); the same program built for Linux does the
#    same against libTavex.so, and every result and every frame the cards decoded must be
#    equal; the example host program is compared the same way.
#  - the NuGet package's Windows side (scripts/build-nuget.sh first): its DLLs are the
#    checked ones stripped, and the x64 one as packaged loads under Wine with every
#    export; with a .NET runtime for Windows in Wine (wine-mono), the package's test
#    program also runs through it against a virtual card, else the leg says so.
# Addresses 127.204.0.0/16, card-server ports 12500-12599 (tests/README.md). Wine gets a
# private prefix under build-wine/, and every process of it is ended by its id at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)

wine_loader=""
if command -v wine64 >/dev/null; then
  wine_loader=$(command -v wine64)
elif [ -x /usr/lib/wine/wine64 ]; then
  wine_loader=/usr/lib/wine/wine64
fi
wineserver_bin=$(command -v wineserver || true)
[ -n "$wineserver_bin" ] || { [ -x /usr/lib/wine/wineserver ] && wineserver_bin=/usr/lib/wine/wineserver; }

jobs=$(nproc 2>/dev/null || echo 2)
fail() { echo "test-windows: $*" >&2; exit 1; }

# ---------------------------------------------------------------- builds
cmake --build build -j"$jobs" --target Tavex tavex-cardsim tavex-host-example tavex-wine-host \
  tavex-wine-images tavex-card-fleet VoicePlay >/dev/null
for arch in i686 x86_64; do
  [ -f "build-windows-$arch/CMakeCache.txt" ] ||
    cmake -S . -B "build-windows-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$arch.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
done
cmake --build build-windows-i686 -j"$jobs" --target Tavex >/dev/null
cmake --build build-windows-x86_64 -j"$jobs" --target Tavex tavex-wine-host tavex-host-example VoicePlay \
  >/dev/null

# ---------------------------------------------------------------- the 32-bit DLL
python3 tests/windows/check_i686_dll.py build-windows-i686/library/Tavex.dll library/core/Tavex.def \
  include/tavex.h

# ---------------------------------------------------------------- Wine
if [ -z "$wine_loader" ] || [ -z "$wineserver_bin" ]; then
  echo "test-windows: SKIPPED the 64-bit DLL under Wine: Wine (Debian packages wine, wine64) is not" \
       "installed and scripts/install-deps could not install it on this machine"
  exit 0
fi

out=$root/build-wine
rm -rf "$out/run"
mkdir -p "$out/run"
export WINEPREFIX=$out/prefix WINEARCH=win64 WINEDEBUG=-all
# No prompts to install Mono or Gecko, no desktop integration.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
cardsim=$root/build/tools/tavex-cardsim

. scripts/lib/cards.sh
wine_pids() {
  # Every process of this prefix: the server and the helpers it started (services,
  # winedevice, explorer ...), recognised by their environment, never by name.
  local dir pid
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ -O "$dir" ] || continue
    grep -qazxF "WINEPREFIX=$WINEPREFIX" "$dir/environ" 2>/dev/null && echo "$pid"
  done
  return 0
}
stop_pids() {
  local pid
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
finish() {
  cards_stop
  [ -n "${server_pid:-}" ] && stop_pids "$server_pid" $(wine_pids)
  true
}
trap finish EXIT

start_card() {  # name, options...
  local name=$1
  shift
  card_start "$run/$name.out" "$cardsim" "$@" --events "$run/$name.events" --log "$run/$name.log" ||
    fail "the $name card did not start"
}

# The cards of one run; $1 is the card-server port the host opens, $2 the example's.
start_cards() {
  start_card net --address 127.204.1.1 --listen
  start_card server --address 127.204.1.2 --connect "127.0.0.1:$1"
  start_card thread1 --address 127.204.1.3 --listen
  start_card thread2 --address 127.204.1.4 --listen
  start_card thread3 --address 127.204.1.5 --listen
  start_card rs232 --serial --link "$run/tty232"
  start_card rs485 --serial --link "$run/tty485" --rs485-address 5
  start_card example --address 127.204.2.1 --listen --connect "127.0.0.1:$2"
  start_card example-serial --serial --link "$run/tty-example"
  # A thousand more cards that dial in, from 127.204.3.1 on, to a server port of their own.
  "$root/build/tests/windows/tavex-card-fleet" 1000 127.204.3.1 "127.0.0.1:$(($1 + 20))" &
  card_pids+=("$!")  # stopped with the cards
}

host_args=(local=127.204.0.1:12590 net=127.204.1.1 threads=127.204.1.3,127.204.1.4,127.204.1.5
           rs232=3 rs485=12 images=../../images fleet=1000)

mkdir -p "$out/run/images" "$out/run/app"
cp library/core/Tavex.def "$out/run/"
build/tests/windows/tavex-wine-images "$out/run/images"
cp build-windows-x86_64/library/Tavex.dll build-windows-x86_64/tests/windows/tavex-wine-host.exe \
   build-windows-x86_64/tests/windows/tavex-host-example.exe build-windows-x86_64/tests/windows/VoicePlay.dll \
   "$out/run/app/"

# The server with its output to /dev/null: a pipe left open to it would keep whoever reads
# it waiting for as long as the server lives.
cold=no
[ -d "$WINEPREFIX" ] || cold=yes
mkdir -p "$WINEPREFIX"
"$wineserver_bin" -f -p >/dev/null 2>&1 &
server_pid=$!
"$wine_loader" wineboot -i >/dev/null 2>&1 || fail "wineboot failed"

# A hang in the library must fail the leg, not stall the test command.
run_wine() {  # program, args... (in the current directory)
  timeout 150 "$wine_loader" "$@" 2>/dev/null | tr -d '\r'
}

# ---- under Wine
run=$out/run/wine
mkdir -p "$run/host" "$run/example"
start_cards 12500 12502
ln -sfn "$run/tty232" "$WINEPREFIX/dosdevices/com3"
ln -sfn "$run/tty485" "$WINEPREFIX/dosdevices/com12"
ln -sfn "$run/tty-example" "$WINEPREFIX/dosdevices/com11"
wine_status=0
(cd "$run/host" && run_wine "$out/run/app/tavex-wine-host.exe" exports Tavex.dll ../../Tavex.def) \
  >"$run/exports.txt" || wine_status=$?
cat "$run/exports.txt"
[ "$wine_status" = 0 ] || fail "the export table of Tavex.dll as Windows loads it is wrong"
(cd "$run/host" && run_wine "$out/run/app/tavex-wine-host.exe" run Tavex.dll "${host_args[@]}" \
   server=127.204.1.2:12500 'map=3:\\.\COM3' 'map=12:\\.\COM12') >"$run/host.txt" || wine_status=$?
(cd "$run/example" && run_wine "$out/run/app/tavex-host-example.exe" --server 12502 127.204.2.1 11 \
   '\\.\COM11' 1) >"$run/example.txt" || wine_status=$?
cards_stop
[ "$wine_status" = 0 ] || echo "test-windows: a program under Wine ended with status $wine_status" >&2

# ---- the same programs on Linux
run=$out/run/linux
mkdir -p "$run/host" "$run/example"
start_cards 12501 12503
linux_status=0
"$root/build/tests/windows/tavex-wine-host" exports "$root/build/library/libTavex.so" library/core/Tavex.def ||
  fail "the export table of libTavex.so is wrong"
(cd "$run/host" && LD_LIBRARY_PATH=$root/build/tests/calling/voice_modules \
   timeout 150 "$root/build/tests/windows/tavex-wine-host" run "$root/build/library/libTavex.so" "${host_args[@]}" \
   server=127.204.1.2:12501 "map=3:$run/tty232" "map=12:$run/tty485") >"$run/host.txt" || linux_status=$?
(cd "$run/example" && timeout 150 "$root/build/tools/tavex-host-example" --server 12503 127.204.2.1 11 \
   "$run/tty-example" 1) >"$run/example.txt" || linux_status=$?
cards_stop
[ "$linux_status" = 0 ] || echo "test-windows: a program on Linux ended with status $linux_status" >&2

# ---------------------------------------------------------------- compare
wine_run=$out/run/wine
linux_run=$out/run/linux
differ=0
compare() {  # what, wine file, linux file
  if ! diff -u --label "Wine: $1" --label "Linux: $1" "$2" "$3" >"$out/run/diff.txt"; then
    echo "test-windows: $1 differs between Wine and Linux:" >&2
    head -60 "$out/run/diff.txt" >&2
    differ=1
  fi
}
# Each run has card-server ports of its own (a port the last run closed may still be held
# by its closed connections), and the example prints the device COM11 is; everything
# else must be the same.
sed 's/125[02][02]/<server port>/g; s|\\\\\.\\COM11|<device>|g' "$wine_run/host.txt" >"$wine_run/host.cmp"
sed "s/125[02][13]/<server port>/g; s|$linux_run/tty-example|<device>|g" "$linux_run/host.txt" >"$linux_run/host.cmp"
sed 's/125[02][02]/<server port>/g; s|\\\\\.\\COM11|<device>|g' "$wine_run/example.txt" >"$wine_run/example.cmp"
sed "s/125[02][13]/<server port>/g; s|$linux_run/tty-example|<device>|g" "$linux_run/example.txt" >"$linux_run/example.cmp"
compare "test host results" "$wine_run/host.cmp" "$linux_run/host.cmp"
compare "example host output" "$wine_run/example.cmp" "$linux_run/example.cmp"
for card in net server thread1 thread2 thread3 rs232 rs485 example example-serial; do
  python3 tests/windows/card_frames.py "$wine_run/$card.events" >"$wine_run/$card.frames"
  python3 tests/windows/card_frames.py "$linux_run/$card.events" >"$linux_run/$card.frames"
  [ -s "$linux_run/$card.frames" ] || { echo "test-windows: the $card card decoded nothing" >&2; differ=1; }
  compare "frames the $card card decoded" "$wine_run/$card.frames" "$linux_run/$card.frames"
done

# ---------------------------------------------------------------- the NuGet package
nuget_dir=build-nuget/check/packages
package_dir=$(ls -d "$nuget_dir"/Tavex.* 2>/dev/null | head -1 || true)
if [ -z "$package_dir" ]; then
  echo "test-windows: SKIPPED the NuGet package's Windows side: no package installed by scripts/build-nuget.sh"
else
  . scripts/lib/windows_dll.sh
  for arch in i686 x86_64; do
    rid=win-x86
    [ "$arch" = x86_64 ] && rid=win-x64
    strip_windows_dll "$arch" "build-windows-$arch/library/Tavex.dll" "$out/run/$rid-stripped.dll"
    cmp -s "$out/run/$rid-stripped.dll" "$package_dir/runtimes/$rid/native/Tavex.dll" ||
      fail "the package's runtimes/$rid/native/Tavex.dll is not build-windows-$arch's DLL stripped"
  done
  mkdir -p "$out/run/nuget"
  cp "$package_dir/runtimes/win-x64/native/Tavex.dll" "$out/run/app/tavex-wine-host.exe" "$out/run/nuget/"
  (cd "$out/run/nuget" && run_wine ./tavex-wine-host.exe exports Tavex.dll ../Tavex.def) >"$out/run/nuget-exports.txt" ||
    fail "the package's x64 Tavex.dll does not load under Wine with its exports: $(cat "$out/run/nuget-exports.txt")"
  if [ -d "$WINEPREFIX/drive_c/windows/mono" ] || ls /usr/share/wine/mono/wine-mono-* >/dev/null 2>&1; then
    mkdir -p "$out/run/nuget-app"
    cp build-nuget/check/app/NuGetConsumer.exe "$package_dir"/lib/net45/* "$out/run/nuget-app/"
    cp -r "$package_dir/runtimes" "$out/run/nuget-app/"
    run=$out/run/nuget-app
    start_card nuget --address 127.204.4.1 --listen
    consumer=$(cd "$run" && WINEDLLOVERRIDES="winemenubuilder.exe=" run_wine ./NuGetConsumer.exe 127.204.4.1) ||
      fail "the NuGet package's program failed under Wine: $consumer"
    cards_stop
    grep -q 'runtimes\win-x64\native\Tavex.dll' <<<"$consumer" ||
      fail "the program under Wine did not use the package's x64 DLL: $consumer"
    echo "test-windows: the NuGet package's program under Wine: $(tr '\n' ' ' <<<"$consumer")"
  else
    echo "test-windows: the NuGet package's program not run under Wine: no .NET runtime for Windows there" \
         "(wine-mono, which Debian does not package); its DLLs are the checked ones stripped, and the x64 one" \
         "under Wine: $(tail -1 "$out/run/nuget-exports.txt")"
  fi
fi

# ---------------------------------------------------------------- Wine's processes
wine_processes=$(wine_pids | wc -l)
stop_pids "$server_pid" $(wine_pids)
server_pid=""
left=$(wine_pids)
[ -z "$left" ] || fail "Wine processes left running: $left"

elapsed=$(( $(date +%s) - started ))
echo "test-windows: $(grep -c . "$wine_run/host.txt") test host lines and $(grep -c . "$wine_run/example.txt")" \
     "example lines, $(cat "$wine_run"/*.frames | wc -l) decoded frames; Wine and Linux" \
     "$([ $differ = 0 ] && echo equal || echo DIFFER); $wine_processes Wine processes ended (${elapsed}s, cold" \
     "Wine prefix: $cold)"
[ "$wine_status" = 0 ] && [ "$linux_status" = 0 ] && [ "$differ" = 0 ]
