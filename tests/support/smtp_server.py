#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the tests (aiosmtpd).

  smtp_server.py --port N --out DIR [--mode plain|starttls|ssl] [--cert F --key F]
                 [--login USER:PASSWORD] [--refuse ADDRESS] [--max-size BYTES]

Like a real server it refuses a message with a line longer than the 998
characters mail allows ("500 Line too long ...") and, with --max-size, a
message larger than that ("552 ..."); recipients given with --refuse are
answered with 550.  Each message taken is written to DIR as <n>.eml, headed
by the envelope ("X-Envelope-From:", one "X-Envelope-To:" line for each
recipient) and the login used, and beside it <n>.json: its subject, body
and "From:" and "To:" addresses as a mail reader shows them (transfer encoding, charset
and encoded words undone, folded lines unfolded).  Prints "SMTP server at
127.0.0.1:<port>" once it listens, and serves until killed.
"""
import argparse
import email
import email.policy
import json
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

# RFC 5321 4.5.3.1.6: 998 characters and CR LF.  (aiosmtpd's own check lets
# a line of 999 through, to allow for the dot a client may add at its start.)
MAX_LINE = 998
LINE_TOO_LONG = "500 Line too long (see RFC5321 4.5.3.1.6)"


class Handler:
    def __init__(self, out, refuse):
        self.out = out
        self.refuse = {a.lower() for a in refuse}
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        # The content as the client meant it: CR LF ended lines, the
        # transparency dots already taken away.
        if any(len(line) > MAX_LINE for line in envelope.original_content.split(b"\r\n")):
            return LINE_TOO_LONG
        with self.lock:
            self.count += 1
            n = self.count
        # Implicit SSL shows on the transport, STARTTLS on the session.
        encrypted = bool(session.ssl) or server.transport.get_extra_info("ssl_object") is not None
        auth = getattr(session, "auth_data", None)
        login = auth.login.decode() if isinstance(auth, LoginPassword) else ""
        head = "X-Envelope-From: %s\r\n%sX-Login: %s\r\nX-Tls: %s\r\n" % (
            envelope.mail_from, "".join("X-Envelope-To: %s\r\n" % r for r in envelope.rcpt_tos), login,
            "yes" if encrypted else "no")
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        def addresses(header):
            value = message.get(header)
            return ["%s <%s>" % (a.display_name, a.addr_spec) for a in (value.addresses if value else ())]
        shown = {"subject": str(message.get("subject", "")), "body": message.get_content(),
                 "from": addresses("from"), "to": addresses("to")}
        with open(os.path.join(self.out, "%d.json" % n), "w", encoding="utf-8") as f:
            json.dump(shown, f)
        tmp = os.path.join(self.out, ".%d.tmp" % n)
        with open(tmp, "wb") as f:
            f.write(head.encode() + envelope.original_content)
        os.rename(tmp, os.path.join(self.out, "%d.eml" % n))
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--mode", default="plain", choices=["plain", "starttls", "ssl"])
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--login")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--max-size", type=int, default=0)
    a = p.parse_args()

    context = None
    if a.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    kwargs = {"decode_data": False}
    if a.max_size:
        kwargs["data_size_limit"] = a.max_size
    if a.login:
        user, password = a.login.split(":", 1)

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user and \
                auth_data.password.decode() == password
            return AuthResult(success=ok, handled=False, auth_data=auth_data)

        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=(a.mode == "starttls"))
    if a.mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True)

    handler = Handler(a.out, a.refuse)
    if a.mode == "ssl":
        controller = Controller(handler, hostname="127.0.0.1", port=a.port, ssl_context=context,
                                server_kwargs=kwargs)
    else:
        controller = Controller(handler, hostname="127.0.0.1", port=a.port, server_kwargs=kwargs)
    controller.start()
    print("SMTP server at 127.0.0.1:%d" % a.port, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
