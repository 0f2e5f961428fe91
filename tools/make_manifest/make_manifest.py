#!/usr/bin/env python3
"""Writes the manifest of a PDF as the download server publishes it.

The text is exactly what the application writes into its own sidecar file and preference:
one JSON object with "version", "sha256" (64 lower-case hex digits) and "size" (an integer),
in that order, without white space.

    make_manifest.py brindlebook.pdf --version 2024.1 -o brindlebook.manifest.json
"""

import argparse
import hashlib
import json
import os
import sys

CHUNK_SIZE = 1024 * 1024


def manifest_text(pdf_path: str, version: str) -> str:
    if not version:
        raise ValueError("the version must not be empty")
    digest = hashlib.sha256()
    size = 0
    with open(pdf_path, "rb") as pdf:
        head = pdf.read(4)
        if head != b"%PDF":
            raise ValueError(f"{pdf_path} does not begin with the PDF signature")
        digest.update(head)
        size += len(head)
        while chunk := pdf.read(CHUNK_SIZE):
            digest.update(chunk)
            size += len(chunk)
    manifest = {"version": version, "sha256": digest.hexdigest(), "size": size}
    return json.dumps(manifest, separators=(",", ":"), ensure_ascii=False)


def write_atomically(path: str, text: str) -> None:
    temporary = f"{path}.tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(temporary, path)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pdf", help="the PDF file")
    parser.add_argument("--version", required=True, help="the publisher's version label")
    parser.add_argument("-o", "--output", help="write here instead of to standard output")
    args = parser.parse_args()
    try:
        text = manifest_text(args.pdf, args.version)
    except (OSError, ValueError) as error:
        print(f"make_manifest: {error}", file=sys.stderr)
        return 1
    if args.output:
        write_atomically(args.output, text)
    else:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
