"""The password of `almanook_remind --caldav-setup` in a real keyring: gnome-keyring-daemon on a private session bus,
unlocked for the test. The set-up asks for the password on a terminal without echo and keeps it there, and no file
of the program's holds it; a later publication reads it back; a locked keyring, and no keyring at all, are said as
such, with nothing made on the server.

Usage: keyring_test.py ALMANOOK_REMIND [unittest arguments]
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import radicale_test
from radicale_test import PASSWORD, Radicale, App, ended_with_the_test

KEYRING_PASSWORD = "keyring unlock"


class Keyring:
    """A session bus of its own with gnome-keyring-daemon's secret service on it, its keyrings in `home`."""

    def __init__(self, home, env):
        self.env = dict(env)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    env=self.env, preexec_fn=ended_with_the_test)
        self.address = self.bus.stdout.readline().decode().strip()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.env["XDG_DATA_HOME"] = os.path.join(home, "data")
        daemon = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                                input=KEYRING_PASSWORD.encode(), capture_output=True, env=self.env, timeout=30)
        if daemon.returncode != 0:
            raise RuntimeError(f"gnome-keyring-daemon did not start: {daemon.stderr.decode()}")
        for line in daemon.stdout.decode().splitlines():
            name, _, value = line.partition("=")
            if name == "GNOME_KEYRING_CONTROL":
                self.env[name] = value
        self.pid = next((int(line.partition("=")[2]) for line in daemon.stdout.decode().splitlines()
                         if line.startswith("GNOME_KEYRING_PID=")), None)

    def lock(self):
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                        "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                        "array:objpath:/org/freedesktop/secrets/collection/login"],
                       env=self.env, check=True, capture_output=True, timeout=30)

    def stop(self):
        if self.pid:
            try:
                os.kill(self.pid, 15)
            except ProcessLookupError:
                pass
        self.bus.terminate()
        self.bus.wait()
        self.bus.stdout.close()


def on_terminal(command, env, typed):
    """Runs `command` on a pseudo-terminal, types `typed` once it asks for a password; its output and status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(command[0], command, env)
    shown = b""
    sent = False
    limit = time.monotonic() + 120
    while time.monotonic() < limit:
        ready, _, _ = select.select([fd], [], [], 1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        shown += chunk
        if not sent and b"Password of" in shown:
            # What a user types the moment the prompt shows must not be echoed either.
            if termios.tcgetattr(fd)[3] & termios.ECHO:
                shown += b"[echo still on when the prompt showed]"
            os.write(fd, typed.encode() + b"\n")
            sent = True
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return shown.decode("utf-8", "replace"), os.waitstatus_to_exitcode(status)


class KeyringTest(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="almanook-keyring-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.server = Radicale(os.path.join(self.work, "radicale"))
        self.addCleanup(self.server.stop)
        self.server.start()
        self.app = App(os.path.join(self.work, "user"), self.server, self.server.user())
        self.app.write([radicale_test.ANNA])

    def setup_on_terminal(self, env):
        return on_terminal([self.app.program, "--caldav-setup", self.server.url, "--user", self.app.user, "--date",
                            radicale_test.DAY], env, PASSWORD)

    def files_holding(self, secret):
        found = []
        for folder, _, names in os.walk(self.app.root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as data:
                        if secret.encode() in data.read():
                            found.append(path)
        return found

    def test_kept_in_the_keyring_read_back_and_said_when_locked(self):
        keyring = Keyring(self.app.root, self.app.env)
        self.addCleanup(keyring.stop)
        shown, status = self.setup_on_terminal(keyring.env)
        self.assertEqual(status, 0, shown)
        self.assertNotIn(PASSWORD, shown)  # not echoed
        self.assertNotIn("[echo still on", shown)
        self.assertIn("The records are published to", shown)
        # The password file of the test's own aside, no file holds it: not the settings, not the state.
        self.assertEqual([path for path in self.files_holding(PASSWORD) if path != self.app.password_file], [])

        since = self.server.mark()
        self.app.write([radicale_test.ANNA, radicale_test.BERT])
        published = subprocess.run([self.app.program, "--caldav", "--date", radicale_test.DAY], env=keyring.env,
                                   capture_output=True, timeout=120)
        self.assertEqual(published.returncode, 0, published.stderr.decode())
        self.assertIn("PUT", [method for method, _ in self.server.requests(since)])

        keyring.lock()
        since = self.server.mark()
        self.app.write([radicale_test.ANNA])
        locked = subprocess.run([self.app.program, "--caldav", "--date", radicale_test.DAY], env=keyring.env,
                                capture_output=True, timeout=120)
        self.assertEqual(locked.returncode, 1)
        self.assertIn("the keyring is locked or the entry is gone", locked.stderr.decode())
        self.assertEqual(self.server.writes(since), [])

    def test_no_keyring_is_said_before_anything_is_made(self):
        env = dict(self.app.env)  # its bus leads nowhere
        since = self.server.mark()
        shown, status = self.setup_on_terminal(env)
        self.assertEqual(status, 1, shown)
        self.assertIn("Give --password-command instead.", shown)
        self.assertEqual(self.server.writes(since), [])
        self.assertFalse(os.path.exists(os.path.join(env["XDG_CONFIG_HOME"], "almanook", "servers.conf")))


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    folder = tempfile.mkdtemp(prefix="almanook-remind-")
    try:
        radicale_test.PROGRAM = radicale_test.copy_program(sys.argv[1], folder)
        unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
    finally:
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
