#!/usr/bin/env python3
"""Writes the seed state blobs for fuzz_state into fuzz/corpus/state/.

A state blob is the framework's binary XML wrapper: the magic number 0x21324356
(little-endian), the length of the XML text (little-endian, without its
terminating zero), the single-line XML text and a zero byte.
"""
import pathlib
import struct

MAGIC = 0x21324356
HEADER = '<?xml version="1.0" encoding="UTF-8"?> '


def blob(xml, magic=MAGIC, length=None):
    """The wrapper around the XML declaration and xml; magic and length may be forged."""
    text = (HEADER + xml).encode("utf-8")
    return struct.pack("<II", magic, len(text) if length is None else length) + text + b"\0"


def params(root, pairs):
    children = "".join(f'<PARAM id="{i}" value="{v}"/>' for i, v in pairs)
    return f"<{root}>{children}</{root}>"


DEFAULTS = [("cutoff", "500.0"), ("resonance", "0.032"), ("envelopeAmount", "1.0"),
            ("threshold", "-35.0"), ("outputLevel", "0.0"), ("bypass", "0.0"), ("bit12", "1.0"),
            ("monoSum", "0.0"), ("saturation", "1.0"), ("noise", "1.0")]
CHANGED = [("cutoff", "800.0"), ("resonance", "0.15"), ("envelopeAmount", "0.25"),
           ("threshold", "-60.0"), ("outputLevel", "-6.5"), ("bypass", "1.0"), ("bit12", "0.0"),
           ("monoSum", "1.0"), ("saturation", "0.0"), ("noise", "0.0")]

full = blob(params("Velour", CHANGED))
SEEDS = {
    "defaults": blob(params("Velour", DEFAULTS)),
    "full": full,
    "partial": blob(params("Velour", [("cutoff", "800.0"), ("noise", "0.0")])),
    "out_of_range": blob(params("Velour", [("cutoff", "1e9"), ("resonance", "-5"),
                                           ("threshold", "loud"), ("bypass", "7")])),
    "no_value": blob('<Velour><PARAM id="cutoff"/><PARAM id="unknown" value="3"/></Velour>'),
    "lower_case_root": blob(params("velour", CHANGED)),
    "other_root": blob(params("Other", CHANGED)),
    "wrong_magic": blob(params("Velour", CHANGED), magic=0x21324357),
    "truncated": full[: len(full) // 2],
    "long_length": blob(params("Velour", CHANGED), length=0x7FFFFFFF),
    "negative_length": blob(params("Velour", CHANGED), length=0x80000000),
    "header_only": struct.pack("<II", MAGIC, 0),
    "cut_utf8": struct.pack("<II", MAGIC, 4) + b"<u>\xff",
    "repeated_attribute": blob('<Velour><PARAM id="envelopeAmount" value="0.25" value="0.0"/></Velour>'),
}

out = pathlib.Path(__file__).resolve().parent / "corpus" / "state"
out.mkdir(parents=True, exist_ok=True)
for name, data in SEEDS.items():
    (out / name).write_bytes(data)
