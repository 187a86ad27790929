#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian packages (libtavex1, libtavex-dev, tavex-tools) into build-deb/ and
# checks them: their contents and dependencies, Debian's lintian (no error or warning),
# then, unpacked into a scratch root, the manual pages open, and a host program built
# with pkg-config and the tavex command reach a virtual card there.
#
#   scripts/build-deb.sh            build and check
#   scripts/build-deb.sh --install  also install them on this machine with dpkg -i
set -euo pipefail
cd "$(dirname "$0")/.."

install=no
case "${1:-}" in
  --install) install=yes ;;
  "") ;;
  -h|--help) sed -n '3,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "build-deb: unknown argument $1" >&2; exit 64 ;;
esac

scripts/install-deps
jobs=$(nproc 2>/dev/null || echo 2)
dir=build-deb
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTAVEX_BUILD_TESTS=OFF -DTAVEX_BUILD_BENCH=OFF -DTAVEX_BUILD_DEMO=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target Tavex tavex tavex-cardsim tavex-gateway tavex-mqtt
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)

version=$(sed -nE 's/^project\(Tavex VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
lib=$dir/libtavex1_${version}_$arch.deb
dev=$dir/libtavex-dev_${version}_$arch.deb
tools=$dir/tavex-tools_${version}_$arch.deb
for deb in "$lib" "$dev" "$tools"; do
  [ -f "$deb" ] || { echo "build-deb: $deb was not built" >&2; ls "$dir"/*.deb >&2; exit 1; }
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
expect "$tools" "${tool_paths[@]}" usr/share/bash-completion/completions/tavex usr/share/zsh/vendor-completions/_tavex
for package in libtavex1 libtavex-dev tavex-tools; do
  expect "$dir/${package}_${version}_$arch.deb" "usr/share/doc/$package/copyright" \
    "usr/share/doc/$package/changelog.gz"
done
dpkg-deb -f "$dev" Depends | grep -q "libtavex1 (= $version)" \
  || { echo "build-deb: libtavex-dev does not depend on libtavex1 (= $version)" >&2; exit 1; }
# The gateway's broker library comes from the binaries' own dependencies.
dpkg-deb -f "$tools" Depends | grep -q "libmosquitto1" \
  || { echo "build-deb: tavex-tools does not depend on libmosquitto1" >&2; exit 1; }

# Debian's own judgement: errors and warnings fail the build, information tags (hints
# such as hardening flags) are shown only.
lint_status=0
lint=$(lintian --fail-on error,warning "$lib" "$dev" "$tools" 2>&1) || lint_status=$?
grep -v '^running with root privileges' <<<"$lint" | sed 's/^/lintian: /' || true
[ "$lint_status" = 0 ] || { echo "build-deb: lintian reports errors or warnings (above)" >&2; exit 1; }

# Unpacked into a scratch root: a host program built with pkg-config and the tavex
# command reach a virtual card (address from the command's test range).
root=$(mktemp -d /tmp/tavex-deb-XXXXXX)
. scripts/lib/cards.sh
cleanup() {
  cards_stop
  rm -rf "$root"
}
trap cleanup EXIT
for deb in "$lib" "$dev" "$tools"; do dpkg-deb -x "$deb" "$root"; done
for page in "${tool_names[@]}"; do
  LC_ALL=C.UTF-8 man -M "$root/usr/share/man" "$page" 2>/dev/null | grep -q "^NAME" \
    || { echo "build-deb: man $page does not open the packaged page" >&2; exit 1; }
done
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
echo "build-deb: $lib $dev $tools checked"

if [ "$install" = yes ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo dpkg -i "$lib" "$dev" "$tools"
fi
