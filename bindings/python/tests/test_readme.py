# SPDX-License-Identifier: Apache-2.0
"""The README's Python lines work against a virtual card as written (only the card's
address differs)."""

from __future__ import annotations

import re

from conftest import ROOT


def test_readme_example_drives_a_virtual_card(net_card, capsys):
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    section = readme[readme.index("\n## Python\n"):]
    example = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    exec(compile(example.replace('"127.0.0.2"', repr(net_card.address)), "README.md", "exec"), {})
    assert capsys.readouterr().out.split() == ["0", "0"]
    names = [e["name"] for e in net_card.events()]
    assert names == ["play show page", "internal text", "brightness"]
