#!/usr/bin/env python3
"""Checks what jack_midi_dump captured from the plug-in running the host patch (host-patch.xml).

usage: check_midi_dump.py ROLLING_DUMP STOPPED_DUMP JACK_PERIOD [OVERRUNS]

ROLLING_DUMP covers a rolling transport followed by its stop, STOPPED_DUMP a later stretch with the
transport stopped; notes were sent in throughout. The patch gives, at 48 kHz and 32 messages per
second on MIDI channel 3 (status 0xB2):
  - a message tick every 48000 / 32 = 1500 samples;
  - while rolling, VCA1 and VCA2 both output the phase p of a 1 Hz rising saw, so every tick sends
    controller 20 (target 0), then controller 21 (target 1) at the same sample, each with the value
    trunc(127 p), p growing by 1500 / 48000 = 1/32 of a cycle from tick to tick;
  - once stopped, both VCAs fall back to their initial gain 0.5: one last pair with value 63, then
    nothing, since only changed values are sent;
  - incoming notes come out unchanged in both stretches.

The plug-in counts its own samples, so its ticks are exact; the capture's time stamps are the JACK
server's frame times, which jump by whole periods when a cycle overruns (an xrun on a loaded
machine). A gap of 1500 plus or minus whole periods is therefore put down to the server, as long as
it is rare; the values themselves do not depend on the server's clock. When the server reports
overruns (OVERRUNS, counted in its log while the captures ran), a cycle the capture missed loses the
ticks sent in it: a gap of several ticks (plus whole periods) is then accepted, at most one per
overrun, provided the values after it are those of the ticks it skipped.
"""

import re
import sys

SAMPLE_RATE = 48000
MESSAGE_RATE = 32
TICK = SAMPLE_RATE // MESSAGE_RATE
STATUS = 0xB2
CONTROLLERS = (20, 21)
STOPPED_VALUE = 63  # trunc(127 x 0.5)
NOTES_IN = {0x3C, 0x40}

LINE = re.compile(r"^\s*(\d+):\s+((?:[0-9a-fA-F]{2}\s*)+)")


def read_dump(path):
    events = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = LINE.match(line)
            if match:
                events.append((int(match.group(1)), [int(b, 16) for b in match.group(2).split()]))
    return events


def ramp_error(values, ticks, phase):
    worst = 0
    for k, value in zip(ticks, values):
        expected = int(127 * ((phase + k / 32.0) % 1.0))
        difference = abs(expected - value)
        worst = max(worst, min(difference, 127 - difference))  # a tick on the wrap may land either side
    return worst


def ticks_in(gap, period, most):
    """How many ticks a gap between two captured ticks spans (whole JACK periods aside), up to most;
    None when it is no whole number of ticks."""
    for ticks in range(1, most + 1):
        if (gap - ticks * TICK) % period == 0:
            return ticks
    return None


def check(rolling_path, stopped_path, period, overruns=0):
    problems = []
    rolling, stopped = read_dump(rolling_path), read_dump(stopped_path)

    for name, events in (("rolling", rolling), ("stopped", stopped)):
        notes = {data[1] for _, data in events if len(data) == 3 and data[0] & 0xF0 in (0x80, 0x90)}
        if notes != NOTES_IN:
            problems.append(f"{name}: notes out {sorted(notes)}, expected the notes sent in {sorted(NOTES_IN)}")

    controllers = [(frame, data) for frame, data in rolling if data[0] & 0xF0 == 0xB0]
    others = [d for _, d in rolling + stopped if d[0] & 0xF0 not in (0x80, 0x90, 0xB0)]
    if others:
        problems.append(f"unexpected messages {others[:5]}")
    wrong = [d for _, d in controllers if d[0] != STATUS or d[1] not in CONTROLLERS]
    if wrong:
        problems.append(f"controller messages on another channel or number: {wrong[:5]}")

    stopped_controllers = [(f, d) for f, d in stopped if d[0] & 0xF0 == 0xB0]
    if stopped_controllers:
        problems.append(f"transport stopped, yet controllers were sent: {stopped_controllers[:5]}")

    first = [(f, d[2]) for f, d in controllers if d[1] == CONTROLLERS[0]]
    second = [(f, d[2]) for f, d in controllers if d[1] == CONTROLLERS[1]]
    if first != second:
        problems.append("controllers 20 and 21 differ in time or value although both VCAs carry the same signal")
    order = [d[1] for _, d in controllers]
    if order != [c for _ in first for c in CONTROLLERS]:
        problems.append("controller 20 (target 0) does not precede controller 21 (target 1) at every tick")

    if len(first) < 2 * MESSAGE_RATE:
        problems.append(f"only {len(first)} ticks of controller 20 in about two seconds of rolling "
                        f"transport; expected at least {2 * MESSAGE_RATE}")
    else:
        frames = [f for f, _ in first]
        gaps = [b - a for a, b in zip(frames, frames[1:])]
        exact = sum(1 for gap in gaps[:-1] if gap == TICK)
        # Without overruns every gap is one tick; with them, a missed cycle may have taken ticks along.
        spans = [ticks_in(gap, period, max(gap // TICK, 1) if overruns else 1) for gap in gaps[:-1]]
        off_grid = [gap for gap, span in zip(gaps, spans) if span is None]
        lost = sum(span - 1 for span in spans if span is not None)
        irregular = len(gaps[:-1]) - exact
        regular_enough = irregular <= overruns if overruns else exact >= 0.9 * len(gaps[:-1])
        if off_grid or lost > overruns or not regular_enough or gaps[-1] <= 0:
            problems.append(f"tick spacing {sorted(set(gaps))}, expected {TICK} samples "
                            f"({exact} of {len(gaps) - 1} exact, {lost} ticks lost, JACK period {period}, "
                            f"{overruns} overruns)")
        values = [v for _, v in first]
        if values[-1] != STOPPED_VALUE:
            problems.append(f"last value {values[-1]} after the stop, expected the initial gain's {STOPPED_VALUE}")
        ramp = values[:-1] if values[-1] == STOPPED_VALUE else values
        ticks = [0]
        for span in spans:
            ticks.append(ticks[-1] + (span or 1))
        best = min(ramp_error(ramp, ticks, step / 12800.0) for step in range(12800))
        if best > 1:
            problems.append(f"values do not follow a 1 Hz saw sampled 32 times a second "
                            f"(off by {best} at best): {ramp[:40]}")

    summary = f"{len(first)} ticks of controllers 20 and 21 on channel 3"
    if len(first) >= 2 * MESSAGE_RATE:
        summary += f", {exact} of {len(gaps) - 1} gaps exactly {TICK} samples"
        if exact < len(gaps) - 1:
            summary += f" (the rest shifted by whole JACK periods in {overruns} overruns"
            summary += f", {lost} ticks lost with the cycles the capture missed)" if lost else ")"
    return problems, summary


def main():
    if len(sys.argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    overruns = int(sys.argv[4]) if len(sys.argv) == 5 else 0
    problems, summary = check(sys.argv[1], sys.argv[2], int(sys.argv[3]), overruns)
    for problem in problems:
        print("  " + problem)
    if not problems:
        print(f"  {summary}; rising saw values; {STOPPED_VALUE} once stopped, then silence; notes passed through")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
