#!/usr/bin/env python3
"""Writes the transcription record fuzzer's seed corpus: compact records (behind an even byte) and
stored histories in the box's value encoding (behind an odd byte) mixing compact records, JSON maps,
compact maps and damaged elements, as transcription_record_fuzzer.cpp reads them."""

import pathlib
import struct

NULL, INTEGER, DOUBLE, TEXT, BYTES, LIST, MAP = 0, 3, 4, 5, 6, 8, 9


def units(text):
    return text.encode("utf-16-le")


def compact(id_, text, created_ms, duration_ms, path=""):
    out = struct.pack("<i", len(units(id_)) // 2) + units(id_)
    out += struct.pack("<i", len(units(text)) // 2) + units(text)
    out += struct.pack("<qii", created_ms, duration_ms, len(units(text)) // 2)
    return out + struct.pack("<i", len(units(path)) // 2) + units(path)


def varuint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def varint(value):
    return varuint(((value << 1) ^ (-1 if value < 0 else 0)) & 0xFFFFFFFFFFFFFFFF)


def text_payload(text):
    data = text.encode("utf-8")
    return varuint(len(data)) + data


def value(item):
    if item is None:
        return bytes([NULL])
    if isinstance(item, bytes):
        return bytes([BYTES]) + varuint(len(item)) + item
    if isinstance(item, bool):
        raise ValueError("no booleans in a history")
    if isinstance(item, int):
        return bytes([INTEGER]) + varint(item)
    if isinstance(item, float):
        return bytes([DOUBLE]) + struct.pack("<d", item)
    if isinstance(item, str):
        return bytes([TEXT]) + text_payload(item)
    if isinstance(item, list):
        return bytes([LIST]) + varuint(len(item)) + b"".join(value(element) for element in item)
    out = bytes([MAP]) + varuint(len(item))
    for key in sorted(item):
        out += text_payload(key) + value(item[key])
    return out


ID = "4f1c0d7e-9b2a-4c3d-8e5f-0123456789ab"
RECORDS = {
    "plain": compact(ID, "hello world", 1714558830123, 4500, "/recordings/1714558830123.wav"),
    "no_path": compact(ID, "0123456789", 1714558830123, 1),
    "emoji_and_chinese": compact(ID, "会议记录 \U0001F3A4\U0001F600", -1, 0),
    "cut": compact(ID, "cut short here", 0, 0)[:50],
    "negative_length": struct.pack("<i", -1) + b"\0" * 24,
}
JSON_MAP = {"id": ID, "text": "json form", "createdAt": "2024-05-01T10:20:30.123456Z",
            "recordingDuration": 1999, "textLength": 9, "audioFilePath": None, "retranscriptionCount": 3,
            "lastRetranscriptionAt": "2024-05-01T10:21:00.000"}
COMPACT_MAP = {"id": ID, "text": "compact map", "createdAt": 1714558830123, "recordingDuration": 4500,
               "textLength": 11}
HISTORIES = {
    "mixed": [RECORDS["plain"], JSON_MAP, COMPACT_MAP, 7, RECORDS["cut"]],
    "real_text_length": [dict(COMPACT_MAP, textLength=12.0)],
    "json_without_created_at": [{k: v for k, v in JSON_MAP.items() if k != "createdAt"}],
    "huge_milliseconds": [dict(COMPACT_MAP, createdAt=2**62)],
}

corpus = pathlib.Path(__file__).resolve().parent / "corpus" / "transcription_record"
corpus.mkdir(parents=True, exist_ok=True)
for name, record in RECORDS.items():
    (corpus / f"record_{name}").write_bytes(b"\0" + record)
for name, history in HISTORIES.items():
    (corpus / f"history_{name}").write_bytes(b"\1" + value(history))
