#!/usr/bin/env python3
"""Checks what jack_rec captured from the ten audio output ports of a build with buses running the
audio CV host patch (host-patch-cv.xml), with the audio CV switch on in the settings file.

usage: check_cv_capture.py STOPPED_WAV ROLLING_WAV

Both captures hold audio_out_1 to audio_out_10 in this order, as 32-bit PCM: ports 1-2 are the main
output (nothing goes in, so nothing comes out), 3-4 VCA1, 5-6 VCA2, 7-8 VCA3, 9-10 VCA4.
  - stopped: each VCA bus carries 2 x (initial gain) - 1 in both channels, at every sample: VCA1 0,
    VCA2 -0.5, VCA4 -0.8; VCA3, whose output is off, carries 0 although its gain is 0.9;
  - rolling: VCA1 follows the saw, so its bus sweeps -1..1, both channels alike; VCA2 stays at -0.5,
    VCA4 at -0.8 and VCA3 at 0; the main output stays silent.
"""

import struct
import sys
import wave

CHANNELS = 10
STOPPED = {1: 0.0, 2: 0.0, 3: 0.0, 4: 0.0, 5: -0.5, 6: -0.5, 7: 0.0, 8: 0.0, 9: -0.8, 10: -0.8}
# While rolling, every port but VCA1's keeps its level.
ROLLING = {port: level for port, level in STOPPED.items() if port not in (3, 4)}
TOLERANCE = 1e-6


def read(path):
    with wave.open(path) as w:
        if w.getnchannels() != CHANNELS or w.getsampwidth() != 4:
            raise ValueError("%s: %d channels of %d bytes, expected %d of 4"
                             % (path, w.getnchannels(), w.getsampwidth(), CHANNELS))
        frames = w.getnframes()
        data = struct.unpack("<%di" % (frames * CHANNELS), w.readframes(frames))
    if frames == 0:
        raise ValueError(path + ": nothing captured")
    return {c + 1: [data[i * CHANNELS + c] / 2147483648.0 for i in range(frames)] for c in range(CHANNELS)}


def main(stopped_path, rolling_path):
    problems = []
    stopped, rolling = read(stopped_path), read(rolling_path)

    for port, expected in STOPPED.items():
        off = [v for v in stopped[port] if abs(v - expected) > TOLERANCE]
        if off:
            problems.append("stopped: port %d carries %.6f (%d samples) instead of %.6f"
                            % (port, off[0], len(off), expected))
        print("stopped: port %2d at %.6f" % (port, stopped[port][0]))

    for port, expected in ROLLING.items():
        off = [v for v in rolling[port] if abs(v - expected) > TOLERANCE]
        if off:
            problems.append("rolling: port %d carries %.6f (%d samples) instead of %.6f"
                            % (port, off[0], len(off), expected))
    low, high = min(rolling[3]), max(rolling[3])
    print("rolling: ports 3-4 sweep %.3f .. %.3f" % (low, high))
    if low > -0.9 or high < 0.9:
        problems.append("rolling: ports 3-4 sweep only %.3f .. %.3f" % (low, high))
    if rolling[3] != rolling[4]:
        problems.append("rolling: ports 3 and 4 differ")

    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
