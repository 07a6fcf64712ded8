#!/usr/bin/env python3
"""An independent model of how table files roll, written from the file
format and the published xoshiro256++ and SplitMix64 algorithms rather than
from the program's code. Rolls each table file here under several seeds and
compares the rows with what the program prints; exits 1 on any difference.

Usage: rollmodel.py PROGRAM FILE..."""
import math
import os
import re
import struct
import shutil
import subprocess
import sys
import tempfile

MASK = (1 << 64) - 1


def splitmix64(state):
    state = (state + 0x9E3779B97F4A7C15) & MASK
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return state, z ^ (z >> 31)


class Xoshiro:
    def __init__(self, seed):
        self.s = []
        for _ in range(4):
            seed, word = splitmix64(seed)
            self.s.append(word)

    def next(self):
        s = self.s
        rotl = lambda x, k: ((x << k) | (x >> (64 - k))) & MASK
        result = (rotl((s[0] + s[3]) & MASK, 23) + s[0]) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return (result >> 11) * 2.0 ** -53


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def roll_for(r, n):
    return min(max(int(math.floor(r * f32(n))) + 1, 1), n)


def key(name):
    return name.replace("&", "").lower().replace(" ", "-")


def parse(text, first):
    tables = [[first, []]]
    for line in text.split("\n"):
        stripped = line.strip(" \t")
        if not stripped or stripped.startswith("#"):
            continue
        if stripped.startswith("[") and stripped.endswith("]") and "\t" not in stripped:
            if not tables[0][1] and len(tables) == 1:
                tables = []
            tables.append([stripped[1:-1].strip(), []])
            continue
        fields = [f.strip(" ") for f in line.split("\t")]
        if len(fields) == 1:  # a line that is only {Name}: a whole row of that table
            fields += ["", ""]
        weight = int(fields[3]) if len(fields) > 3 and fields[3] else 1
        tables[-1][1].append((fields[0], fields[1], fields[2], weight))
    return tables


def builtins(program):
    found = {}
    for number in range(1, 8):
        dump = subprocess.run([program, "--dump", str(number)], capture_output=True, text=True, check=True).stdout
        name = dump.split("\n")[0][2:].split(",")[0]
        rows = parse(dump, name)[0][1]
        found[number] = (name, rows)
    return found


class Model:
    def __init__(self, tables, built):
        self.tables = {}
        self.order = []
        for name, rows in tables:
            self.tables[key(name)] = rows
            self.order.append(key(name))
        self.built = built

    def rows(self, name):
        if key(name) in self.tables:
            return self.tables[key(name)]
        for number, (caption, rows) in self.built.items():
            if name == str(number) or key(name) == key(caption):
                return rows
        raise KeyError(name)

    def draw(self, rows, rng):
        r = rng.next()
        total = sum(row[3] for row in rows)
        if total == len(rows):
            return rows[roll_for(r, len(rows)) - 1]
        unit = min(int(math.floor(r * total)), total - 1)
        running = 0
        for row in rows:
            running += row[3]
            if running > unit:
                return row

    def whole(self, row):
        m = re.fullmatch(r"\{([^{}]*)\}", row[0])
        if m and row[1] == "" and row[2] == "" and not self.dice(m.group(1).strip()):
            return m.group(1).strip()
        return None

    @staticmethod
    def dice(text):
        return re.fullmatch(r"(\d*)[dD](\d+)(?:\s*([-+*])\s*(\d+))?", text)

    def final(self, rows, rng):
        row = self.draw(rows, rng)
        while self.whole(row) is not None:
            row = self.draw(self.rows(self.whole(row)), rng)
        return row

    def expand(self, field, rng):
        out = ""
        i = 0
        while i < len(field):
            c = field[i]
            if c == "\\" and i + 1 < len(field) and field[i + 1] in "{}\\":
                out += field[i + 1]
                i += 2
            elif c == "{":
                end = field.index("}", i)
                inside = field[i + 1:end].strip()
                i = end + 1
                m = self.dice(inside)
                if m:
                    count = int(m.group(1) or 1)
                    total = sum(roll_for(rng.next(), int(m.group(2))) for _ in range(count))
                    k = int(m.group(4) or 0)
                    total = {"+": total + k, "-": total - k, "*": total * k}.get(m.group(3), total)
                    out += str(total)
                else:
                    out += self.expand(self.final(self.rows(inside), rng)[0], rng)
            else:
                out += c
                i += 1
        return out

    def result(self, rng):
        row = self.final(self.tables[self.order[0]], rng)
        item = self.expand(row[0], rng)
        scarcity = self.expand(row[1], rng)
        cost = self.expand(row[2], rng) if row[2] else "--"
        return "\t".join((item, scarcity, cost))


def main():
    program, files = sys.argv[1], sys.argv[2:]
    built = builtins(program)
    failures = 0
    for path in files:
        with open(path, encoding="utf-8") as f:
            tables = parse(f.read(), path.rsplit("/", 1)[-1].rsplit(".", 1)[0])
        for seed in (0, 1, 42, 20261213, 18446744073709551615):
            model = Model(tables, built)
            rng = Xoshiro(seed)
            expected = ["item\tscarcity\tcost"] + [model.result(rng) for _ in range(300)]
            got = subprocess.run([program, "--table", path, "-n", "300", "-s", str(seed), "-f", "tsv"],
                                 capture_output=True, text=True, check=True).stdout.rstrip("\n").split("\n")
            if got != expected:
                failures += 1
                at = next(i for i in range(min(len(got), len(expected))) if got[i] != expected[i])
                print(f"{path} seed {seed}, line {at}: program {got[at]!r}, model {expected[at]!r}")
    # A file whose name is not UTF-8 (a Latin-1 name) is opened by its bytes.
    with tempfile.TemporaryDirectory() as folder:
        name = os.path.join(os.fsencode(folder), b"caf\xe9.tsv")
        shutil.copy(os.fsencode(files[-1]), name)
        args = [os.fsencode(program), b"--table", name, b"-n", b"50", b"-s", b"7", b"-f", b"tsv"]
        got = subprocess.run(args, capture_output=True)
        want = subprocess.run([program, "--table", files[-1], "-n", "50", "-s", "7", "-f", "tsv"], capture_output=True)
        if got.returncode != 0 or got.stdout != want.stdout:
            failures += 1
            print(f"a Latin-1 file name: status {got.returncode}, {got.stderr!r}")
    print(f"{len(files) * 5 + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
