"""The Connect window's server set-up against a real Radicale on loopback and a real keyring (gnome-keyring-daemon on
a private session bus): runs the window's test ServerPageTest with the server, user and password in its environment,
then reads the calendar it published as a phone does, with python3-caldav.

Usage: connect_server_test.py CONNECT_TESTS
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dav"))
import caldav  # noqa: E402

from keyring_test import Keyring  # noqa: E402
from radicale_test import PASSWORD, Radicale  # noqa: E402

TESTS = None


class ConnectServerTest(unittest.TestCase):

    def test_set_up_and_published_from_the_window(self):
        work = tempfile.mkdtemp(prefix="almanook-connect-server-")
        self.addCleanup(shutil.rmtree, work, True)
        server = Radicale(os.path.join(work, "radicale"))
        self.addCleanup(server.stop)
        server.start()
        user = server.user()
        env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["HOME"])
        keyring = Keyring(work, env)
        self.addCleanup(keyring.stop)
        env = dict(keyring.env, ALMANOOK_TEST_SERVER=server.url, ALMANOOK_TEST_USER=user,
                   ALMANOOK_TEST_PASSWORD=PASSWORD)
        done = subprocess.run([TESTS, "--gtest_filter=ServerPageTest.*"], env=env, capture_output=True, timeout=240)
        output = done.stdout.decode("utf-8", "replace")
        self.assertEqual(done.returncode, 0, output + done.stderr.decode("utf-8", "replace"))
        self.assertNotIn("SKIPPED", output)
        calendar_url = next(line.split(" ", 1)[1] for line in output.splitlines() if line.startswith("CALENDAR "))

        phone = caldav.DAVClient(server.url, username=user, password=PASSWORD)
        calendar = phone.calendar(url=calendar_url)
        self.assertEqual(calendar.get_display_name(), "Birthdays (Almanook)")
        summaries = sorted(str(event.icalendar_component.get("summary")) for event in calendar.events())
        self.assertEqual(summaries, ["Ada Brown - Birthday", "Bob Stone - Birthday", "Cy Dune - Birthday"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    TESTS = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
