"""Canned HTTP(S) replies on 127.0.0.1 for the client tests.

Prints "PORT <n>" once listening. Paths:
  /echo         JSON with method, path, headers and body of the request
  /redirect     302 to /echo
  /loop         302 to itself
  /status/<n>   an empty reply with that status
  /slow         answers after 5 seconds
  /file/<name>  the file <name> of --dir, with --type as Content-Type
  /maps/...     the file reply.xml of --dir; the request line goes to
                request.txt there
"""
import argparse, json, os, ssl, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ap = argparse.ArgumentParser()
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--dir", default=".")
ap.add_argument("--type", default="text/xml; charset=utf-8")
args = ap.parse_args()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, status, body=b"", ctype="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        p = self.path
        if p.startswith("/echo"):
            out = {"method": self.command, "path": p, "version": self.request_version,
                   "headers": {k.lower(): v for k, v in self.headers.items()},
                   "body": body.decode("utf-8", "replace")}
            self.reply(200, json.dumps(out).encode(), "application/json")
        elif p.startswith("/redirect"):
            self.reply(302, extra=[("Location", "/echo?from=redirect")])
        elif p.startswith("/loop"):
            self.reply(302, extra=[("Location", "/loop")])
        elif p.startswith("/status/"):
            self.reply(int(p.split("/")[2]))
        elif p.startswith("/slow"):
            time.sleep(5)
            self.reply(200, b"late")
        elif p.startswith("/file/"):
            name = os.path.basename(p.split("?")[0])
            with open(os.path.join(args.dir, name), "rb") as f:
                self.reply(200, f.read(), args.type)
        elif p.startswith("/maps/"):
            with open(os.path.join(args.dir, "request.txt"), "w") as f:
                f.write(p)
            with open(os.path.join(args.dir, "reply.xml"), "rb") as f:
                self.reply(200, f.read(), args.type)
        else:
            self.reply(404)

    do_GET = do_POST = do_PUT = handle_any


srv = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
srv.daemon_threads = True
if args.cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
print("PORT", srv.server_address[1], flush=True)
threading.Thread(target=srv.serve_forever, daemon=True).start()
sys.stdin.read()   # runs until the test closes our input
