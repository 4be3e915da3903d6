#!/usr/bin/env python3
"""Stand-in for the problem report service: a real HTTP server on 127.0.0.1.

It accepts POST /services/vimble/report.php with a multipart/form-data body, parses the form with
Python's own MIME parser (email.parser with the HTTP policy), stores every report for the tests
and answers according to the port the request came in on:

  normal    200 "OK <report number>"
  error     500 with a short body
  slow      stores the report, then waits --slow-seconds before answering 200
  silent    reads the request and never answers (the connection is held until the client goes)
  tls       TLS with a self-signed certificate that no client trusts (made with openssl at
            start); every connection attempt is counted in <state>/tls-attempts, with how its
            handshake ended (a client that refused the certificate, or one that spoke no TLS)
  proxy     a proxy that asks for credentials: stores the report as refused and answers 407
            until the request carries Proxy-Authorization for PROXY_USER / PROXY_PASSWORD,
            then as normal; a tunnel it is asked for (CONNECT host:port, how a client reaches
            a TLS server through a proxy) is written as a line to <state>/proxy-connects and
            refused with 502, so that no request leaves the machine

Refuses what the real service would: another method or path (404/405), a body that is not
multipart/form-data (400), a missing or wrong Content-Length (411/400). A field whose part names
its character set (RFC 7578, "Content-Type: text/plain; charset=UTF-8") is decoded with it (a
field that does not decode is a bad form, 400); the others are kept as their bytes.

The chosen ports go to <state>/ports.ini, so tests find the server; reports go to
<state>/reports/<number>/ (see sim/README.md).
"""
import argparse
import base64
import email.parser
import email.policy
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

SERVICE_PATH = "/services/vimble/report.php"
MAX_BODY = 128 * 1024 * 1024
MODES = ("normal", "error", "slow", "silent", "proxy", "tls")
PROXY_USER = "reporter"
PROXY_PASSWORD = "proxy-secret"


