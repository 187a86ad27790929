#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Packs a NuGet package from a .nuspec as the zip it is, without nuget.exe: the
manifest (its <files> taken out, $tokens$ filled in), every file its <files> names at
its target, and the Open Packaging Conventions parts NuGet clients read
([Content_Types].xml, _rels/.rels, the core properties).

    pack_nuget.py NUSPEC OUT-DIR version=1.0.0 managed=DIR source=DIR ...

Each NAME=VALUE fills $NAME$ in the manifest and in the files' sources. Prints the
package's path.
"""

from __future__ import annotations

import re
import sys
import uuid
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

NS = "http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd"
# Fixed time stamps, so the same inputs give the same package.
STAMP = (2026, 1, 1, 0, 0, 0)


def fill(text: str, tokens: dict[str, str]) -> str:
    def value(match: re.Match[str]) -> str:
        if match.group(1) not in tokens:
            raise SystemExit(f"pack_nuget: no value for ${match.group(1)}$")
        return tokens[match.group(1)]
    return re.sub(r"\$(\w+)\$", value, text)


def add(package: zipfile.ZipFile, name: str, data: bytes) -> None:
    info = zipfile.ZipInfo(name, STAMP)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    package.writestr(info, data)


def pack(nuspec: Path, out: Path, tokens: dict[str, str]) -> Path:
    ET.register_namespace("", NS)
    root = ET.fromstring(fill(nuspec.read_text(encoding="utf-8"), tokens))
    metadata = root.find(f"{{{NS}}}metadata")
    package_id = metadata.findtext(f"{{{NS}}}id")
    version = metadata.findtext(f"{{{NS}}}version")
    files = root.find(f"{{{NS}}}files")
    entries = [(Path(f.get("src")), f.get("target")) for f in files.findall(f"{{{NS}}}file")]
    root.remove(files)
    for source, _ in entries:
        if not source.is_file():
            raise SystemExit(f"pack_nuget: {source} does not exist")
    extensions = sorted({Path(t).suffix.lstrip(".") for _, t in entries if Path(t).suffix} - {"nuspec", "rels", "psmdcp"})
    content_types = ('<?xml version="1.0" encoding="utf-8"?>\n'
                     '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />'
                     '<Default Extension="nuspec" ContentType="application/octet" />'
                     '<Default Extension="psmdcp" ContentType="application/vnd.openxmlformats-package.core-properties+xml" />'
                     + "".join(f'<Default Extension="{e}" ContentType="application/octet" />' for e in extensions)
                     + '<Override PartName="/LICENSE" ContentType="application/octet" /></Types>')
    core = f"package/services/metadata/core-properties/{uuid.uuid5(uuid.NAMESPACE_URL, package_id + version).hex}.psmdcp"
    rels = ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/{package_id}.nuspec" Id="R1" />'
            '<Relationship Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" '
            f'Target="/{core}" Id="R2" /></Relationships>')
    properties = ('<?xml version="1.0" encoding="utf-8"?>\n'
                  '<coreProperties xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
                  'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
                  'xmlns="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">'
                  f"<dc:creator>{metadata.findtext(f'{{{NS}}}authors')}</dc:creator>"
                  f"<dc:description>{metadata.findtext(f'{{{NS}}}summary')}</dc:description>"
                  f"<dc:identifier>{package_id}</dc:identifier><version>{version}</version>"
                  "<lastModifiedBy>pack_nuget.py</lastModifiedBy></coreProperties>")
    out.mkdir(parents=True, exist_ok=True)
    path = out / f"{package_id}.{version}.nupkg"
    with zipfile.ZipFile(path, "w") as package:
        add(package, "_rels/.rels", rels.encode())
        add(package, f"{package_id}.nuspec", ET.tostring(root, encoding="utf-8", xml_declaration=True))
        for source, target in entries:
            add(package, target, source.read_bytes())
        add(package, core, properties.encode())
        add(package, "[Content_Types].xml", content_types.encode())
    return path


def main() -> None:
    nuspec, out, *pairs = sys.argv[1:]
    tokens = dict(pair.split("=", 1) for pair in pairs)
    print(pack(Path(nuspec), Path(out), tokens))


if __name__ == "__main__":
    main()
