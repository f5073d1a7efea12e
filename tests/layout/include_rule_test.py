#!/usr/bin/env python3
"""include_rule.py on small trees of its own: each fault is found and named
by file, line and rule; what the rule allows passes.

    include_rule_test.py
"""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import include_rule  # noqa: E402

HACKING = """# Hacking
### Which folder may include which

| folder | may include |
|---|---|
| `platform/` | — |
| `data/` | `platform/` |
| `notify/` | `data/`, `platform/` |

### Names
| `ignored/` | `notify/` |
"""


class IncludeRuleTest(unittest.TestCase):
    def faults_of(self, files: dict) -> list:
        with tempfile.TemporaryDirectory() as src:
            for name, text in files.items():
                path = Path(src, name)
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            return include_rule.faults(Path(src), include_rule.read_rule(HACKING))

    def test_the_table_ends_at_the_next_heading(self):
        rule = include_rule.read_rule(HACKING)
        self.assertEqual(rule, {"platform": set(), "data": {"platform"}, "notify": {"data", "platform"}})

    def test_each_include_against_the_rule(self):
        cases = [
            # file, its text, the fault expected ("" for none)
            ("notify/a.cpp", '#include "notify/a.h"\n#include "data/b.h"\n#include "platform/c.h"\n', ""),
            ("data/b.h", "#include <vector>\n// #include \"notify/a.h\" in a comment\n", ""),
            ("data/b.cpp", '#include "data/b.h"\n\n#include "notify/a.h"\n',
             'src/data/b.cpp:3: #include "notify/a.h" names notify/, '
             "but data/ may include only data/, platform/"),
            ("platform/p.cpp", '  #  include "data/b.h"\n',
             'src/platform/p.cpp:1: #include "data/b.h" names data/, '
             "but platform/ may include only platform/"),
            ("data/c.cpp", "#include <nlohmann/json.hpp>\n#include <notify/a.h>\n",
             "src/data/c.cpp:2: #include <notify/a.h> names notify/, "
             "but data/ may include only data/, platform/"),
            ("notify/n.cpp", '#include "sqlite3ext.h"\n',
             'src/notify/n.cpp:1: #include "sqlite3ext.h" names no folder, '
             "but notify/ may include only data/, notify/, platform/"),
            ("cli/main.cpp", '#include "platform/c.h"\n',
             "src/cli/main.cpp: the folder cli/ has no row in the table"),
            ("top.cpp", "", "src/top.cpp: the folder (top)/ has no row in the table"),
        ]
        for name, text, fault in cases:
            with self.subTest(file=name):
                self.assertEqual(self.faults_of({name: text}), [fault] if fault else [])

    def test_a_tree_without_the_table_is_refused(self):
        with self.assertRaises(ValueError):
            include_rule.read_rule("# Hacking\n\nNo rule here.\n")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
