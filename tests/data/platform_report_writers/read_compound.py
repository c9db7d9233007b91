"""Prints the SHA-256 of the named stream of a compound document as xlrd's reader sees it."""
import hashlib
import sys

from xlrd import compdoc

with open(sys.argv[1], "rb") as f:
    doc = compdoc.CompDoc(f.read())
stream = doc.get_named_stream(sys.argv[2])
print(hashlib.sha256(stream[: int(sys.argv[3])]).hexdigest())
