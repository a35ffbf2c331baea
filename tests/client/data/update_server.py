"""Test peer for the online update: an HTTPS file server on 127.0.0.1.

Usage: update_server.py FOLDER CERTFILE KEYFILE [CLIENTCA]
Prints the bound port on its first line, then "CONNECT" for every accepted connection and
"GET <path>" for every request, so that the test sees what was asked. With CLIENTCA every
client must show a certificate issued by it. A file "NAME.status" beside a served file NAME
holds the HTTP status to answer it with (its content stays the body).
"""
import functools
import http.server
import os
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        print("GET " + self.path, flush=True)
        path = self.translate_path(self.path)
        if os.path.isfile(path + ".status"):
            with open(path + ".status") as f:
                status = int(f.read().strip())
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    ctx = None

    def get_request(self):
        # Every TCP connection is seen, also one whose TLS handshake fails later; the
        # handshake runs in the request's own thread.
        sock, addr = self.socket.accept()
        print("CONNECT", flush=True)
        return self.ctx.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr


def main():
    folder, cert, key = sys.argv[1:4]
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    server.ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.ctx.load_cert_chain(cert, key)
    if len(sys.argv) > 4:
        server.ctx.verify_mode = ssl.CERT_REQUIRED
        server.ctx.load_verify_locations(cafile=sys.argv[4])
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
