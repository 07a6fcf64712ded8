# Writes the seed corpus of the journal fuzzer (corpus/journal), encoded here
# apart from the program's own writer and checksummed by zlib, so that
# tests/session/tst_journal reads files it did not write itself.
# Usage: python3 tests/fuzz/journal-corpus.py tests/fuzz/corpus/journal
import struct, zlib, sys, os
out = sys.argv[1]
def text(s):
    b = s.encode('utf-16-le', 'surrogatepass')
    return struct.pack('<I', len(b)//2) + b
def source(cat, f, t):
    return struct.pack('<i', cat) + text(f) + text(t)
def rec(payload):
    return struct.pack('<II', len(payload), zlib.crc32(payload) & 0xffffffff) + payload
def snap(ms, rows, texts, sources, origins):
    p = b'S' + struct.pack('<qI', ms, rows) + b''.join(text(t) for t in texts)
    p += struct.pack('<I', len(sources)) + b''.join(source(*s) for s in sources)
    p += struct.pack('<I', len(origins)) + b''.join(struct.pack('<H', o) for o in origins)
    return rec(p)
def delta(ms, rows, changes, sources, opos, orem, origins):
    p = b'D' + struct.pack('<qI', ms, rows)
    for pos, rem, add in changes:
        p += struct.pack('<II', pos, rem) + text(add)
    p += struct.pack('<I', len(sources)) + b''.join(source(*s) for s in sources)
    p += struct.pack('<III', opos, orem, len(origins)) + b''.join(struct.pack('<H', o) for o in origins)
    return rec(p)
H = b'ODDJ\x01'
T = 1797100000000
files = {
 'empty-session': H + snap(T, 0, ['', '', ''], [], [0]),
 'rolled': H + snap(T, 2, ['Pumice. \nSlate. \n', 'Common. \nRare. \n', '2 sp. \n1 gp. \n'], [(1, '', '')], [1, 1, 0]),
 'typed-then-rolled': H + snap(T, 1, ['Slaked lime.  (Mira wants it)', '', ''], [], [0])
    + delta(T + 1000, 2, [(29, 0, '\nRope. '), (0, 0, '\nCommon. '), (0, 0, '\n3 cp. ')],
            [(0, '/home/ref/tables/shop.tsv', 'Wares')], 1, 0, [1]),
 'torn-tail': H + snap(T, 1, ['a', 'b', 'c'], [], [0]) + delta(T + 5, 1, [(0, 1, 'x'), (0, 0, ''), (0, 0, '')], [], 0, 0, [])[:-3],
 'bad-checksum': H + snap(T, 1, ['a', 'b', 'c'], [], [0])[:-1] + b'\x01',
 'uneven-delta': H + snap(T, 1, ['a', 'b', 'c'], [], [0]) + delta(T, 1, [(1, 0, '\nx'), (0, 0, ''), (0, 0, '')], [], 1, 0, [0]),
 'odd-characters': H + snap(T, 1, ['\ud800\u2028\tx\u00a0y \U0001F3B2', '\r', '  '], [(7, '', '')], [1]),
 'several-deltas': H + snap(T, 0, ['', '', ''], [], [0])
    + b''.join(delta(T + i, i + 1, [(i * 2, 0, 'A\n'), (i * 2, 0, 'B\n'), (i * 2, 0, 'C\n')], [(i % 7 + 1, '', '')], i, 0, [i + 1]) for i in range(5)),
}
os.makedirs(out, exist_ok=True)
for name, data in files.items():
    open(os.path.join(out, name), 'wb').write(data)
