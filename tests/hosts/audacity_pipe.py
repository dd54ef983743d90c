"""Sends commands to a running Audacity through its mod-script-pipe module and prints
each answer; exits 1 when a command does not finish "OK".

    audacity_pipe.py COMMAND...

Audacity opens the pipe for commands before the one for answers, so the answer
pipe is opened without waiting first. Every wait is bounded (a stalled Audacity
is a failure, not a hang): 120 s for the pipes to appear, 300 s per command."""
import fcntl
import os
import select
import signal
import sys
import time

uid = os.getuid()
to_name = f"/tmp/audacity_script_pipe.to.{uid}"
from_name = f"/tmp/audacity_script_pipe.from.{uid}"

deadline = time.monotonic() + 120
while not (os.path.exists(to_name) and os.path.exists(from_name)):
    if time.monotonic() > deadline:
        sys.exit("audacity_pipe: Audacity never opened its script pipes")
    time.sleep(0.1)

answers_fd = os.open(from_name, os.O_RDONLY | os.O_NONBLOCK)
# Opening the command pipe waits for Audacity to open its end; the alarm bounds it.
signal.alarm(120)
commands = open(to_name, "w")
signal.alarm(0)
fcntl.fcntl(answers_fd, fcntl.F_SETFL, fcntl.fcntl(answers_fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
pending = b""


def next_line(command, limit):
    """One line of the answer, read from the descriptor itself: a buffered reader
    would hold lines that select() no longer sees."""
    global pending
    while b"\n" not in pending:
        ready, _, _ = select.select([answers_fd], [], [], max(0.0, limit - time.monotonic()))
        if not ready:
            sys.exit(f"audacity_pipe: no answer to {command!r} in 300 s")
        chunk = os.read(answers_fd, 65536)
        if not chunk:
            sys.exit(f"audacity_pipe: Audacity closed the pipe during {command!r}")
        pending += chunk
    line, pending = pending.split(b"\n", 1)
    return line.decode("utf-8", "replace")


def run(command):
    commands.write(command + "\n")
    commands.flush()
    lines = []
    limit = time.monotonic() + 300
    while True:
        line = next_line(command, limit)
        if line == "" and lines and lines[-1].startswith("BatchCommand finished:"):
            return lines
        lines.append(line)


status = 0
for command in sys.argv[1:]:
    answer = run(command)
    print(f">> {command}")
    print("\n".join(answer))
    if answer[-1] != "BatchCommand finished: OK":
        status = 1
sys.exit(status)
