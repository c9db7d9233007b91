#!/usr/bin/python3
"""Reads one spooled message as a mail reader would and prints JSON: headers, content type,
the first text part and every attachment (name and bytes as hex)."""
import email
import email.policy
import json
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    result = {"subject": str(msg["Subject"] or ""), "from": str(msg["From"] or ""),
              "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
              "cc": [a.addr_spec for a in msg["Cc"].addresses] if msg["Cc"] else [],
              "text": None, "text_type": None, "attachments": [],
              "defects": [str(d) for d in msg.defects]}
    for part in msg.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            result["attachments"].append({"filename": part.get_filename(),
                                          "data": part.get_payload(decode=True).hex()})
        elif result["text"] is None:
            result["text"] = part.get_content()
            result["text_type"] = part.get_content_type()
    print(json.dumps(result))


if __name__ == "__main__":
    main()
