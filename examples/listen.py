#!/usr/bin/env python3
# Prints the positions the tool streams ("Diffuser les positions…"), live.
import json, socket, sys
port = int(sys.argv[1]) if len(sys.argv) > 1 else 9870
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("", port))
while True:
    p = json.loads(s.recv(65536))
    if p["x_mm"] is not None:
        print(f'{p["timestamp"]:.3f}  x {p["x_mm"]:7.1f}  y {p["y_mm"]:7.1f}  {p["status"]}', flush=True)
