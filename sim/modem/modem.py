#!/usr/bin/python3
"""A Quectel-like AT command port on a pseudo-terminal, for the tests and the demo.

socat makes a pseudo-terminal pair: one end (the link <dir>/port) is what the Wine prefix maps to
its COM port; this program plays the modem on the other end (<dir>/modem-side). It answers the
basic AT commands and Quectel's data-counter commands, plays the faults a test chooses, and keeps
its state where a test can read it:

  <dir>/control.ini   written by a test: key=value lines, applied when Generation changes
  <dir>/state.ini     written by the modem: counters, echo, save period, fault, plug state
  <dir>/commands.log  every command line received, one per line, without its carriage return
  <dir>/modem.pid     the running instance (a new instance ends the previous one)

See sim/README.md for the keys and the fault modes.
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import termios
import time
import tty

FAULTS = ("none", "silent", "garbage", "nocolon", "onenumber", "huge", "split", "slow", "unplug", "busy",
          "refusereset")
IDLE_LIMIT_S = 600  # ends by itself when nothing happened for this long (a test that died)


class Modem:
    def __init__(self, directory, instance):
        self.dir = directory
        self.instance = instance
        self.port_link = os.path.join(directory, "port")
        self.side_link = os.path.join(directory, "modem-side")
        self.busy_dir = os.path.join(directory, "held-by-another-program")
        # COM8 of the prefix: a port that opens while `DeadPort=1` and on which nothing answers.
        self.dead_link = os.path.join(directory, "plain-port")
        self.dead_side_link = os.path.join(directory, "plain-side")
        self.dead_socat = None
        self.socat = None
        self.fd = -1
        self.line = bytearray()
        self.echo = True
        self.sent = 0
        self.received = 0
        self.transfer_sent = 0  # bytes per second while a scripted transfer runs
        self.transfer_received = 0
        self.transfer_since = time.monotonic()
        self.save_period = 0
        self.fault = "none"
        self.split_delay = 0.7
        self.slow_delay = 1.5
        self.applied = 0
        self.control_stamp = None
        self.command_count = 0
        self.running = True
        self.last_activity = time.monotonic()
        self.pending = []  # (due time, bytes) replies that wait for their moment

    # --- the pseudo-terminal -------------------------------------------------------------

    def plug(self):
        if self.socat:
            return True
        self.remove_links()
        socat = shutil.which("socat") or "/usr/bin/socat"
        self.socat = subprocess.Popen(
            [socat, "pty,raw,echo=0,link=" + self.port_link, "pty,raw,echo=0,link=" + self.side_link],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if os.path.exists(self.port_link) and os.path.exists(self.side_link):
                break
            time.sleep(0.02)
        else:
            self.unplug()
            return False
        self.fd = os.open(self.side_link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.fd)
        attributes = termios.tcgetattr(self.fd)
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attributes)
        return True

    def unplug(self):
        """The modem leaves the bus: the Wine side of the pair goes away mid-session."""
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        if self.socat:
            self.socat.terminate()
            try:
                self.socat.wait(3)
            except subprocess.TimeoutExpired:
                self.socat.kill()
                self.socat.wait()
            self.socat = None
        self.pending = []
        self.remove_links()

    def remove_links(self):
        for path in (self.port_link, self.side_link):
            if os.path.islink(path) or os.path.exists(path):
                os.unlink(path)

    def dead_port(self, present):
        """A second device that takes commands and never answers (a stale node, a port of
        another device): the far end of its pair is never read."""
        if present and not self.dead_socat:
            for path in (self.dead_link, self.dead_side_link):
                if os.path.islink(path) or os.path.exists(path):
                    os.unlink(path)
            socat = shutil.which("socat") or "/usr/bin/socat"
            self.dead_socat = subprocess.Popen(
                [socat, "pty,raw,echo=0,link=" + self.dead_link, "pty,raw,echo=0,link=" + self.dead_side_link],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline and not os.path.exists(self.dead_link):
                time.sleep(0.02)
        elif not present and self.dead_socat:
            self.dead_socat.terminate()
            try:
                self.dead_socat.wait(3)
            except subprocess.TimeoutExpired:
                self.dead_socat.kill()
                self.dead_socat.wait()
            self.dead_socat = None
            for path in (self.dead_link, self.dead_side_link):
                if os.path.islink(path):
                    os.unlink(path)

    def hold_port(self, held):
        """Another program holds the port: the operating system refuses every other open. The
        port name then leads to a directory, which Wine refuses to open as a device with
        ERROR_ACCESS_DENIED, the error Windows gives for a port in use."""
        if held:
            self.unplug()
            os.makedirs(self.busy_dir, exist_ok=True)
            os.symlink(self.busy_dir, self.port_link)
        else:
            if os.path.islink(self.port_link):
                os.unlink(self.port_link)
            self.plug()

    # --- counters ------------------------------------------------------------------------

    def grow_counters(self):
        now = time.monotonic()
        elapsed = now - self.transfer_since
        if self.transfer_sent or self.transfer_received:
            self.sent += int(self.transfer_sent * elapsed)
            self.received += int(self.transfer_received * elapsed)
        self.transfer_since = now

    # --- AT commands ---------------------------------------------------------------------

    def respond(self, command):
        """The reply bytes to one command line (without its CR), as a modem in verbose mode
        sends them: each line framed by CR LF."""
        upper = command.strip().upper()

        def lines(*texts):
            return b"".join(b"\r\n" + text.encode("ascii") + b"\r\n" for text in texts)

        if upper == "AT":
            return lines("OK")
        if upper in ("ATE0", "ATE1", "ATE"):
            self.echo = upper == "ATE1"
            return lines("OK")
        if upper == "AT+QGDCNT?":
            self.grow_counters()
            if self.fault == "nocolon":
                return lines("+QGDCNT %d,%d" % (self.sent, self.received), "OK")
            if self.fault == "onenumber":
                return lines("+QGDCNT: %d" % self.sent, "OK")
            if self.fault == "huge":
                return lines("+QGDCNT: 36893488147419103232,18446744073709551616", "OK")
            return lines("+QGDCNT: %d,%d" % (self.sent, self.received), "OK")
        if upper == "AT+QGDCNT=?":
            return lines("+QGDCNT: (0,1)", "OK")
        if upper.startswith("AT+QGDCNT="):
            value = upper[len("AT+QGDCNT="):]
            if value == "0":
                if self.fault == "refusereset":  # firmware that does not let its counters go
                    return lines("ERROR")
                self.grow_counters()
                self.sent = self.received = 0
                return lines("OK")
            if value == "1":  # save to non-volatile memory: nothing to do here
                return lines("OK")
            return lines("ERROR")
        if upper == "AT+QAUGDCNT?":
            return lines("+QAUGDCNT: %d" % self.save_period, "OK")
        if upper == "AT+QAUGDCNT=?":
            return lines("+QAUGDCNT: (0,30-65535)", "OK")
        if upper.startswith("AT+QAUGDCNT="):
            value = upper[len("AT+QAUGDCNT="):]
            if value.isdigit() and (int(value) == 0 or 30 <= int(value) <= 65535):
                self.save_period = int(value)
                return lines("OK")
            return lines("ERROR")
        return lines("ERROR")

    def on_command(self, raw):
        command = raw.decode("latin-1")
        self.command_count += 1
        with open(os.path.join(self.dir, "commands.log"), "a", encoding="latin-1") as log:
            log.write(command + "\n")
        if self.fault == "silent" or not command.strip():
            return
        if self.fault == "unplug":
            self.unplug()
            return
        if self.fault == "garbage":
            self.send(bytes([0x00, 0xFF, 0x13, 0x7F, 0xFE, 0x80, 0x1B]) + b"+Q\x00GD\xffCNT::,,\r\r\n\n\x81")
            return
        reply = self.respond(command)
        now = time.monotonic()
        if self.fault == "split":
            half = len(reply) // 2
            self.send(reply[:half])
            self.pending.append((now + self.split_delay, reply[half:]))
        elif self.fault == "slow":
            self.pending.append((now + self.slow_delay, reply))
        else:
            self.send(reply)

    def send(self, data):
        if self.fd < 0 or not data:
            return
        try:
            os.write(self.fd, data)
        except OSError:
            pass

    def on_bytes(self, data):
        for byte in data:
            if self.echo and self.fault not in ("silent", "unplug"):
                self.send(bytes([byte]))
            if byte in (0x0D, 0x0A):
                if self.line:
                    line = bytes(self.line)
                    self.line.clear()
                    self.on_command(line)
            elif len(self.line) < 4096:
                self.line.append(byte)

    # --- control and state ---------------------------------------------------------------

    def read_control(self):
        path = os.path.join(self.dir, "control.ini")
        try:
            stamp = os.stat(path).st_mtime_ns, os.stat(path).st_size
        except OSError:
            return
        if stamp == self.control_stamp:
            return
        self.control_stamp = stamp
        values = {}
        try:
            with open(path, encoding="utf-8-sig", errors="replace") as control:
                for line in control:
                    if "=" in line:
                        key, value = line.split("=", 1)
                        values[key.strip().lower()] = value.strip()
        except OSError:
            return
        try:
            generation = int(values.get("generation", "0"))
        except ValueError:
            return
        if generation == self.applied:
            return
        self.apply(values)
        self.applied = generation
        self.last_activity = time.monotonic()
        self.write_state()

    def apply(self, values):
        self.grow_counters()
        if "sent" in values:
            self.sent = int(values["sent"])
        if "received" in values:
            self.received = int(values["received"])
        if "transfer" in values:
            parts = (values["transfer"].split(",") + ["0"])[:2]
            self.transfer_sent, self.transfer_received = int(parts[0] or 0), int(parts[1] or 0)
        if "echo" in values:
            self.echo = values["echo"] not in ("0", "off", "")
        if "savePeriod".lower() in values:
            self.save_period = int(values["saveperiod"])
        if "splitdelayms" in values:
            self.split_delay = int(values["splitdelayms"]) / 1000.0
        if "slowdelayms" in values:
            self.slow_delay = int(values["slowdelayms"]) / 1000.0
        if "fault" in values:
            fault = values["fault"].lower() or "none"
            if fault not in FAULTS:
                fault = "none"
            if self.fault == "busy" and fault != "busy":
                self.hold_port(False)
            if fault == "busy" and self.fault != "busy":
                self.hold_port(True)
            self.fault = fault
        if values.get("plugged") == "1" and self.fault != "busy":
            self.plug()
        if values.get("plugged") == "0":
            self.unplug()
        if "deadport" in values:
            self.dead_port(values["deadport"] == "1")
        if values.get("clearcommands") == "1":
            open(os.path.join(self.dir, "commands.log"), "w").close()
            self.command_count = 0
        if values.get("stop") == "1":
            self.running = False

    def write_state(self):
        self.grow_counters()
        state = {
            "Instance": self.instance,
            "Pid": os.getpid(),
            "Ready": 1 if self.running else 0,
            "Applied": self.applied,
            "Plugged": 1 if self.fd >= 0 else 0,
            "Fault": self.fault,
            "Echo": 1 if self.echo else 0,
            "Sent": self.sent,
            "Received": self.received,
            "SavePeriod": self.save_period,
            "Commands": self.command_count,
            "Pending": len(self.pending),
        }
        path = os.path.join(self.dir, "state.ini")
        with open(path + ".new", "w") as out:
            out.write("[Modem]\n")
            for key, value in state.items():
                out.write("%s=%s\n" % (key, value))
        os.replace(path + ".new", path)

    # --- main loop -----------------------------------------------------------------------

    def run(self):
        if not self.plug():
            print("modem: socat did not make the pseudo-terminal pair", file=sys.stderr)
            return 1
        self.read_control()
        self.write_state()
        last_state = time.monotonic()
        while self.running:
            readable = []
            if self.fd >= 0:
                try:
                    readable, _, _ = select.select([self.fd], [], [], 0.02)
                except OSError:
                    readable = []
            else:
                time.sleep(0.02)
            if readable:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    data = b""
                if data:
                    self.last_activity = time.monotonic()
                    self.on_bytes(data)
                    self.write_state()
            now = time.monotonic()
            due = [item for item in self.pending if item[0] <= now]
            if due:
                self.pending = [item for item in self.pending if item[0] > now]
                for _, data in due:
                    self.send(data)
                self.write_state()
            self.read_control()
            if (self.transfer_sent or self.transfer_received) and now - last_state > 0.2:
                self.write_state()
                last_state = now
            if now - self.last_activity > IDLE_LIMIT_S:
                self.running = False
        self.unplug()
        self.write_state()
        return 0


def end_previous_instance(pid_file):
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip() or 0)
    except (OSError, ValueError):
        return
    if pid <= 0 or pid == os.getpid():
        return
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            if b"modem.py" not in f.read():
                return
        os.kill(pid, signal.SIGTERM)
    except OSError:
        return
    for _ in range(100):
        if not os.path.exists("/proc/%d" % pid):
            return
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dir", required=True, help="folder of the port link, control and state files")
    parser.add_argument("--instance", default="", help="name written to state.ini, so a starter knows it is up")
    parser.add_argument("--sent", type=int, default=0)
    parser.add_argument("--received", type=int, default=0)
    parser.add_argument("--transfer", default="0,0", help="bytes per second sent,received while running")
    args = parser.parse_args()

    directory = os.path.abspath(args.dir)
    os.makedirs(directory, exist_ok=True)
    log = open(os.path.join(directory, "modem.log"), "a")
    os.dup2(log.fileno(), 1)
    os.dup2(log.fileno(), 2)
    try:
        os.setsid()  # away from the starter's session, so that its end does not end the modem
    except OSError:
        pass

    pid_file = os.path.join(directory, "modem.pid")
    end_previous_instance(pid_file)
    for name in ("control.ini", "commands.log", "state.ini"):
        try:
            os.unlink(os.path.join(directory, name))
        except OSError:
            pass
    open(os.path.join(directory, "commands.log"), "w").close()
    with open(pid_file, "w") as f:
        f.write("%d\n" % os.getpid())

    modem = Modem(directory, args.instance)
    modem.sent, modem.received = args.sent, args.received
    parts = (args.transfer.split(",") + ["0"])[:2]
    modem.transfer_sent, modem.transfer_received = int(parts[0] or 0), int(parts[1] or 0)

    def stop(signum, frame):
        modem.running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        return modem.run()
    finally:
        modem.unplug()
        modem.dead_port(False)
        try:
            with open(pid_file) as f:
                if int(f.read().strip() or 0) == os.getpid():
                    os.unlink(pid_file)
        except (OSError, ValueError):
            pass


if __name__ == "__main__":
    sys.exit(main())
