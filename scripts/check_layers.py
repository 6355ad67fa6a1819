#!/usr/bin/env python3
"""Checks the #include "..." lines of src/ and bench/ against the folder rule.

Prints the folder graph (each folder, the folders it includes and how many includes go
there), then fails (exit 1) naming the file, the line and the include for
  - an include cycle between the top-level folders (src/platform, src/content, ...,
    bench) or between the folders inside a group of the rule (src/battle/*, ...);
  - an include against the rule: a folder including one to its right, or a peer;
  - a folder of a group that the rule does not place, and a rule row that the README's
    layout section does not carry word for word.
The rule is scripts/layers.txt (its comments say how to write it). Exit 2 for a bad
rule file or bad arguments.

  python3 scripts/check_layers.py                 everything
  python3 scripts/check_layers.py --group battle  one row of the rule (repeatable)
"""

import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inl')
SCANNED = ('src', 'bench')
TOP = 'top'
MAX_SHOWN = 3  # includes shown for each edge of a cycle


class RuleError(Exception):
    pass


class Row:
    """One row of the rule: its folders, each with its tier (0 = bottom)."""

    def __init__(self, name, text, where):
        self.name = name
        self.text = text
        self.where = where
        self.tier = {}

    def scope(self, folder):
        return self.name == TOP or folder == self.name or folder.startswith(self.name + '/')

    def unit(self, folder):
        """The row's folder that `folder` belongs to (the longest that holds it), or None."""
        best = None
        for f in self.tier:
            if (folder == f or folder.startswith(f + '/')) and (best is None or len(f) > len(best)):
                best = f
        return best


def parse_rules(path, shown):
    try:
        with open(path, encoding='utf-8') as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise RuleError(f'{shown}: cannot read the rule: {e.strerror}')
    rows = []
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        where = f'{shown}:{number}'
        m = re.fullmatch(r'([a-z0-9_]+):\s*(.+)', line)
        if not m:
            raise RuleError(f'{where}: expected "NAME: A < B < {{C, D}}", found "{line}"')
        name, body = m.group(1), m.group(2)
        if any(r.name == name for r in rows):
            raise RuleError(f'{where}: a second row named "{name}"')
        row = Row(name, line, where)
        for tier, part in enumerate(p.strip() for p in body.split('<')):
            if part.startswith('{') and part.endswith('}'):
                folders = [x.strip() for x in part[1:-1].split(',')]
            else:
                folders = [part]
            for folder in folders:
                if not re.fullmatch(r'[a-z0-9_]+(/[a-z0-9_]+)*', folder):
                    raise RuleError(f'{where}: "{folder}" is not a folder name')
                full = folder if name == TOP else f'{name}/{folder}'
                if full in row.tier:
                    raise RuleError(f'{where}: "{folder}" appears twice')
                row.tier[full] = tier
        rows.append(row)
    if not any(r.name == TOP for r in rows):
        raise RuleError(f'{shown}: no "{TOP}" row')
    return rows


def folder_of(rel):
    """'src/battle/core/x.h' -> 'battle/core'; 'bench/x.cpp' -> 'bench'."""
    parts = rel.split('/')[:-1]
    return '/'.join(parts[1:] if parts[0] == 'src' else parts)


class Include:
    def __init__(self, file, line, text, source, target):
        self.file, self.line, self.text = file, line, text
        self.source, self.target = source, target  # folders

    def __str__(self):
        return f'{self.file}:{self.line}: #include "{self.text}"'


def scan(root):
    """Every source file (root-relative) and every include that lands in src/ or bench/."""
    files, includes = [], []
    for top in SCANNED:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    files.append(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, '/'))
    for rel in files:
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(root, rel, m.group(1))
                if target:
                    includes.append(Include(rel, number, m.group(1), folder_of(rel), folder_of(target)))
    return files, includes


def resolve(root, including, text):
    # The build's include folders: src/ and the repository root (bench/...), then the
    # including file's own folder.
    for base in ('src', '', os.path.dirname(including)):
        rel = os.path.normpath(os.path.join(base, text)).replace(os.sep, '/')
        if rel.split('/')[0] in SCANNED and os.path.isfile(os.path.join(root, rel)):
            return rel
    return None


def print_graph(includes, out):
    counts = defaultdict(lambda: defaultdict(int))
    for inc in includes:
        if inc.source != inc.target:
            counts[inc.source][inc.target] += 1
    out.write('folder graph (folder -> folders it includes, with the number of includes):\n')
    for source in sorted(counts):
        targets = ', '.join(f'{t} {n}' for t, n in sorted(counts[source].items()))
        out.write(f'  {source} -> {targets}\n')


