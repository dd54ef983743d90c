#!/usr/bin/env python3
"""An update site on loopback that has gone quiet: it reads each request, logs
its path, sends the response headers and then says nothing more until the client
hangs up. Prints its port on the first line of standard output."""
import socket
import sys
import threading

log_path = sys.argv[1]

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)


def serve(client):
    with client:
        request = b""
        while b"\r\n\r\n" not in request:
            data = client.recv(1024)
            if not data:
                return
            request += data
        with open(log_path, "a") as log:
            log.write(request.split(b" ")[1].decode("latin-1") + "\n")
        client.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 500\r\n\r\n")
        while client.recv(1024):
            pass


while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
