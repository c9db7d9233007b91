#!/usr/bin/python3
"""Reads one message as a mail reader would (Python's email package) and prints what it found as
JSON: decoded headers, the text part, and every attachment saved into the output folder, both
MIME parts and UU blocks in a plain-text body."""
import binascii
import email
import email.policy
import json
import os
import re
import sys


def uu_decode(lines):
    out = bytearray()
    for line in lines:
        if not line:
            continue
        try:
            out += binascii.a2b_uu(line)
        except binascii.Error:
            # Readers accept padding after the counted bytes, as the email package itself does.
            count = (((ord(line[0]) - 32) & 63) * 4 + 5) // 3
            out += binascii.a2b_uu(line[:count])
    return bytes(out)


def main():
    path, outdir = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        raw = f.read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    result = {"headers": {}, "attachments": [], "text": None, "content_type": msg.get_content_type(),
              "defects": [str(d) for d in msg.defects]}
    for name in ("Message-ID", "From", "To", "Cc", "Subject", "Reply-to", "Date", "MIME-Version",
                 "X-Priority", "X-MSMail-Priority", "Disposition-Notification-To"):
        if msg[name] is not None:
            result["headers"][name] = str(msg[name])
    result["to_addresses"] = [a.addr_spec for a in msg["To"].addresses] if msg["To"] else []
    result["to_names"] = [a.display_name for a in msg["To"].addresses] if msg["To"] else []
    if msg["Cc"]:
        result["cc_addresses"] = [a.addr_spec for a in msg["Cc"].addresses]
    if msg["From"]:
        result["from_name"] = msg["From"].addresses[0].display_name
        result["from_address"] = msg["From"].addresses[0].addr_spec
    index = 0
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            data = part.get_payload(decode=True)
            index += 1
            target = os.path.join(outdir, "%02d-%s" % (index, part.get_filename()))
            with open(target, "wb") as f:
                f.write(data)
            result["attachments"].append({"filename": part.get_filename(), "path": target,
                                          "content_type": part.get_content_type(),
                                          "content_id": part["Content-ID"]})
        elif result["text"] is None:
            result["text"] = part.get_content()
            result["text_type"] = part.get_content_type()
            result["text_charset"] = part.get_content_charset()
            result["text_encoding"] = part["Content-Transfer-Encoding"]
    if msg.get_content_type() == "text/plain" and not msg.is_multipart():
        body = msg.get_payload(decode=True).decode("utf-8", "replace")
        blocks = re.findall(r"^begin (\d+) (.+?)\r?\n(.*?)^end\r?$", body, re.S | re.M)
        if blocks:
            result["text"] = body[:body.find("begin ")]
        for mode, name, content in blocks:
            data = uu_decode(content.replace("\r", "").split("\n"))
            index += 1
            target = os.path.join(outdir, "%02d-%s" % (index, name))
            with open(target, "wb") as f:
                f.write(data)
            result["attachments"].append({"filename": name, "path": target, "content_type": "uu"})
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
