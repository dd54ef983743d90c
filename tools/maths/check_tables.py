#!/usr/bin/env python3
"""Runs the table generator into a scratch file and compares it with the committed header.

usage: check_tables.py GENERATOR HEADER
"""
import subprocess
import sys
import tempfile

generator, header = sys.argv[1], sys.argv[2]
with tempfile.NamedTemporaryFile(suffix=".h") as scratch:
    subprocess.run([sys.executable, generator, scratch.name], check=True)
    fresh = open(scratch.name).read()
if fresh != open(header).read():
    print(f"{header} differs from what {generator} writes: run it again and commit the result")
    sys.exit(1)
print("tables match their generator")
