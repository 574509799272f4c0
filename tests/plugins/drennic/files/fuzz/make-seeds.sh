#!/usr/bin/env bash
# Makes the sound-file fuzz target's seeds: short files written by sox in every form the readers take
# (AIFF, AIFF-C, WAV at 8, 16 and 24 bits, mono and stereo, one WAV written to a pipe), and one Sound
# Designer II seed in the target's own layout (see SoundFileHeaders_fuzz.cpp). Run from this folder.
set -euo pipefail
out=sound-file
rm -rf "$out" && mkdir -p "$out"
for bits in 8 16 24; do
  sox -r 44100 -n -t aiff -b $bits -c 1 "$out/m$bits.aif" synth 12s sine 440
  sox -r 44100 -n -t aifc -e signed-integer -b $bits -c 2 "$out/s$bits.aifc" synth 9s sine 440
  sox -r 48000 -n -t wav -b $bits -c 2 "$out/s$bits.wav" synth 10s sine 440
done
sox -r 48000 -n -t wav -b 24 -c 3 "$out/x24.wav" synth 5s sine 440
sox -r 44100 -n -t wav -b 16 -c 1 - synth 11s sine 440 > "$out/piped.wav"
python3 - "$out/seed.sd2" <<'PY'
import struct, sys
def pstr(s): return bytes([len(s)]) + s
strings = {1000: b"2", 1001: b"44100.000000", 1002: b"1"}
data = b"".join(struct.pack(">I", len(pstr(s))) + pstr(s) for s in strings.values())
offsets, at = [], 0
for s in strings.values():
    offsets.append(at); at += 4 + len(pstr(s))
refs = b"".join(struct.pack(">hhI I", rid, -1, off, 0) for rid, off in zip(strings, offsets))
types = struct.pack(">h4shh", 0, b"STR ", len(strings) - 1, 2 + 8)
map_ = bytes(16) + bytes(4) + bytes(2) + bytes(2) + struct.pack(">hh", 28, 28 + len(types) + len(refs)) + types + refs
fork = struct.pack(">IIII", 256, 256 + len(data), len(data), len(map_)) + bytes(240) + data + map_
finder = b"Sd2fSnd2" + bytes(24)
header = struct.pack(">II", 0x00051607, 0x00020000) + bytes(16) + struct.pack(">H", 2)
entries = struct.pack(">III", 9, 26 + 24, 32) + struct.pack(">III", 2, 26 + 24 + 32, len(fork))
sidecar = header + entries + finder + fork
samples = b"".join(struct.pack(">h", (i * 997) % 30000 - 15000) for i in range(24))
open(sys.argv[1], "wb").write(struct.pack(">I", len(samples)) + samples + sidecar)
PY
