"""scripts/check_layers on small source trees, each with one include planted."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers")
# Only a hung checker reaches this, however busy the machine.
HANG_GUARD = 300

# A tree that passes: every folder, one include each way that is allowed.
CLEAN = {
    "main.cpp": '#include "commands/run.hpp"\n#include "runtime/version.hpp"\n',  # generated, not in src/
    "json/json.hpp": "",
    "json/detail/lexer.hpp": '#include "../json.hpp"\n#include "lexer_tables.hpp"\n',
    "json/detail/lexer_tables.hpp": "",
    "runtime/text.hpp": '#include "json/json.hpp"\n',
    "cli/parser.hpp": '#  include "runtime/text.hpp"\n#include <string>\n',
    "transport/http.hpp": '#include "runtime/text.hpp"\n',
    "output/render.hpp": '#include "runtime/text.hpp"\n',
    "commands/run.hpp": '#include "cli/parser.hpp"\n#include "output/render.hpp"\n#include "transport/http.hpp"\n',
}

# (what is planted, the file the message is about or None for a pass, what it names)
CASES = [
    ({"json/detail/up.hpp": '#include "../../runtime/text.hpp"\n'}, "json/detail/up.hpp", "runtime/"),
    ({"runtime/run.cpp": '#include "../commands/run.hpp"\n'}, "runtime/run.cpp", "commands/"),
    ({"runtime/deep/x.cpp": '#include "cli/parser.hpp"\n'}, "runtime/deep/x.cpp", "cli/"),
    ({"output/render.cpp": '# include "transport/http.hpp"\n'}, "output/render.cpp", "transport/"),
    ({"plugins/extra.cpp": '#include "json/json.hpp"\n'}, "plugins/extra.cpp", "unknown folder plugins/"),
    ({"cli/x.cpp": '#include "../../tests/unit/support.hpp"\n'}, "cli/x.cpp", "outside src/"),
    ({"commands/x.cpp": '#include "plugins/extra.hpp"\n'}, "commands/x.cpp", "plugins/"),
    # Beside the including file comes first, as in the compiler: this is
    # json/detail/runtime/text.hpp, so json's own.
    ({"json/detail/runtime/text.hpp": "", "json/detail/ok.hpp": '#include "runtime/text.hpp"\n'}, None, None),
]


def check(tree: dict) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory(prefix="torv-layers-") as root:
        for relative, text in tree.items():
            path = os.path.join(root, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=HANG_GUARD)


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        done = check(CLEAN)
        self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_each_planted_include_fails(self):
        for planted, file, named in CASES:
            with self.subTest(planted=planted):
                done = check({**CLEAN, **planted})
                if file is None:
                    self.assertEqual((done.returncode, done.stderr), (0, ""))
                    continue
                self.assertEqual(done.returncode, 1, done.stderr)
                [line] = done.stderr.splitlines()
                self.assertTrue(line.startswith(f"src/{file}: "), line)
                self.assertIn(named, line)


if __name__ == "__main__":
    unittest.main()
