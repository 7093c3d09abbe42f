#!/usr/bin/env python3
"""Checks the LV2 description of one build: lv2info's report and the bundle's dsp.ttl.

usage: check_lv2_turtle.py BUILD LV2INFO_OUTPUT DSP_TTL

  - the plug-in is known under its absolute URI, with the build's name and binary;
  - ports: the instrument and effect builds have two audio inputs (the optional stereo input), ten
    audio outputs (main and four VCA buses, stereo), the MIDI/atom input "in" that takes time
    positions and the output "out"; the MIDI effect build has no audio port;
  - the instrument build is an lv2:InstrumentPlugin;
  - the 103 host parameters are published as patch:writable properties, each with its own URI
    and labelled with its name, in host order.
"""

import re
import sys

URI_BASE = "https://quorvane.org/plugins/"
NAMES = {"Olvarin7391": "Olvarin 7391", "Olvarin7391Kesta": "Olvarin 7391 Kesta",
         "Olvarin7391Vorn": "Olvarin 7391 Vorn"}


def host_parameter_names():
    names = []
    for n in (1, 2, 3):
        names += [f"LFO{n}:{p}" for p in ("Mode", "Rate", "Waveform", "FmAmount", "StartAngle", "RetriggMode",
                                          "RetriggRate", "RatioNum", "RatioDenum")]
    for n in (1, 2, 3, 4):
        names += [f"EG{n}:{p}" for p in ("Synced", "Attack", "Decay", "Sustain", "Release", "Curve")]
    for n in (1, 2):
        names += [f"DelaySlope{n}:{p}" for p in ("SyncMode", "Time", "CurveMode", "CurveDirection")]
    for n in (1, 2, 3, 4):
        names += [f"VCA{n}:{p}" for p in ("InitalGain", "CTRLAmount", "SRCAmount1", "SRCAmount2", "GainOutMode",
                                          "OutputOn")]
    names += ["XFADE1:CTRLAmount", "XFADE1:SRCMix", "XFADE1:OutGain", "WaveeditorWindowSelected"]
    names += [f"Waveeditor{n}SnapEnabled" for n in range(1, 11)]
    names += ["ViewScope1", "ViewScope2", "ViewScope3", "ViewScope4", "ViewRouting", "ViewWaveEditor"]
    return names


def ports(lv2info):
    found = {}
    for block in re.split(r"\n\s*Port \d+:\n", lv2info)[1:]:
        symbol = re.search(r"Symbol:\s+(\S+)", block).group(1)
        types = set(re.findall(r"#(\w+Port)\b", block.split("Symbol:")[0]))
        found[symbol] = types
    return found


def check(build, lv2info, ttl):
    problems = []
    uri = URI_BASE + build.lower()
    if not lv2info.startswith(uri + "\n"):
        problems.append(f"lv2info does not report the absolute URI {uri}")
    if not re.search(r"Name:\s+" + re.escape(NAMES[build]) + r"\n", lv2info):
        problems.append(f"name is not {NAMES[build]!r}")
    if f"lib{build}.so" not in lv2info:
        problems.append(f"binary lib{build}.so not reported")

    found = ports(lv2info)
    with_audio = build != "Olvarin7391Vorn"
    expected = {"in": {"AtomPort", "InputPort"}, "out": {"AtomPort", "OutputPort"}}
    if with_audio:
        expected.update({f"audio_in_{i}": {"AudioPort", "InputPort"} for i in (1, 2)})
        expected.update({f"audio_out_{i}": {"AudioPort", "OutputPort"} for i in range(1, 11)})
    for symbol, types in expected.items():
        if symbol not in found:
            problems.append(f"no port {symbol}")
        elif not types <= found[symbol]:
            problems.append(f"port {symbol} is {sorted(found[symbol])}, expected {sorted(types)}")
    extra_audio = [s for s, t in found.items() if "AudioPort" in t and s not in expected]
    if extra_audio:
        problems.append(f"unexpected audio ports {extra_audio}")

    start = ttl.find("<" + uri + ">\n")
    if start < 0:
        problems.append("dsp.ttl does not describe the plug-in under its URI")
        return problems
    body = ttl[start:]  # JUCE writes the plug-in's own description last
    if build == "Olvarin7391" and "a lv2:InstrumentPlugin" not in body:
        problems.append("the instrument build is not an lv2:InstrumentPlugin")
    input_port = re.search(r"atom:supports(.*?);.*?lv2:symbol \"in\"", body, re.S)
    if input_port is None or "time:Position" not in input_port.group(1) or "midi:MidiEvent" not in input_port.group(1):
        problems.append("port in does not take MIDI and time positions")

    writable = re.search(r"patch:writable\s+(.*?)\s;", body, re.S)
    properties = re.findall(r"plug:(\S+?)\s*(?:,|$)", writable.group(1)) if writable else []
    labels = dict(re.findall(r"plug:(\S+)\n\ta lv2:Parameter ;\n\trdfs:label \"([^\"]*)\"", ttl))
    names = host_parameter_names()
    if len(properties) != len(names):
        problems.append(f"{len(properties)} writable properties, expected the {len(names)} host parameters")
    if len(set(properties)) != len(properties):
        duplicates = sorted({p for p in properties if properties.count(p) > 1})
        problems.append(f"parameters share property URIs (hosts cannot tell them apart): {duplicates[:8]}")
    elif [labels.get(p) for p in properties] != names[:len(properties)]:
        problems.append("parameter labels are not the host parameter names in host order")
    return problems


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    build = sys.argv[1]
    read = lambda path: open(path, encoding="utf-8").read()
    problems = check(build, read(sys.argv[2]), read(sys.argv[3]))
    for problem in problems:
        print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
