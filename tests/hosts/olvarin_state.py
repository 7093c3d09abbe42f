#!/usr/bin/env python3
"""The plug-in's state as hosts store it, for the real-host tests.

The processor keeps its patch as XML inside JUCE's binary envelope (AudioProcessor::copyXmlToBinary:
magic 0x21324356, the text length, the UTF-8 text, a zero byte). JUCE's LV2 wrapper stores that blob
as one string property in JUCE's own memory-block text form (MemoryBlock::toBase64Encoding: the byte
count, a full stop, then six bits per character, least significant bits first); the VST3 wrapper
stores the blob as the component state, followed by JUCE's private data.

Commands:
  blob PATCH.xml                 print the blob of PATCH.xml in JUCE's memory-block text form
  lv2-state PATCH.xml URI DIR    write DIR/manifest.ttl and DIR/state.ttl, an LV2 state for URI
  xml TEXT_FILE                  print the XML inside a memory-block text (an LV2 StateString)
  xml-from-lv2 STATE_TTL URI     print the XML inside the StateString of an LV2 state.ttl
  xml-from-b64 TEXT_FILE         print the XML inside standard Base64 of a blob (a VST3 chunk)
"""

import base64
import os
import re
import struct
import sys

MAGIC = 0x21324356
ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_text_from_bytes(data: bytes) -> str:
    value = int.from_bytes(data, "little")
    num_chars = (len(data) * 8) // 6 + 3
    return str(len(data)) + "." + "".join(ALPHABET[(value >> (6 * i)) & 63] for i in range(num_chars))


def bytes_from_juce_text(text: str) -> bytes:
    size_text, dot, chars = text.strip().partition(".")
    if not dot:
        raise ValueError("not a memory-block text: no full stop")
    size = int(size_text)
    value = 0
    shift = 0
    for c in chars:
        index = ALPHABET.find(c)
        if index < 0:
            continue
        value |= index << shift
        shift += 6
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little") if size else b""


def blob_from_xml(xml_text: str) -> bytes:
    # JUCE writes the document on one line without a declaration.
    body = re.sub(r"<\?xml[^>]*\?>|<!--.*?-->", "", xml_text, flags=re.S)
    body = re.sub(r"\s*\n\s*", " ", re.sub(r">\s+<", "><", body)).strip().encode("utf-8")
    return struct.pack("<II", MAGIC, len(body)) + body + b"\0"


def xml_from_blob(blob: bytes) -> str:
    if len(blob) < 8:
        raise ValueError("state blob of %d bytes" % len(blob))
    magic, length = struct.unpack_from("<II", blob)
    if magic != MAGIC:
        raise ValueError("state blob without the XML magic number (0x%08x)" % magic)
    return blob[8:8 + length].decode("utf-8")


def lv2_state_ttl(uri: str, juce_text: str) -> str:
    return f"""@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

<>
\ta pset:Preset ;
\tlv2:appliesTo <{uri}> ;
\tstate:state [
\t\t<{uri}:StateString> "{juce_text}"
\t] .
"""


def lv2_manifest_ttl(uri: str) -> str:
    return f"""@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .

<state.ttl>
\tlv2:appliesTo <{uri}> ;
\ta pset:Preset ;
\trdfs:seeAlso <state.ttl> .
"""


def state_string_of(ttl_text: str, uri: str) -> str:
    match = re.search(re.escape("<" + uri + ":StateString>") + r'\s*"([^"]*)"', ttl_text)
    if match is None:
        raise ValueError("no StateString for " + uri)
    return match.group(1)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    command = argv[1]
    read = lambda path: open(path, encoding="utf-8").read()

    if command == "blob":
        print(juce_text_from_bytes(blob_from_xml(read(argv[2]))))
    elif command == "lv2-state":
        text = juce_text_from_bytes(blob_from_xml(read(argv[2])))
        os.makedirs(argv[4], exist_ok=True)
        with open(os.path.join(argv[4], "state.ttl"), "w", encoding="utf-8") as f:
            f.write(lv2_state_ttl(argv[3], text))
        with open(os.path.join(argv[4], "manifest.ttl"), "w", encoding="utf-8") as f:
            f.write(lv2_manifest_ttl(argv[3]))
    elif command == "xml":
        print(xml_from_blob(bytes_from_juce_text(read(argv[2]))))
    elif command == "xml-from-lv2":
        print(xml_from_blob(bytes_from_juce_text(state_string_of(read(argv[2]), argv[3]))))
    elif command == "xml-from-b64":
        print(xml_from_blob(base64.b64decode(read(argv[2]).strip())))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (ValueError, OSError) as error:
        sys.stderr.write("olvarin_state: %s\n" % error)
        sys.exit(1)
