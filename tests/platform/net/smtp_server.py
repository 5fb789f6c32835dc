"""An SMTP server on 127.0.0.1 for the mail tests (aiosmtpd).

Prints "PORT <n>" once listening. Each accepted message is written to
--dir as <n>.eml, with <n>.json holding the envelope. With --cert and
--key it offers STARTTLS (or speaks TLS from the start with --implicit);
with --user and --password it requires that login.
"""
import argparse, json, logging, os, socket, ssl, sys, threading, warnings
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

ap = argparse.ArgumentParser()
ap.add_argument("--dir", required=True)
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--implicit", action="store_true")
ap.add_argument("--user")
ap.add_argument("--password")
args = ap.parse_args()
# Refused handshakes and logins are what the tests provoke: keep stderr quiet.
logging.disable(logging.CRITICAL)
warnings.simplefilter("ignore")

count = 0
lock = threading.Lock()


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        with lock:
            count += 1
            n = count
        base = os.path.join(args.dir, str(n))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos}, f)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (auth_data.login.decode() == args.user and auth_data.password.decode() == args.password)
    return AuthResult(success=ok, handled=False)


s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()

ctx = None
if args.cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)

kw = {}
if args.user:
    kw.update(authenticator=authenticator, auth_required=True)
    # aiosmtpd only counts STARTTLS as TLS, not a connection that starts in TLS.
    kw["auth_require_tls"] = bool(args.cert) and not args.implicit
if ctx and args.implicit:
    kw["ssl_context"] = ctx
elif ctx:
    kw.update(tls_context=ctx, require_starttls=True)
ctl = Controller(Handler(), hostname="127.0.0.1", port=port, server_hostname="localhost", **kw)
ctl.start()
print("PORT", port, flush=True)
try:
    sys.stdin.read()   # runs until the test closes our input
finally:
    ctl.stop()
