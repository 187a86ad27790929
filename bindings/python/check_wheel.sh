#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the binding's wheels offline (build_wheel.sh: no package index, Debian's
# setuptools and wheel) and checks them as pip users and package indexes get them:
#  - with the library inside (the TavexPortable target's): tagged manylinux_2_X_x86_64
#    with X the newest glibc symbol version the library names, needing no library and no
#    symbol version outside the manylinux policy (read with readelf), stripped, with
#    complete metadata; installed into a fresh virtual environment, and the binding's
#    tests run against that installed package with no TAVEX_LIBRARY set;
#  - the build's own libTavex.so (which needs the system's libstdc++) is refused the tag;
#  - without a library: pure (py3-none-any), and its failure to find one says where it
#    looked.
#
#   check_wheel.sh PYTHON PORTABLE-LIBRARY BUILD-LIBRARY CARDSIM WORK-DIR
# PYTHON must have setuptools, wheel, pip, venv and pytest (Debian: python3-setuptools,
# python3-wheel, python3-pip, python3-venv, python3-pytest).
set -euo pipefail
python=$1 library=$(readlink -f "$2") build_library=$(readlink -f "$3") cardsim=$(readlink -f "$4")
work=$(readlink -m "$5")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check_wheel: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
platform_wheel=$("$here/build_wheel.sh" "$library" "$work/dist-platform" "$python") || fail "the wheel with the library did not build"
pure_wheel=$("$here/build_wheel.sh" - "$work/dist-pure" "$python") || fail "the pure wheel did not build"
case "$(basename "$pure_wheel")" in
  "tavex-"*"-py3-none-any.whl") ;;
  *) fail "the wheel without the library is $(basename "$pure_wheel"), not py3-none-any" ;;
esac

# What the library asks of the system, as readelf shows it, against the policy.
readelf -W -d "$library" >"$work/dynamic.txt"
readelf -W -V "$library" >"$work/versions.txt"
readelf -W -S "$library" >"$work/sections.txt"
"$python" - "$platform_wheel" "$pure_wheel" "$work" "$here" <<'PY' || fail "the wheel is not one a package index accepts (above)"
import email.parser, pathlib, re, sys, zipfile
platform, pure, work, here = sys.argv[1:5]
sys.path.insert(0, here)
from wheel_platform import SYSTEM_LIBRARIES
work = pathlib.Path(work)
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", (work / "dynamic.txt").read_text())
versions = re.findall(r"Name: (\S+)\s+Flags", (work / "versions.txt").read_text())
sections = re.findall(r"\]\s+(\.\S+)", (work / "sections.txt").read_text())
faults = [f"needs {n}" for n in needed if n not in SYSTEM_LIBRARIES]
faults += [f"needs symbol version {v}" for v in versions if not re.fullmatch(r"GLIBC_2\.\d+(\.\d+)?", v)]
faults += [f"is not stripped: it has {s}" for s in sections if s == ".symtab" or s.startswith(".debug")]
assert "libc.so.6" in needed and versions, (needed, versions)
newest = max(int(v.split(".")[1]) for v in versions)
tag = f"py3-none-manylinux_2_{newest}_x86_64"
if not pathlib.Path(platform).name.endswith(f"-{tag}.whl"):
    faults.append(f"{pathlib.Path(platform).name} is not tagged {tag}")
wheel = zipfile.ZipFile(platform)
names = set(wheel.namelist())
info = next(n.split("/")[0] for n in names if n.endswith(".dist-info/METADATA"))
if f"Tag: {tag}" not in wheel.read(f"{info}/WHEEL").decode():
    faults.append(f"its WHEEL file does not say Tag: {tag}")
metadata = email.parser.Parser().parsestr(wheel.read(f"{info}/METADATA").decode())
for header in ("License", "Author-email", "Requires-Python", "Description-Content-Type"):
    if not metadata.get(header):
        faults.append(f"METADATA has no {header}")
if len(metadata.get_all("Project-URL") or []) < 2:
    faults.append("METADATA names fewer than two project URLs")
if "Apache" not in " ".join(metadata.get_all("Classifier") or []) or "Apache License" not in wheel.read(f"{info}/LICENSE").decode():
    faults.append("the licence is not in the classifiers and the dist-info")
if "tavex.Card" not in metadata.get_payload():
    faults.append("METADATA carries no readme")
for name in ("tavex/libTavex.so", "tavex/py.typed", "tavex/argument_ranges.json"):
    if name not in names:
        faults.append(f"it lacks {name}")
pure_names = set(zipfile.ZipFile(pure).namelist())
if any(n.endswith((".so", ".dll")) for n in pure_names) or "tavex/argument_ranges.json" not in pure_names:
    faults.append(f"the pure wheel holds the wrong files: {sorted(pure_names)}")
for fault in faults:
    print(f"check_wheel: the library {fault}" if fault.startswith(("needs", "is not")) else f"check_wheel: {fault}", file=sys.stderr)
sys.exit(1 if faults else 0)
PY

# The build's own library needs the system's C++ runtime: it gets no manylinux tag.
refused=$(cd "$here" && "$python" -c 'import sys, wheel_platform; wheel_platform.manylinux_tag(sys.argv[1])' \
          "$build_library" 2>&1) && fail "the build's libTavex.so was given a manylinux tag"
grep -q "libstdc++.so.6" <<<"$refused" || fail "the refusal does not name libstdc++.so.6: $refused"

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
