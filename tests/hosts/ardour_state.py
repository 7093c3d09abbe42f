#!/usr/bin/env python3
"""The plug-in's state inside a saved Ardour session, read and edited in place.

Ardour keeps an LV2 plug-in's state in plugins/<processor id>/<state-dir>/state.ttl beside the
session file, and a VST3 plug-in's state in the session file itself, as Base64 of a .vstpreset
stream ("VST3", version, class id, offset of the chunk list; the component state; "List" with
id/offset/size entries) whose component state JUCE writes as the processor's blob followed by its
own private data.

usage: ardour_state.py read SESSION_FILE URI_OR_UID
       ardour_state.py set SESSION_FILE URI_OR_UID NAME=VALUE...
       ardour_state.py check SESSION_FILE URI_OR_UID NAME=VALUE...
       ardour_state.py replace SESSION_FILE URI_OR_UID PATCH_XML
         read prints the XML of the plug-in's state; set changes attributes of that XML
         (attribute names are unique in the document) and writes the state back; check compares
         attributes with the given numbers and fails on the first difference; replace writes the
         patch document of the file PATCH_XML as the state
"""

import base64
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import olvarin_state  # noqa: E402


def processor_of(session_text, unique_id):
    match = re.search(r'<Processor id="(\d+)"[^>]*type="(lv2|vst3)" unique-id="' + re.escape(unique_id)
                      + r'".*?</Processor>', session_text, re.S)
    if match is None:
        raise ValueError("no plug-in " + unique_id + " in the session")
    return match


def split_blob(data):
    """(xml text, bytes after the blob) of JUCE's envelope at the start of data."""
    magic, length = struct.unpack_from("<II", data)
    if magic != olvarin_state.MAGIC:
        raise ValueError("plug-in state without the XML magic number")
    return data[8:8 + length].decode("utf-8"), data[8 + length + 1:]


def join_blob(xml_text, rest):
    body = xml_text.encode("utf-8")
    return struct.pack("<II", olvarin_state.MAGIC, len(body)) + body + b"\0" + rest


class Lv2State:
    def __init__(self, session_file, unique_id, processor):
        state_dir = re.search(r'state-dir="([^"]+)"', processor.group(0))
        if state_dir is None:
            raise ValueError("the LV2 plug-in has no saved state folder")
        self.path = os.path.join(os.path.dirname(session_file), "plugins", processor.group(1),
                                 state_dir.group(1), "state.ttl")
        self.uri = unique_id
        with open(self.path, encoding="utf-8") as f:
            self.ttl = f.read()
        self.xml, self.rest = split_blob(olvarin_state.bytes_from_juce_text(
            olvarin_state.state_string_of(self.ttl, unique_id)))

    def write(self, xml_text):
        text = olvarin_state.juce_text_from_bytes(join_blob(xml_text, self.rest))
        key = "<" + self.uri + ":StateString>"
        self.ttl = re.sub(re.escape(key) + r'\s*"[^"]*"', lambda _: key + ' "' + text + '"', self.ttl)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(self.ttl)


class Vst3State:
    def __init__(self, session_file, processor):
        self.session_file = session_file
        self.chunk_match = re.search(r"<chunk>([^<]*)</chunk>", processor.group(0))
        if self.chunk_match is None:
            raise ValueError("the VST3 plug-in has no saved chunk")
        self.chunk_span = (processor.start(0) + self.chunk_match.start(1), processor.start(0) + self.chunk_match.end(1))
        data = base64.b64decode(self.chunk_match.group(1))
        if data[:4] != b"VST3":
            raise ValueError("VST3 chunk without its header")
        self.class_id = data[8:40]
        list_offset = struct.unpack_from("<q", data, 40)[0]
        if data[list_offset:list_offset + 4] != b"List":
            raise ValueError("VST3 chunk without its chunk list")
        count = struct.unpack_from("<i", data, list_offset + 4)[0]
        self.entries = []
        for i in range(count):
            at = list_offset + 8 + 20 * i
            offset, size = struct.unpack_from("<qq", data, at + 4)
            self.entries.append((data[at:at + 4], data[offset:offset + size]))
        component = dict(self.entries).get(b"Comp")
        if component is None:
            raise ValueError("VST3 chunk without a component state")
        self.xml, self.rest = split_blob(component)

    def write(self, xml_text):
        entries = [(cid, join_blob(xml_text, self.rest) if cid == b"Comp" else data) for cid, data in self.entries]
        body = b"".join(data for _, data in entries)
        list_offset = 48 + len(body)
        table, offset = b"", 48
        for cid, data in entries:
            table += cid + struct.pack("<qq", offset, len(data))
            offset += len(data)
        stream = b"VST3" + struct.pack("<i", 1) + self.class_id + struct.pack("<q", list_offset) + body \
            + b"List" + struct.pack("<i", len(entries)) + table
        with open(self.session_file, encoding="utf-8") as f:
            session = f.read()
        start, end = self.chunk_span
        with open(self.session_file, "w", encoding="utf-8") as f:
            f.write(session[:start] + base64.b64encode(stream).decode("ascii") + session[end:])


def open_state(session_file, unique_id):
    with open(session_file, encoding="utf-8") as f:
        processor = processor_of(f.read(), unique_id)
    if processor.group(2) == "lv2":
        return Lv2State(session_file, unique_id, processor)
    return Vst3State(session_file, processor)


def set_attribute(xml_text, name, value):
    pattern = r'(?<=[\s<])' + re.escape(name) + r'="[^"]*"'
    if re.search(pattern, xml_text) is None:
        raise ValueError("no attribute " + name + " in the plug-in state")
    return re.sub(pattern, lambda _: name + '="' + value + '"', xml_text, count=1)


def get_attribute(xml_text, name):
    match = re.search(r'(?<=[\s<])' + re.escape(name) + r'="([^"]*)"', xml_text)
    if match is None:
        raise ValueError("no attribute " + name + " in the plug-in state")
    return match.group(1)


def main(argv):
    if len(argv) < 4 or argv[1] not in ("read", "set", "check", "replace"):
        sys.stderr.write(__doc__)
        return 2
    state = open_state(argv[2], argv[3])
    if argv[1] == "read":
        print(state.xml)
        return 0
    if argv[1] == "replace":
        with open(argv[4], encoding="utf-8") as f:
            patch = f.read()
        if patch.startswith("<?xml"):
            patch = patch[patch.index("?>") + 2:].lstrip()
        state.write(patch)
        return 0
    if argv[1] == "check":
        for assignment in argv[4:]:
            name, _, expected = assignment.partition("=")
            found = get_attribute(state.xml, name)
            if abs(float(found) - float(expected)) > 1e-6:
                print("ardour_state: %s is %s in the plug-in's state, expected %s" % (name, found, expected))
                return 1
        return 0
    xml_text = state.xml
    for assignment in argv[4:]:
        name, _, value = assignment.partition("=")
        xml_text = set_attribute(xml_text, name, value)
    state.write(xml_text)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (ValueError, OSError, struct.error) as error:
        sys.stderr.write("ardour_state: %s\n" % error)
        sys.exit(1)
