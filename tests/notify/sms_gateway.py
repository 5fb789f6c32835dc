"""A loopback SMS gateway for the tests.

Prints "PORT <n>" once listening; ends when standard input closes. Every
request is kept as <n>.json in --dir (method, path, version, headers, body
as UTF-8 and as the bytes in hex)
before the reply:
  /error/<status>  that status with the body "Credenciales no válidas"
  anything else    200 with the body "OK <n>"
"""
import argparse, json, os, ssl, sys, threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ap = argparse.ArgumentParser()
ap.add_argument("--dir", required=True)
ap.add_argument("--cert")
ap.add_argument("--key")
args = ap.parse_args()
lock = threading.Lock()
count = [0]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def handle_any(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        with lock:
            count[0] += 1
            k = count[0]
            rec = {"method": self.command, "path": self.path, "version": self.request_version,
                   "headers": {h.lower(): v for h, v in self.headers.items()},
                   "body": body.decode("utf-8", "replace"), "bodyHex": body.hex()}
            with open(os.path.join(args.dir, "%d.json" % k), "w", encoding="utf-8") as f:
                json.dump(rec, f)
        if self.path.startswith("/error/"):
            status, reply = int(self.path.split("?")[0].split("/")[2]), "Credenciales no válidas".encode()
        else:
            status, reply = 200, ("OK %d" % k).encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = do_POST = handle_any


srv = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if args.cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
threading.Thread(target=srv.serve_forever, daemon=True).start()
print("PORT %d" % srv.server_address[1], flush=True)
sys.stdin.read()
srv.shutdown()
