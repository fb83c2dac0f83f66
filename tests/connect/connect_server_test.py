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
from radicale_test import PASSWORD, Radicale, openssl_fingerprint  # noqa: E402

TESTS = None


class ConnectServerTest(unittest.TestCase):

    def run_tests(self, work, server, name, extra=None):
        user = server.user()
        env = dict(os.environ, HOME=os.path.join(work, "home-" + name), QT_QPA_PLATFORM="offscreen")
        os.makedirs(env["HOME"])
        # A runtime folder of its own: a keyring daemon finds another one by its socket there.
        env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime-" + name)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        keyring = Keyring(os.path.join(work, name), env)
        self.addCleanup(keyring.stop)
        env = dict(keyring.env, ALMANOOK_TEST_SERVER=server.url, ALMANOOK_TEST_USER=user,
                   ALMANOOK_TEST_PASSWORD=PASSWORD, **(extra or {}))
        done = subprocess.run([TESTS, f"--gtest_filter={name}"], env=env, capture_output=True, timeout=240)
        output = done.stdout.decode("utf-8", "replace")
        self.assertEqual(done.returncode, 0, output + done.stderr.decode("utf-8", "replace"))
        self.assertNotIn("SKIPPED", output)
        return user, output

    def test_a_certificate_not_trusted_is_trusted_when_ticked(self):
        work = tempfile.mkdtemp(prefix="almanook-connect-tls-")
        self.addCleanup(shutil.rmtree, work, True)
        cert, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        server = Radicale(os.path.join(work, "radicale"), tls=(cert, key))
        self.addCleanup(server.stop)
        server.start()
        # OpenSSL's per-thread state of Qt's network threads (its random generators, say), which the process may
        # end before those threads have freed it: no leak of the program's. libcrypto keeps no frame pointers, so
        # the leak check sees only its allocator, and the library as a whole is named.
        suppressions = os.path.join(work, "lsan.supp")
        with open(suppressions, "w", encoding="utf-8") as out:
            out.write("leak:RAND_get0_public\nleak:RAND_get0_private\nleak:libcrypto.so\n")
        self.run_tests(work, server, "ServerPageTest.TrustsTheCertificateOnlyWhenTicked",
                       {"ALMANOOK_TEST_FINGERPRINT": openssl_fingerprint(cert),
                        "LSAN_OPTIONS": f"suppressions={suppressions}"})

    def test_no_keyring_is_said_in_the_window(self):
        work = tempfile.mkdtemp(prefix="almanook-connect-nokeyring-")
        self.addCleanup(shutil.rmtree, work, True)
        server = Radicale(os.path.join(work, "radicale"))
        self.addCleanup(server.stop)
        server.start()
        env = dict(os.environ, HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen",
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={work}/no-bus", ALMANOOK_TEST_SERVER=server.url,
                   ALMANOOK_TEST_USER=server.user(), ALMANOOK_TEST_PASSWORD=PASSWORD, ALMANOOK_TEST_NO_KEYRING="1")
        os.makedirs(env["HOME"])
        done = subprocess.run([TESTS, "--gtest_filter=ServerPageTest.SaysWhenNoKeyringKeepsThePassword"], env=env,
                              capture_output=True, timeout=240)
        output = done.stdout.decode("utf-8", "replace")
        self.assertEqual(done.returncode, 0, output + done.stderr.decode("utf-8", "replace"))
        self.assertNotIn("SKIPPED", output)

    def test_set_up_and_published_from_the_window(self):
        work = tempfile.mkdtemp(prefix="almanook-connect-server-")
        self.addCleanup(shutil.rmtree, work, True)
        server = Radicale(os.path.join(work, "radicale"))
        self.addCleanup(server.stop)
        server.start()
        user, output = self.run_tests(work, server, "ServerPageTest.ConnectsKeepsThePasswordInTheKeyringAndPublishes")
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
