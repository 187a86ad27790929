#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the binding's wheel offline (no package index: the Python's own setuptools and
# wheel, on Debian python3-setuptools and python3-wheel) from a copy of the package, so
# nothing lands in the source tree. With LIBRARY the wheel carries it and is tagged for
# its platform (on Linux manylinux_2_X_x86_64, from the library's own needs: give the
# TavexPortable target's build/bindings/portable/libTavex.so); with "-" it is pure.
# Prints the wheel's path.
#
#   bindings/python/build_wheel.sh LIBRARY|- OUT-DIR [PYTHON]
set -euo pipefail
[ $# -ge 2 ] || { sed -n '3,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 64; }
library=$1 out=$(readlink -m "$2") python=${3:-python3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fail() { echo "build_wheel: $*" >&2; exit 1; }

"$python" -c 'import setuptools' 2>/dev/null ||
  fail "$python has no setuptools module (Debian: python3-setuptools)"
"$python" -c 'import wheel' 2>/dev/null ||
  fail "$python has no wheel module, which building a wheel needs (Debian: python3-wheel)"
"$python" -m pip --version >/dev/null 2>&1 || fail "$python has no pip (Debian: python3-pip)"

stage=$(mktemp -d "${TMPDIR:-/tmp}/tavex-wheel-XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp "$here/pyproject.toml" "$here/setup.py" "$here/wheel_platform.py" "$here/README.md" "$root/LICENSE" "$stage/"
# -L: the argument ranges are a link to the table the command-line tool checks with too.
cp -rL "$here/tavex" "$stage/tavex"
find "$stage/tavex" -name __pycache__ -prune -exec rm -rf {} +
if [ "$library" != - ]; then
  [ -f "$library" ] || fail "no library at $library"
  cp "$(readlink -f "$library")" "$stage/tavex/libTavex.so"
fi

mkdir -p "$out"
log=$stage/pip.log
PIP_NO_INDEX=1 "$python" -m pip wheel -v --no-deps --no-build-isolation --no-index -w "$stage/dist" "$stage" \
  >"$log" 2>&1 || { cat "$log" >&2; fail "pip wheel failed"; }
grep -F "UserWarning" "$log" >&2 || true
wheels=("$stage"/dist/*.whl)
cp "${wheels[0]}" "$out/"
echo "$out/$(basename "${wheels[0]}")"
