#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages (libtavex1, libtavex-dev, tavex-tools, pixavo, and the
# -dbgsym packages of their debug information) into build-deb/ with Debian's hardening
# flags, and checks them: their contents, fields and dependencies, stripped and hardened
# binaries, Debian's lintian with --pedantic -I (any tag fails but those the README lists
# and explains), then, unpacked into a scratch root, the manual pages open, the demo
# window starts, and a host program built with pkg-config and the tavex command reach a
# virtual card there.
#
#   scripts/build-deb.sh            build and check
#   scripts/build-deb.sh --install  also install them on this machine with dpkg -i
set -euo pipefail
cd "$(dirname "$0")/.."

install=no
case "${1:-}" in
  --install) install=yes ;;
  "") ;;
  -h|--help) sed -n '3,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "build-deb: unknown argument $1" >&2; exit 64 ;;
esac

scripts/install-deps
jobs=$(nproc 2>/dev/null || echo 2)
dir=build-deb
fail() { echo "build-deb: $*" >&2; exit 1; }
# Debian's own compiler and linker flags, every hardening feature on: fortified libc
# calls, stack protector, read-only relocations, immediate binding. CMake reads no
# CPPFLAGS, so they go in front of the compiler flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$cppflags $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DTAVEX_BUILD_TESTS=OFF -DTAVEX_BUILD_BENCH=OFF -DTAVEX_BUILD_DEMO=ON >/dev/null
cmake --build "$dir" -j"$jobs" --target Tavex tavex tavex-cardsim tavex-gateway tavex-mqtt pixavo
rm -f "$dir"/*.deb "$dir"/*.ddeb
(cd "$dir" && cpack -G DEB >/dev/null)

version=$(sed -nE 's/^project\(Tavex VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
lib=$dir/libtavex1_${version}_$arch.deb
dev=$dir/libtavex-dev_${version}_$arch.deb
tools=$dir/tavex-tools_${version}_$arch.deb
demo=$dir/pixavo_${version}_$arch.deb
debs=("$lib" "$dev" "$tools" "$demo")
dbgsyms=()
for package in libtavex1 tavex-tools pixavo; do
  dbgsyms+=("$dir/$package-dbgsym_${version}_$arch.ddeb")
done
for deb in "${debs[@]}" "${dbgsyms[@]}"; do
  [ -f "$deb" ] || { echo "build-deb: $deb was not built" >&2; ls "$dir"/*.*deb >&2; exit 1; }
done

# What each package must hold.
expect() {
  local deb=$1; shift
  local listing
  listing=$(dpkg-deb -c "$deb")
  for path in "$@"; do
    grep -qE " \./$path( |$)" <<<"$listing" || { echo "build-deb: $deb lacks $path" >&2; exit 1; }
  done
}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=usr/lib/$multiarch
expect "$lib" "$libdir/libTavex.so.1" "$libdir/libTavex.so.$version"
expect "$dev" "$libdir/libTavex.so" usr/include/tavex.h "$libdir/pkgconfig/tavex.pc" \
  "$libdir/cmake/Tavex/TavexConfig.cmake" "$libdir/cmake/Tavex/TavexConfigVersion.cmake"
tool_names=(tavex tavex-cardsim tavex-gateway tavex-mqtt)
tool_paths=()
for name in "${tool_names[@]}"; do
  tool_paths+=("usr/bin/$name" "usr/share/man/man1/$name.1.gz")
done
expect "$tools" "${tool_paths[@]}" usr/share/bash-completion/completions/tavex usr/share/zsh/vendor-completions/_tavex \
  usr/lib/systemd/system/tavex-gateway.service
expect "$demo" usr/bin/pixavo usr/share/man/man1/pixavo.1.gz usr/share/applications/pixavo.desktop \
  usr/share/icons/hicolor/scalable/apps/pixavo.svg
for package in libtavex1 libtavex-dev tavex-tools pixavo; do
  expect "$dir/${package}_${version}_$arch.deb" "usr/share/doc/$package/copyright" \
    "usr/share/doc/$package/changelog.gz"
done
dpkg-deb -f "$dev" Depends | grep -q "libtavex1 (= $version)" \
  || { echo "build-deb: libtavex-dev does not depend on libtavex1 (= $version)" >&2; exit 1; }
# The gateway's broker library comes from the binaries' own dependencies.
dpkg-deb -f "$tools" Depends | grep -q "libmosquitto1" \
  || { echo "build-deb: tavex-tools does not depend on libmosquitto1" >&2; exit 1; }
# pixavo loads the library at run time: its dependency is written, its Qt ones found.
dpkg-deb -f "$demo" Depends | grep -q "libtavex1 (>= $version)" || fail "pixavo does not depend on libtavex1"
dpkg-deb -f "$demo" Depends | grep -q "libqt6widgets6" || fail "pixavo does not depend on Qt's widgets"
for deb in "$lib" "$dev"; do
  [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] || fail "$deb is not Multi-Arch: same"
done

# Every ELF file stripped and hardened (immediate binding, read-only relocations), its
# debug information in the -dbgsym package under its build id.
scratch=$(mktemp -d /tmp/tavex-deb-XXXXXX)
root=$scratch/root
. scripts/lib/cards.sh
cleanup() {
  cards_stop
  rm -rf "$scratch"
}
trap cleanup EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
for deb in "${dbgsyms[@]}"; do dpkg-deb -x "$deb" "$scratch/debug"; done
elf_files=0
while IFS= read -r -d '' file; do
  [ "$(head -c4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elf_files=$((elf_files + 1))
  name=${file#"$root"/}
  sections=$(readelf -W -S "$file")
  ! grep -qE '\] \.(symtab|debug_)' <<<"$sections" || fail "$name is not stripped"
  readelf -W -d "$file" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$name is not bound at once (-z now)"
  readelf -W -l "$file" 2>/dev/null | grep -q GNU_RELRO || fail "$name has no read-only relocations (-z relro)"
  build_id=$(readelf -n "$file" | sed -nE 's/.*Build ID: ([0-9a-f]+).*/\1/p')
  debug=$scratch/debug/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  [ -f "$debug" ] && readelf -W -S "$debug" 2>/dev/null | grep -q '\] \.debug_info' ||
    fail "$name has no debug information in its -dbgsym package"
