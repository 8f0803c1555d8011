#!/usr/bin/env python3
"""A loopback HTTP or HTTPS server for the tests.

    loopback_server.py FOLDER [--cert CERT --key KEY]

Listens on 127.0.0.1 on a free port and prints the port on its first line of
output. Every request is recorded as FOLDER/requests/NNNN.json (method, path,
headers in order, body in hex) and answered with FOLDER/reply.json
({"status": 200, "headers": [[name, value], ...], "body_hex": "...", and
optionally "cut_after": N to send only the first N bytes of the body and close),
or with an empty 200 when there is none. Ends when its standard input closes, so it
never outlives the test that started it.
"""
import argparse
import json
import os
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
counter = 0


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        json.dump(data, out)
    os.replace(temporary, path)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = "."

    def log_message(self, *args):
        pass

    def answer(self):
        global counter
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": list(self.headers.items()),
            "body_hex": body.hex(),
        }
        with lock:
            counter += 1
            write_atomically(os.path.join(self.folder, "requests", "%04d.json" % counter), record)
        reply_path = os.path.join(self.folder, "reply.json")
        reply = {}
        if os.path.exists(reply_path):
            with open(reply_path, encoding="utf-8") as source:
                reply = json.load(source)
        data = bytes.fromhex(reply.get("body_hex", ""))
        self.send_response(reply.get("status", 200))
        for name, value in reply.get("headers", []):
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        cut = reply.get("cut_after")
        if cut is None:
            self.wfile.write(data)
            return
        # A broken transfer: the announced body is cut short and the connection closed.
        self.wfile.write(data[:cut])
        self.wfile.flush()
        self.close_connection = True

    do_GET = answer
    do_POST = answer
    do_PUT = answer


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that refuses the certificate ends its handshake: nothing to report.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    os.makedirs(os.path.join(args.folder, "requests"), exist_ok=True)
    Handler.folder = args.folder
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
