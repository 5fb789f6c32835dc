"""Reads one mail file with Python's own parser and prints it as JSON:
decoded headers, the text body and the attachments (base64)."""
import base64, json, sys
from email import policy
from email.parser import BytesParser

with open(sys.argv[1], "rb") as f:
    msg = BytesParser(policy=policy.default).parse(f)
out = {"headers": {k.lower(): str(v) for k, v in msg.items()}, "body": "", "attachments": []}
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_content_disposition() == "attachment":
        out["attachments"].append({"filename": part.get_filename(),
                                   "type": part.get_content_type(),
                                   "data": base64.b64encode(part.get_payload(decode=True)).decode()})
    elif part.get_content_type() == "text/plain":
        out["body"] = part.get_content()
print(json.dumps(out))
