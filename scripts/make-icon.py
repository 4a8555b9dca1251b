#!/usr/bin/env python3
"""Builds the Windows icon group from the page icon: 16, 24, 32, 48, 64, 256 px, each stored as PNG."""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

source, target = Path(sys.argv[1]), Path(sys.argv[2])
sizes = [16, 24, 32, 48, 64, 256]
images = []
with tempfile.TemporaryDirectory() as tmp:
    for size in sizes:
        out = Path(tmp) / f"{size}.png"
        subprocess.run(["convert", str(source), "-filter", "Lanczos", "-resize", f"{size}x{size}",
                        "-define", "png:color-type=6", f"PNG32:{out}"], check=True)
        images.append(out.read_bytes())
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries = b""
for size, data in zip(sizes, images):
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
target.write_bytes(header + entries + b"".join(images))