def strongly_connected(nodes, edges):
    """Tarjan's components of the graph, each a sorted list of nodes."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            result.append(sorted(component))

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return result


def one_cycle(component, edges):
    """A shortest cycle through the first node of a component, as a node list."""
    start, members = component[0], set(component)
    came_from, frontier = {start: None}, [start]
    while frontier:
        following = []
        for v in frontier:
            for w in sorted(edges.get(v, ())):
                if w == start:
                    path = [v]
                    while came_from[path[-1]] is not None:
                        path.append(came_from[path[-1]])
                    return list(reversed(path)) + [start]
                if w in members and w not in came_from:
                    came_from[w] = v
                    following.append(w)
        frontier = following
    return component


def cycles(includes, node_of, label):
    """Problems for every include cycle between the nodes `node_of` maps folders to."""
    edges, by_edge, nodes = defaultdict(set), defaultdict(list), set()
    for inc in includes:
        a, b = node_of(inc.source), node_of(inc.target)
        if a is None or b is None or a == b:
            continue
        nodes.update((a, b))
        edges[a].add(b)
        by_edge[(a, b)].append(inc)
    problems = []
    for component in strongly_connected(nodes, edges):
        if len(component) < 2:
            continue
        cycle = one_cycle(component, edges)
        lines = [f'include cycle between {label}: {" -> ".join(cycle)}'
                 + (f' ({", ".join(component)} all reach each other)' if len(component) > len(cycle) - 1 else '')]
        for a, b in zip(cycle, cycle[1:]):
            shown = by_edge[(a, b)]
            lines += [f'    {inc}' for inc in shown[:MAX_SHOWN]]
            if len(shown) > MAX_SHOWN:
                lines.append(f'    ... and {len(shown) - MAX_SHOWN} more includes from {a} to {b}')
        problems.append('\n'.join(lines))
    return problems


def check_row(row, rules_path, files, includes):
    problems = []
    unplaced = {}
    for rel in files:
        folder = folder_of(rel)
        if row.scope(folder) and row.unit(folder) is None:
            unplaced.setdefault(folder, rel)
    for folder, rel in sorted(unplaced.items()):
        problems.append(f'{rel}: the folder {folder} has no place in the rule row "{row.name}" of {rules_path}')
    for inc in includes:
        if not (row.scope(inc.source) and row.scope(inc.target)):
            continue
        a, b = row.unit(inc.source), row.unit(inc.target)
        if a is None or b is None or a == b or row.tier[b] < row.tier[a]:
            continue
        why = 'they are peers' if row.tier[a] == row.tier[b] else f'{b} sits above {a}'
        problems.append(f'{inc}: {a} may not include {b}, {why} (rule row "{row.name}", {row.where})')
    if row.name == TOP:
        problems += cycles(includes, lambda f: f.split('/')[0], 'top-level folders')
    else:
        depth = row.name.count('/') + 2
        problems += cycles(includes,
                           lambda f: '/'.join(f.split('/')[:depth]) if row.scope(f) and f != row.name else None,
                           f'the folders of {row.name}')
    return problems


def readme_rows(root):
    path = os.path.join(root, 'README.md')
    if not os.path.isfile(path):
        return None
    with open(path, encoding='utf-8') as f:
        return {' '.join(line.split()) for line in f}


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description='Checks the includes of src/ and bench/ against the folder rule.')
    parser.add_argument('--root', default=os.path.dirname(here), help='the repository (default: this script\'s)')
    parser.add_argument('--rules', help='the rule file (default: ROOT/scripts/layers.txt)')
    parser.add_argument('--group', action='append', default=[], help='check only this row of the rule (repeatable)')
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    rules_path = args.rules or os.path.join(root, 'scripts', 'layers.txt')
    shown_rules = os.path.relpath(rules_path, root) if rules_path.startswith(root + os.sep) else rules_path
    try:
        rows = parse_rules(rules_path, shown_rules)
    except RuleError as e:
        print(f'check_layers: {e}')
        return 2
    unknown = [g for g in args.group if g not in {r.name for r in rows}]
    if unknown:
        print(f'check_layers: no row {", ".join(unknown)} in {shown_rules}; rows are {", ".join(r.name for r in rows)}')
        return 2
    checked = [r for r in rows if not args.group or r.name in args.group]

    files, includes = scan(root)
    print_graph(includes, sys.stdout)
    problems = []
    readme = readme_rows(root)
    for row in checked:
        if readme is not None and ' '.join(row.text.split()) not in readme:
            problems.append(f'README.md: the layout section does not carry the row "{row.text}" of {shown_rules}')
        problems += check_row(row, shown_rules, files, includes)
    names = ', '.join(r.name for r in checked)
    if problems:
        print(f'\n{len(problems)} problems with the folder rule ({names}):')
        for p in problems:
            print(p)
        return 1
    print(f'\nthe includes keep to the folder rule ({names}) of {shown_rules}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
