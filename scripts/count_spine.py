#!/usr/bin/env python3
"""Counts the program's hook slots and shared variables over the sources under src/.

    scripts/count_spine.py [BUILD_DIR]      (default build/test; needs its compile_commands.json)

Prints three figures, each found by clang-query in every translation unit of the libraries under src/
(the unity sources of a unity build included):
  hook slots        function-pointer members of the hooks structs (a struct whose name ends in
                    "Hooks", "Commands" or "Finders"), plus function-pointer variables at namespace
                    scope (loose hooks);
  mutable variables variables at namespace scope (anonymous namespaces and file statics included)
                    that are neither const nor constexpr;
  read elsewhere    those of them named in a source of another library (folder under src/, each
                    folder of src/platform/ its own) than the one that declares them;
  state accessors   functions other files can call (defined in a header, or declared in one of their
                    library's headers) that hand out a non-const reference to a namespace-scope or static
                    variable (or into it), or a non-const pointer to one (its address, or an array of it);
                    a call of one from another library counts as a read from another library.
With -v it lists what it counted.
"""
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MUTABLE = ('varDecl(hasGlobalStorage(), unless(isStaticLocal()), unless(hasParent(cxxRecordDecl())), '
           'unless(hasType(isConstQualified())), unless(isConstexpr()), unless(hasType(arrayType(hasElementType(isConstQualified())))))')
FN_PTR = 'anyOf(hasType(pointerType(pointee(ignoringParens(functionType())))), hasType(arrayType(hasElementType(pointerType(pointee(ignoringParens(functionType())))))))'
QUERIES = {
    'slot': f'fieldDecl({FN_PTR}, hasParent(cxxRecordDecl(matchesName("(Hooks|Commands|Finders)$"))), isExpansionInFileMatching("/src/"))',
    'loose': f'varDecl(isDefinition(), {FN_PTR}, hasGlobalStorage(), unless(isStaticLocal()), unless(hasParent(cxxRecordDecl())), unless(hasType(isConstQualified())), isExpansionInFileMatching("/src/"))',
    'mutable': f'varDecl(isDefinition(), {MUTABLE[len("varDecl("):-1]}, isExpansionInFileMatching("/src/"))',
    'read': f'declRefExpr(to({MUTABLE}.bind("v")), isExpansionInFileMatching("/src/"))',
}
_STATE = 'varDecl(hasGlobalStorage(), unless(hasType(isConstQualified())))'
_NAMES_STATE = f'anyOf(declRefExpr(to({_STATE})), hasDescendant(declRefExpr(to({_STATE}))))'
# A reference return that names state, or a pointer return of its address or of an array of it.
# A function of an anonymous namespace or a static one is its file's own, whatever its name (a template of one
# binds at its instantiation, where the name read would be the type's).
ACCESSOR = ('functionDecl(isDefinition(), unless(cxxMethodDecl()), unless(hasAncestor(namespaceDecl(isAnonymous()))), '
            'unless(isStaticStorageClass()), isExpansionInFileMatching("/src/"), anyOf('
            'allOf(returns(lValueReferenceType(pointee(unless(isConstQualified())))), '
            f'hasBody(compoundStmt(has(returnStmt(hasReturnValue(expr({_NAMES_STATE}))))))), '
            'allOf(returns(pointerType(pointee(unless(isConstQualified())))), '
            'hasBody(compoundStmt(has(returnStmt(hasReturnValue(ignoringParens(anyOf('
            f'unaryOperator(hasOperatorName("&"), {_NAMES_STATE}), '
            f'implicitCastExpr(hasCastKind("CK_ArrayToPointerDecay"), {_NAMES_STATE})))))))))))')
QUERIES['acc'] = ACCESSOR
SRC = os.path.join(ROOT, 'src') + os.sep
UNITY = re.compile(r'/qd_\w+\.dir/Unity/unity_\d+_cxx\.cxx$')
NOTE = re.compile(r'^(/[^:]+):(\d+):(\d+): note: "(\w+)" binds here')
# A slot declared through a list macro (core/hook_slots.h) binds at the struct's line; the note that
# follows for the list's own entry gives the slot's line.
EXPANDED = re.compile(r"^(/[^:]+):(\d+):(\d+): note: expanded from macro '(\w+)'")


def library(path):
    rel = os.path.relpath(path, SRC)
    parts = rel.split(os.sep)
    if parts[0] == 'platform' and len(parts) > 2:
        return 'platform/' + parts[1]
    return parts[0] if len(parts) > 1 else 'main'


def run(build, source, queries=None):
    queries = queries or QUERIES
    script = 'set output diag\n' + ''.join(f'match {q}.bind("{k}")\n' for k, q in queries.items())
    out = subprocess.run(['clang-query', '-p', build, source], input=script, capture_output=True, text=True).stdout
    found = []
    for block in re.split(r'^Match #\d+:$', out, flags=re.M)[1:]:
        binds = {}
        last = None
        for line in block.splitlines():
            m = NOTE.match(line)
            if m:
                last = m.group(4)
                binds[last] = (os.path.realpath(m.group(1)), int(m.group(2)), int(m.group(3)))
                continue
            m = EXPANDED.match(line)
            if m and last == 'slot' and not m.group(1).endswith('/core/hook_slots.h'):
                binds[last] = (os.path.realpath(m.group(1)), int(m.group(2)), int(m.group(3)))
        for kind in queries:
            if kind in binds:
                found.append((kind, binds[kind], binds.get('v') or binds.get('f')))
    return found