done < <(find "$root/usr/bin" "$root/$libdir" -type f -print0)
[ "$elf_files" -ge 6 ] || fail "only $elf_files binaries found in the packages"

# Debian's own judgement, pedantic and informational tags included: any tag fails the
# build but those the README's table lists and explains (its "Tag" column).
accepted=$(sed -n '/^| Lintian tag |/,/^$/p' README.md | sed -nE 's/^\| `([a-z0-9.-]+)` \|.*/\1/p' | paste -sd, -)
lint_status=0
lint=$(lintian --pedantic -I --fail-on error,warning,info,pedantic ${accepted:+--suppress-tags "$accepted"} \
       "${debs[@]}" "${dbgsyms[@]}" 2>&1) || lint_status=$?
grep -v '^running with root privileges' <<<"$lint" | sed 's/^/lintian: /' || true
[ "$lint_status" = 0 ] || fail "lintian reports tags the README does not list (above)"

# From the scratch root: the pages open, the window starts, a host program built with
# pkg-config and the tavex command reach a virtual card (address from the command's
# test range).
for page in "${tool_names[@]}" pixavo; do
  LC_ALL=C.UTF-8 man -M "$root/usr/share/man" "$page" 2>/dev/null | grep -q "^NAME" \
    || { echo "build-deb: man $page does not open the packaged page" >&2; exit 1; }
done
QT_QPA_PLATFORM=offscreen "$root/usr/bin/pixavo" --help | grep -q -- --all-tabs || fail "the packaged pixavo does not start"
card=127.201.255.1
card_start "$root/card.out" "$root/usr/bin/tavex-cardsim" --address "$card" --events "$root/events.jsonl"
# shellcheck disable=SC2046
cc tests/install/consumer/consumer.c -o "$root/consumer" \
  $(PKG_CONFIG_PATH=$root/$libdir/pkgconfig pkg-config --cflags --libs tavex)
LD_LIBRARY_PATH=$root/$libdir "$root/consumer" "$card"
# The command loads libTavex.so.1 like any host: from the unpacked libtavex1 here.
LD_LIBRARY_PATH=$root/$libdir "$root/usr/bin/tavex" text --ip "$card" --timeout 500 --retries 2 "欢迎光临"
grep -q '"text_gbk":"bbb6d3adb9e2c1d9"' "$root/events.jsonl" \
  || { echo "build-deb: the card did not get the text" >&2; exit 1; }
echo "build-deb: ${debs[*]} ${dbgsyms[*]} checked"

if [ "$install" = yes ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo dpkg -i "${debs[@]}"
fi
