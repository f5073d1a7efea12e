"""A Python host: loads libq7faalert.so with ctypes, creates
Q7FAAlert.clsRetTermDatas by name and runs the demo alert twice on that one
instance; checks and dry-runs the request as the program beside the library
does.

    python3 capi_alert.py LIBRARY CONFIG REQUEST DEMO_DIR
"""
import ctypes
import json
import re
import sqlite3
import subprocess
import sys
import unittest
from pathlib import Path

LIBRARY, CONFIG, REQUEST, DEMO_DIR = sys.argv[1:5]


def load(path):
    lib = ctypes.CDLL(path)
    lib.q7faalert_create.restype = ctypes.c_void_p
    lib.q7faalert_create.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.q7faalert_release.argtypes = [ctypes.c_void_p]
    lib.q7faalert_add_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.q7faalert_add_integer.argtypes = [ctypes.c_void_p, ctypes.c_int32]
    for name in ("q7faalert_call", "q7faalert_check", "q7faalert_dry_run"):
        getattr(lib, name).restype = ctypes.c_int32
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    for name in ("q7faalert_result", "q7faalert_error_description"):
        getattr(lib, name).restype = ctypes.c_char_p
        getattr(lib, name).argtypes = [ctypes.c_void_p]
    lib.q7faalert_history.restype = ctypes.c_int32
    lib.q7faalert_history.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p]
    lib.q7faalert_error_number.restype = ctypes.c_int32
    lib.q7faalert_error_number.argtypes = [ctypes.c_void_p]
    return lib


def message_count():
    with sqlite3.connect(Path(DEMO_DIR) / "ZKSystem.db") as db:
        return db.execute("select count(*) from UA_Message where nMsgType = 312058").fetchone()[0]


def program(*args):
    """The program beside the library, run on the same settings."""
    command = [str(Path(LIBRARY).parent / "q7faalert"), *args, "--config", CONFIG]
    return subprocess.run(command, capture_output=True, check=False).stdout.decode("utf-8")


def sms_lines():
    path = Path(DEMO_DIR) / "outbox" / "sms" / "sms.jsonl"
    return [json.loads(line) for line in path.read_text(encoding="utf-8").splitlines()]


class InProcessAlertTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load(LIBRARY)
        cls.request = Path(REQUEST).read_bytes()

    def call(self, obj, method, *texts):
        for text in texts:
            self.lib.q7faalert_add_text(obj, text)
        number = self.lib.q7faalert_call(obj, method.encode())
        return number, self.lib.q7faalert_result(obj).decode("utf-8")

    def test_two_runs_on_one_instance(self):
        alert = self.lib.q7faalert_create(b"Q7FAAlert.clsRetTermDatas", CONFIG.encode())
        self.assertTrue(alert)
        try:
            self.assertEqual(self.lib.q7faalert_error_number(alert), 0)
            sms_before = len(sms_lines())
            results = []
            for _ in range(2):
                number, result = self.call(alert, "Alert", self.request)
                self.assertEqual(number, 0, self.lib.q7faalert_error_description(alert))
                results.append(result)
                # Each run purges the alert's old messages before posting.
                after_run = message_count()
            self.assertEqual(results[0], results[1])
            self.assertIn('success="1"', results[0])
            self.assertIn('account="001" year="2026"', results[0])
            self.assertGreater(after_run, 0)
            sent_per_run = (len(sms_lines()) - sms_before) // 2
            self.assertGreater(sent_per_run, 0)
            self.assertEqual(len(sms_lines()) - sms_before, 2 * sent_per_run)
        finally:
            self.lib.q7faalert_release(alert)

    def test_a_request_that_is_not_xml_answers_with_the_parameter_error(self):
        alert = self.lib.q7faalert_create(b"Q7FAAlert.clsRetTermDatas", CONFIG.encode())
        try:
            number, result = self.call(alert, "Alert", "<alert".encode())
            self.assertEqual(number, 0)
            self.assertIn('success="1"', result)
        finally:
            self.lib.q7faalert_release(alert)

    def capability(self, name, request, *more, class_name=b"Q7FAAlert.clsRetTermDatas"):
        obj = self.lib.q7faalert_create(class_name, CONFIG.encode())
        try:
            number = getattr(self.lib, name)(obj, request, *more)
            return (number, self.lib.q7faalert_result(obj).decode("utf-8"),
                    self.lib.q7faalert_error_description(obj).decode("utf-8"))
        finally:
            self.lib.q7faalert_release(obj)

    def test_check_finds_what_the_program_finds(self):
        number, findings, description = self.capability("q7faalert_check", self.request)
        self.assertEqual(number, 0, description)
        self.assertIn("operator bob: cUserHand is Null: no SMS to this operator\n", findings)
        self.assertEqual(findings, program("check", REQUEST))

    def test_dry_run_says_what_the_program_says_and_does_nothing(self):
        messages, sms = message_count(), len(sms_lines())
        number, text, description = self.capability("q7faalert_dry_run", self.request)
        self.assertEqual(number, 0, description)
        self.assertEqual((message_count(), len(sms_lines())), (messages, sms))
        dry_run = json.loads(text)
        table = program("alert", REQUEST, "--dry-run").splitlines()
        self.assertEqual(dry_run["result"], table[-1])
        # Cells are parted by two blanks or more; no cell holds two.
        cells = [re.split(" {2,}", row.rstrip()) for row in table[1:-1]]
        self.assertEqual([(n["operator"] + " " + n["name"], n["channel"], n["action"])
                          for n in dry_run["notices"]],
                         [(c[0], c[1], c[-1]) for c in cells])
        self.assertIn({"operator": "zhaolei", "channel": "sms", "action": "no contact"},
                      [{k: n[k] for k in ("operator", "channel", "action")} for n in dry_run["notices"]])
        alice_sms = next(n for n in dry_run["notices"] if n["operator"] == "alice" and n["channel"] == "sms")
        self.assertEqual(alice_sms["cards"], ["C0001", "C0002", "C0003", "C0004"])
        self.assertNotIn("0101", alice_sms["contact"][:-4])

    def test_history_shows_what_the_program_shows(self):
        rows = [("001", 2026, 12, "alice", "sms", "C0001", "sent", 1, "", ""),
                ("001", 2026, 12, "bob", "mail", "C0002", "not_sent", 2, "", "connection failed"),
                ("001", 2026, 11, "alice", "mail", "C0001", "sent", 1, "", ""),
                ("002", 2026, 12, "alice", "sms", "C0001", "sent", 1, "", "")]
        with sqlite3.connect(Path(DEMO_DIR) / "ZKSystem.db") as db:
            db.executemany("insert into FA_NoticeLedger (cAcc_Id, iYear, iPeriod, cUser_Id, cChannel, "
                           "sCardNum, cOutcome, iAttempts, dFirstAttempt, dLastAttempt, cLastReason) "
                           "values (?,?,?,?,?,?,?,?,'2026-12-03T07:00:00Z','2026-12-03T07:00:00Z',?)",
                           [r[:8] + r[9:] for r in rows])
        try:
            cases = [
                # period, operator, the program's narrowing, (period, operator, card) shown
                (0, None, [], [(11, "alice", "C0001"), (12, "alice", "C0001"), (12, "bob", "C0002")]),
                (12, None, ["--period", "12"], [(12, "alice", "C0001"), (12, "bob", "C0002")]),
                (0, b"bob", ["--operator", "bob"], [(12, "bob", "C0002")]),
                (11, b"bob", ["--period", "11", "--operator", "bob"], []),
            ]
            for period, operator, options, shown in cases:
                with self.subTest(period=period, operator=operator):
                    number, text, description = self.capability("q7faalert_history", self.request, period, operator)
                    self.assertEqual(number, 0, description)
                    self.assertEqual(text, program("history", REQUEST, "--json", *options))
                    notices = [json.loads(line) for line in text.splitlines()]
                    self.assertEqual([(n["period"], n["operator"], n["card"]) for n in notices], shown)
            _, text, _ = self.capability("q7faalert_history", self.request, 12, b"bob")
            self.assertEqual(json.loads(text)["name"], "Bob Chen")
            self.assertEqual(json.loads(text)["reason"], "connection failed")
        finally:
            with sqlite3.connect(Path(DEMO_DIR) / "ZKSystem.db") as db:
                db.execute("delete from FA_NoticeLedger")

    def test_capability_errors(self):
        demo_gone = self.request.replace(DEMO_DIR.encode(), b"/nonexistent")
        cases = [
            # capability, request, error number, in its description, result
            ("q7faalert_check", b"<alert", 5, "the request text is not a well-formed XML document", ""),
            ("q7faalert_history", b"<alert", 5, "the request text is not a well-formed XML document", ""),
            ("q7faalert_history", demo_gone, 5, "set-up: the account database ZKDATA_001_2026 did not open", ""),
            ("q7faalert_check", demo_gone, 5, "set-up: the account database ZKDATA_001_2026 did not open", ""),
            # The dry run answers as Alert does: the error is in the result.
            ("q7faalert_dry_run", b"<alert", 0, "", 'success="1" account="" year=""'),
            ("q7faalert_dry_run", demo_gone, 0, "", 'success="3704" account="001"'),
        ]
        for name, request, number, described, answered in cases:
            with self.subTest(name=name, request=request[:30]):
                more = (0, None) if name == "q7faalert_history" else ()
                got, result, description = self.capability(name, request, *more)
                self.assertEqual(got, number, description)
                self.assertIn(described, description)
                if name == "q7faalert_dry_run":
                    result = json.loads(result)["result"]
                self.assertIn(answered, result)
        for period in (-1, 32768):
            with self.subTest(period=period):
                got, result, description = self.capability("q7faalert_history", self.request, period, None)
                self.assertEqual((got, result), (5, ""))
                self.assertIn("from 1 to 32767", description)
        for name in ("q7faalert_check", "q7faalert_dry_run"):
            with self.subTest(name=name, object="of an unknown class"):
                got, result, _ = self.capability(name, self.request, class_name=b"Q7FAAlert.clsNothing")
                self.assertEqual((got, result), (429, ""))

    def test_unknown_class_carries_its_error(self):
        obj = self.lib.q7faalert_create(b"Q7FAAlert.clsNothing", CONFIG.encode())
        try:
            self.assertEqual(self.lib.q7faalert_error_number(obj), 429)
            self.assertIn(b"Q7FAAlert.clsNothing", self.lib.q7faalert_error_description(obj))
        finally:
            self.lib.q7faalert_release(obj)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
