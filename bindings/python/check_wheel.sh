#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the binding's wheels offline (no package index: Debian's setuptools and wheel)
# and checks them as pip users get them:
#  - with the library inside: tagged for this platform, installed into a fresh virtual
#    environment, and the binding's tests run against that installed package with no
#    TAVEX_LIBRARY set;
#  - without it: pure (py3-none-any), and its failure to find a library says where it
#    looked.
#
#   check_wheel.sh PYTHON LIBRARY CARDSIM WORK-DIR
# PYTHON must have setuptools, wheel, venv and pytest (Debian: python3-setuptools,
# python3-wheel, python3-venv, python3-pytest).
set -euo pipefail
python=$1 library=$(readlink -f "$2") cardsim=$(readlink -f "$3") work=$(readlink -m "$4")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check_wheel: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"

# The package is built from a copy, so nothing lands in the source tree.
stage() {  # directory, with-library
  mkdir -p "$1"
  cp "$here/pyproject.toml" "$here/setup.py" "$1/"
  cp -r "$here/tavex" "$1/tavex"
  find "$1/tavex" -name __pycache__ -prune -exec rm -rf {} +
  if [ "$2" = yes ]; then cp "$(readlink -f "$library")" "$1/tavex/libTavex.so"; fi
}
build_wheel() {  # stage directory, output directory
  PIP_NO_INDEX=1 "$python" -m pip wheel --quiet --no-deps --no-build-isolation --no-index -w "$2" "$1" \
    >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "pip wheel failed for $1"; }
  local wheels=("$2"/*.whl)
  echo "${wheels[0]}"
}

stage "$work/stage-platform" yes
stage "$work/stage-pure" no
platform_wheel=$(build_wheel "$work/stage-platform" "$work/dist-platform")
pure_wheel=$(build_wheel "$work/stage-pure" "$work/dist-pure")
machine=$("$python" -c 'import sysconfig; print(sysconfig.get_platform().replace("-", "_").replace(".", "_"))')

case "$(basename "$platform_wheel")" in
  "tavex-"*"-py3-none-$machine.whl") ;;
  *) fail "the wheel with the library is $(basename "$platform_wheel"), not tagged py3-none-$machine" ;;
esac
case "$(basename "$pure_wheel")" in
  "tavex-"*"-py3-none-any.whl") ;;
  *) fail "the wheel without the library is $(basename "$pure_wheel"), not py3-none-any" ;;
esac
"$python" - "$platform_wheel" "$pure_wheel" <<'PY' || fail "a wheel holds the wrong files"
import sys, zipfile
platform, pure = (set(zipfile.ZipFile(p).namelist()) for p in sys.argv[1:3])
assert "tavex/libTavex.so" in platform, sorted(platform)
assert not any(name.endswith((".so", ".dll")) for name in pure), sorted(pure)
assert "tavex/py.typed" in platform and "tavex/py.typed" in pure
PY

# A fresh environment; --system-site-packages only for pytest, which it needs to run the
# tests (tavex itself is in no system path).
"$python" -m venv --system-site-packages "$work/venv"
PIP_NO_INDEX=1 "$work/venv/bin/python" -m pip install --quiet --no-index --no-deps "$platform_wheel" \
  || fail "pip install of $(basename "$platform_wheel") failed"
(
  cd "$work"
  env -u TAVEX_LIBRARY -u LD_LIBRARY_PATH -u PYTHONPATH TAVEX_TEST_INSTALLED=1 TAVEX_CARDSIM="$cardsim" \
    PYTHONDONTWRITEBYTECODE=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider -o pythonpath= \
    "$here/tests"
) || fail "the binding's tests failed against the installed wheel"

"$python" -m venv "$work/venv-pure"
PIP_NO_INDEX=1 "$work/venv-pure/bin/python" -m pip install --quiet --no-index --no-deps "$pure_wheel" \
  || fail "pip install of $(basename "$pure_wheel") failed"
message=$(cd "$work" && env -u TAVEX_LIBRARY -u LD_LIBRARY_PATH -u PYTHONPATH "$work/venv-pure/bin/python" -c \
  'import tavex; tavex.load_library()' 2>&1) && fail "the pure wheel loaded a library from somewhere"
package_dir=$("$work/venv-pure/bin/python" -c 'import pathlib, tavex; print(pathlib.Path(tavex.__file__).parent)')
for where in TAVEX_LIBRARY "$package_dir/libTavex.so"; do
  grep -qF "$where" <<<"$message" || fail "the pure wheel's error does not say it looked at $where: $message"
done
echo "check_wheel: $(basename "$platform_wheel") installed and tested; $(basename "$pure_wheel") says where it looks"