def declared_in_header(lib, name):
    """Whether a header of the library declares a function of that name."""
    folder = os.path.join(SRC, *lib.split('/')) if lib != 'main' else SRC
    pattern = re.compile(r'\b' + re.escape(name) + r'\s*\(')
    for dirpath, _, files in os.walk(folder):
        for f in files:
            if f.endswith('.h'):
                with open(os.path.join(dirpath, f), errors='replace') as h:
                    if pattern.search(h.read()):
                        return True
    return False


def function_name_at(where):
    """The name of the function whose declaration starts at `where`."""
    path, line, col = where
    with open(path, errors='replace') as f:
        text = ''.join(f.readlines()[line - 1:line + 2])[col - 1:]
    names = re.findall(r'[A-Za-z_]\w*', text.split('(')[0])
    return names[-1] if names else '?'


def name_at(where):
    """The declared name of the declaration that starts at `where`."""
    path, line, col = where
    with open(path, errors='replace') as f:
        text = ''.join(f.readlines()[line - 1:line + 2])
    entry = re.match(r'\s*X\(\s*\w+\s*,[^,]+,\s*(\w+)', text)  # a list macro's entry
    if entry:
        return entry.group(1)
    text = text[col - 1:]
    m = re.search(r'\(\s*\*\s*(\w+)\s*\)', text.split(';')[0])
    if m:
        return m.group(1)
    head = re.split(r'[=;\[{]', text, maxsplit=1)[0]
    names = re.findall(r'[A-Za-z_]\w*', head)
    return names[-1] if names else '?'


def main():
    global ROOT, SRC
    args = [a for a in sys.argv[1:] if a != '-v']
    verbose = '-v' in sys.argv
    build = os.path.abspath(args[0] if args else os.path.join(ROOT, 'build', 'test'))
    ROOT = os.path.realpath(os.path.join(build, '..', '..'))  # the tree the build was made from
    SRC = os.path.join(ROOT, 'src') + os.sep
    with open(os.path.join(build, 'compile_commands.json')) as f:
        # A unity build compiles the libraries' sources through generated files in the build folder:
        # those are the translation units then (what they declare still lies under src/).
        sources = sorted({e['file'] for e in json.load(f) if '/src/' in e['file'] or UNITY.search(e['file'])})
    results = collections.defaultdict(set)
    reads = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for found in pool.map(lambda s: run(build, s), sources):
            for kind, where, decl in found:
                if kind == 'read':
                    if decl and decl[0].startswith(SRC) and library(where[0]) != library(decl[0]):
                        reads.add((decl[0], decl[1], decl[2]))
                else:
                    results[kind].add(where)
    # A variable read elsewhere counts once, by its name and declaring library.
    read_names = {(library(d[0]), name_at(d)) for d in reads}
    # State accessors: those other files can call. A definition in a source file counts when a header of
    # its library declares the name.
    accessors = {}
    for where in results['acc']:
        name = function_name_at(where)
        if not where[0].endswith('.h') and not declared_in_header(library(where[0]), name):
            continue
        accessors[name] = library(where[0])
    accessor_calls = set()
    if accessors:
        names = ', '.join(f'"{n}"' for n in sorted(accessors))
        call = {'call': f'callExpr(isExpansionInFileMatching("/src/"), callee(functionDecl(hasAnyName({names})).bind("f")))'}
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for found in pool.map(lambda s: run(build, s, call), sources):
                for _, where, decl in found:
                    if not decl:
                        continue
                    name = function_name_at(decl)
                    if name in accessors and library(where[0]) != accessors[name]:
                        accessor_calls.add((library(where[0]), accessors[name], name))
    read_names |= {(lib, name + '()') for _, lib, name in accessor_calls}
    slots = len(results['slot']) + len(results['loose'])
    print(f'hook slots: {slots} ({len(results["slot"])} in hooks structs, {len(results["loose"])} loose)')
    print(f'mutable namespace-scope variables: {len(results["mutable"])}')
    print(f'state accessors: {len(accessors)} ({len({n for _, _, n in accessor_calls})} called from another library)')
    print(f'read from another library: {len(read_names)}')
    if verbose:
        for kind in ('slot', 'loose', 'mutable'):
            for w in sorted(results[kind]):
                print(f'{kind}\t{os.path.relpath(w[0], ROOT)}:{w[1]}\t{name_at(w)}')
        for name, lib in sorted(accessors.items(), key=lambda x: (x[1], x[0])):
            print(f'accessor\t{lib}\t{name}')
        for caller, lib, name in sorted(accessor_calls):
            print(f'call\t{caller} -> {lib}\t{name}')
        for lib, name in sorted(read_names):
            print(f'read\t{lib}\t{name}')


if __name__ == '__main__':
    main()
