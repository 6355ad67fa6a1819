#!/usr/bin/env python3
"""Self-test of check_layers.py on small made-up trees: a clean tree passes, and every kind
of fault (a top-level cycle, a breach without a cycle, peers, a cycle inside a group, an
unplaced folder, a README that does not carry the rule) fails naming the file and line."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

RULES = """# test rule
top: base < {base/a, base/b} < game < bench < app
game: core < {hero, foes} < session
"""

README = """# layout
```
top: base < {base/a, base/b} < game < bench < app
game: core  <  {hero, foes} < session
```
"""

# A tree that keeps to RULES: every file and its includes.
CLEAN = {
    'src/base/log.h': [],
    'src/base/a/phys.h': ['base/log.h'],
    'src/base/b/ui.h': ['base/log.h', 'vendor/not_here.h'],
    'src/game/core/tank.h': ['base/a/phys.h', 'base/log.h'],
    'src/game/hero/hero.h': ['game/core/tank.h'],
    'src/game/foes/foe.h': ['game/core/tank.h'],
    'src/game/session/level.cpp': ['game/hero/hero.h', 'game/foes/foe.h', 'level.h'],
    'src/game/session/level.h': [],
    'bench/bench.h': [],
    'bench/bench_game.cpp': ['bench/bench.h', 'game/session/level.h'],
    'src/app/main.cpp': ['bench/bench.h', 'game/session/level.h', 'base/b/ui.h'],
}


def write_tree(root, files, rules=RULES, readme=README):
    for rel, includes in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write('#pragma once\n// #include "app/main.cpp" in a comment is no include\n')
            f.write(''.join(f'#include "{inc}"\n' for inc in includes))
    os.makedirs(os.path.join(root, 'scripts'), exist_ok=True)
    with open(os.path.join(root, 'scripts', 'layers.txt'), 'w') as f:
        f.write(rules)
    if readme is not None:
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write(readme)


def run(root, *args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        code = check_layers.main(['--root', root, *args])
    return code, out.getvalue()


class CheckLayersTest(unittest.TestCase):
    def tree(self, changes=None, **kw):
        d = tempfile.TemporaryDirectory()
        self.addCleanup(d.cleanup)
        files = {k: list(v) for k, v in CLEAN.items()}
        for rel, includes in (changes or {}).items():
            files.setdefault(rel, []).extend(includes)
        write_tree(d.name, files, **kw)
        return d.name

    def test_a_clean_tree_passes_and_prints_its_graph(self):
        code, out = run(self.tree())
        self.assertEqual(code, 0, out)
        self.assertIn('  app -> base/b 1, bench 1, game/session 1\n', out)
        self.assertIn('  game/session -> game/foes 1, game/hero 1\n', out)
        self.assertIn('the includes keep to the folder rule (top, game)', out)

    def test_each_fault_fails_naming_file_line_and_include(self):
        # (what is added, the lines the report must hold)
        cases = [
            ('top-level cycle', {'src/base/log.h': ['app/main.cpp']},
             ['src/base/log.h:3: #include "app/main.cpp": base may not include app, app sits above base',
              'include cycle between top-level folders: app -> base -> app']),
            ('bench includes the app', {'bench/bench_game.cpp': ['app/main.cpp']},
             ['bench/bench_game.cpp:5: #include "app/main.cpp": bench may not include app',
              'include cycle between top-level folders: app -> bench -> app']),
            ('peers of the top row', {'src/base/a/phys.h': ['base/b/ui.h']},
             ['src/base/a/phys.h:4: #include "base/b/ui.h": base/a may not include base/b, they are peers']),
            ('a lower folder of a group includes a higher one without a cycle',
             {'src/game/foes/foe.h': ['game/session/level.h']},
             ['src/game/foes/foe.h:4: #include "game/session/level.h": game/foes may not include game/session, '
              'game/session sits above game/foes (rule row "game", scripts/layers.txt:3)']),
            ('a cycle inside a group', {'src/game/core/tank.h': ['game/hero/hero.h']},
             ['src/game/core/tank.h:5: #include "game/hero/hero.h": game/core may not include game/hero',
              'include cycle between the folders of game: game/core -> game/hero -> game/core',
              '    src/game/hero/hero.h:3: #include "game/core/tank.h"']),
            ('a folder the rule does not place', {'src/game/loot/drop.h': ['game/core/tank.h']},
             ['src/game/loot/drop.h: the folder game/loot has no place in the rule row "game"']),
            ('a top-level folder the rule does not place', {'src/extra/x.h': []},
             ['src/extra/x.h: the folder extra has no place in the rule row "top"']),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                code, out = run(self.tree(changes))
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn(line, out)
        # Fourteen includes from one folder to another in a cycle: the first few are shown.
        code, out = run(self.tree({'src/base/log.h': ['app/main.cpp'] * 14}))
        self.assertEqual(code, 1, out)
        self.assertIn('... and 11 more includes from base to app', out)

    def test_the_readme_must_carry_every_row_of_the_rule(self):
        code, out = run(self.tree(readme=README.replace('{hero, foes}', '{hero, foes, bosses}')))
        self.assertEqual(code, 1, out)
        self.assertIn('README.md: the layout section does not carry the row "game: core < {hero, foes} < session"', out)
        code, out = run(self.tree(readme=None))
        self.assertEqual(code, 0, out)

    def test_a_group_is_checked_alone(self):
        root = self.tree({'src/game/core/tank.h': ['game/hero/hero.h']})
        self.assertEqual(run(root, '--group', 'top')[0], 0)
        self.assertEqual(run(root, '--group', 'game')[0], 1)
        code, out = run(root, '--group', 'nosuch')
        self.assertEqual(code, 2)
        self.assertIn('no row nosuch in scripts/layers.txt; rows are top, game', out)

    def test_a_bad_rule_file_is_an_error_naming_its_line(self):
        for rules, message in [
            ('top: base < {base/a, base/b\n', 'scripts/layers.txt:1: "{base/a, base/b" is not a folder name'),
            ('top: base < app\ntop: base\n', 'scripts/layers.txt:2: a second row named "top"'),
            ('top: base < base\n', 'scripts/layers.txt:1: "base" appears twice'),
            ('game: core < hero\n', 'scripts/layers.txt: no "top" row'),
            ('base, app\n', 'scripts/layers.txt:1: expected "NAME: A < B < {C, D}"'),
        ]:
            with self.subTest(rules):
                code, out = run(self.tree(rules=rules, readme=None))
                self.assertEqual(code, 2, out)
                self.assertIn(message, out)


if __name__ == '__main__':
    unittest.main()