class Store:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "reports")
        os.makedirs(self.folder, exist_ok=True)
        self.lock = threading.Lock()

    def next_folder(self):
        with self.lock:
            numbers = [int(n) for n in os.listdir(self.folder) if n.isdigit()]
            number = max(numbers, default=0) + 1
            path = os.path.join(self.folder, "%06d" % number)
            os.makedirs(path)
            return number, path

    def save(self, request_line, headers, body, fields, files, mode):
        number, path = self.next_folder()
        with open(os.path.join(path, "body.bin"), "wb") as f:
            f.write(body)
        with open(os.path.join(path, "request.txt"), "w", encoding="utf-8") as f:
            f.write(request_line + "\n")
            for name, value in headers.items():
                f.write("%s: %s\n" % (name, value))
        lines = ["report %d (%s port)" % (number, mode)]
        for name, value, charset, text in fields:
            with open(os.path.join(path, "field.%s" % safe(name)), "wb") as f:
                f.write(value)
            if charset is None:
                lines.append("field %-2s = %r" % (name, value))
                continue
            with open(os.path.join(path, "field.%s.charset" % safe(name)), "w", encoding="utf-8") as f:
                f.write(charset)
            with open(os.path.join(path, "field.%s.text" % safe(name)), "w", encoding="utf-8") as f:
                f.write(text)
            lines.append("field %-2s = %r (%s)" % (name, text, charset))
        for name, filename, content_type, content in files:
            with open(os.path.join(path, "file.%s" % safe(name)), "wb") as f:
                f.write(content)
            with open(os.path.join(path, "file.%s.name" % safe(name)), "w", encoding="utf-8") as f:
                f.write(filename)
            with open(os.path.join(path, "file.%s.type" % safe(name)), "w", encoding="utf-8") as f:
                f.write(content_type)
            lines.append("file  %-2s = %r (%s, %d bytes)" % (name, filename, content_type, len(content)))
        order = [name for name, _, _, _ in fields] + [name for name, _, _, _ in files]
        lines.append("order = %s" % " ".join(order))
        # Written last: a test that sees record.txt sees the whole report.
        with open(os.path.join(path, "record.tmp"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(os.path.join(path, "record.tmp"), os.path.join(path, "record.txt"))
        return number


def safe(name):
    return "".join(c if c.isalnum() else "_" for c in name) or "_"


def parse_form(content_type, body):
    """The form's parts in body order: ([(name, bytes, charset, text)], [(name, filename, type, bytes)]).

    A field's charset and text are None unless its part names a character set."""
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\nMIME-Version: 1.0\r\n\r\n" + body)
    if not message.is_multipart() or message.get_content_type() != "multipart/form-data":
        raise ValueError("not a multipart form")
    if message.defects:
        raise ValueError("malformed form: %s" % message.defects)
    fields, files = [], []
    for part in message.iter_parts():
        if part.get_content_disposition() != "form-data":
            raise ValueError("a part without form-data disposition")
        name = part.get_param("name", header="content-disposition")
        if name is None:
            raise ValueError("a part without a name")
        content = part.get_payload(decode=True) or b""
        filename = part.get_param("filename", header="content-disposition")
        if filename is None:
            charset = part.get_content_charset()
            # Strict: text that does not decode with the character set it names is refused.
            text = content.decode(charset) if charset is not None else None
            fields.append((str(name), content, charset, text))
        else:
            files.append((str(name), str(filename), part.get_content_type(), content))
    return fields, files


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ReportStandIn/1"

    def log_message(self, format, *args):
        if self.server.verbose:
            sys.stderr.write("[report %s] %s\n" % (self.server.mode, format % args))

    def answer(self, status, text):
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.close_connection = True
        try:
            self.end_headers()
            self.wfile.write(data)
        except OSError:
            pass  # the client gave up waiting (slow mode)

    def proxy_authorised(self):
        expected = base64.b64encode(("%s:%s" % (PROXY_USER, PROXY_PASSWORD)).encode()).decode()
        return self.headers.get("Proxy-Authorization", "").strip() == "Basic " + expected

    def target_path(self):
        # A request through a proxy names the whole address ("POST http://host/path").
        return urllib.parse.urlsplit(self.path).path

    def do_CONNECT(self):
        if self.server.mode != "proxy":
            return self.answer(405, "no tunnels here\n")
        with open(os.path.join(self.server.state, "proxy-connects"), "a") as f:
            f.write(self.path + "\n")
        self.answer(502, "the stand-in reaches no other server\n")

    def do_GET(self):
        self.answer(405 if self.target_path() == SERVICE_PATH else 404, "POST a report form\n")

    def do_POST(self):
        if self.target_path() != SERVICE_PATH:
            return self.answer(404, "no such service\n")
        length = self.headers.get("Content-Length")
        if length is None or not length.isdigit():
            return self.answer(411, "Content-Length needed\n")
        length = int(length)
        if length > MAX_BODY:
            return self.answer(413, "too large\n")
        body = b""
        while len(body) < length:
            piece = self.rfile.read(min(65536, length - len(body)))
            if not piece:
                return  # the client went away: nothing is stored
            body += piece
        mode = self.server.mode
        try:
            fields, files = parse_form(self.headers.get("Content-Type", ""), body)
        except Exception as error:  # a form the parser refuses is refused
            return self.answer(400, "bad form: %s\n" % error)
        if mode == "proxy" and not self.proxy_authorised():
            # Kept as well, so that a test sees what came before the credentials.
            self.server.store.save(self.requestline, self.headers, body, fields, files, "proxy refused")
            self.send_response(407)
            self.send_header("Proxy-Authenticate", 'Basic realm="report proxy"')
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", "24")
            self.end_headers()
            self.wfile.write(b"proxy credentials needed")
            return
        number = self.server.store.save(self.requestline, self.headers, body, fields, files, mode)
        if mode == "error":
            return self.answer(500, "internal error (stand-in)\n")
        if mode == "slow":
            time.sleep(self.server.slow_seconds)
        if mode == "silent":
            # Hold the connection without a word until the client gives up.
            self.connection.settimeout(self.server.silent_seconds)
            try:
                while self.connection.recv(4096):
                    pass
            except OSError:
                pass
            self.close_connection = True
            return
        self.answer(200, "OK %d\n" % number)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls_context = None
    attempts_file = None

    def get_request(self):
        sock, address = super().get_request()
        if self.tls_context is None:
            return sock, address
        with open(self.attempts_file, "a") as f:
            f.write("attempt\n")
        try:
            return self.tls_context.wrap_socket(sock, server_side=True), address
        except (ssl.SSLError, OSError) as error:
            with open(self.attempts_file, "a") as f:
                # "HTTP_REQUEST": the client sent plain HTTP; otherwise it ended a TLS handshake.
                reason = getattr(error, "reason", None)
                f.write("refused by the client: %s%s\n" % (error.__class__.__name__, " " + reason if reason else ""))
            sock.close()
            raise


def make_tls_context(folder):
    key = os.path.join(folder, "tls-key.pem")
    certificate = os.path.join(folder, "tls-cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-keyout", key, "-out", certificate],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    return context


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--state", required=True, help="folder for ports.ini and reports/")
    parser.add_argument("--slow-seconds", type=float, default=20.0)
    parser.add_argument("--silent-seconds", type=float, default=120.0)
    parser.add_argument("--verbose", action="store_true")
    arguments = parser.parse_args()
    os.makedirs(arguments.state, exist_ok=True)
    store = Store(arguments.state)
    servers = []
    for mode in MODES:
        server = Server(("127.0.0.1", 0), Handler)
        server.mode = mode
        server.store = store
        server.state = arguments.state
        server.verbose = arguments.verbose
        server.slow_seconds = arguments.slow_seconds
        server.silent_seconds = arguments.silent_seconds
        if mode == "tls":
            server.tls_context = make_tls_context(arguments.state)
            server.attempts_file = os.path.join(arguments.state, "tls-attempts")
            open(server.attempts_file, "w").close()
        servers.append(server)
    # A port with nothing behind it, for "server down": bound, then released.
    down = Server(("127.0.0.1", 0), Handler)
    down_port = down.server_address[1]
    down.server_close()
    lines = ["[Ports]"] + ["%s=%d" % (s.mode, s.server_address[1]) for s in servers] + ["down=%d" % down_port]
    temporary = os.path.join(arguments.state, "ports.tmp")
    with open(temporary, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(temporary, os.path.join(arguments.state, "ports.ini"))
    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers]
    for thread in threads:
        thread.start()
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
