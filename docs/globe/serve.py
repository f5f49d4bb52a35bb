"""Serves one folder on 127.0.0.1 for scripts/render-globe.sh and takes the page's answer.

The page POSTs its picture to /shot (PNG bytes) or its failure to /error (text); each lands
in the served folder as shot.png or error.txt, which the script waits for. A tileset's page
POSTs the properties of the building it picked to /picked first (picked.json).
Usage: python3 serve.py FOLDER PORTFILE
"""
import http.server
import os
import sys

folder, port_file = sys.argv[1], sys.argv[2]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def do_POST(self):
        names = {"/shot": "shot.png", "/error": "error.txt", "/picked": "picked.json"}
        name = names.get(self.path)
        if name is None:
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        part = os.path.join(folder, name + ".part")
        with open(part, "wb") as f:
            f.write(body)
        os.replace(part, os.path.join(folder, name))
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".part", port_file)
server.serve_forever()
