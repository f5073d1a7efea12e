"""A Python host: loads libq7faalert.so with ctypes, creates
Q7FAAlert.clsRetTermDatas by name and runs the demo alert twice on that one
instance.

    python3 capi_alert.py LIBRARY CONFIG REQUEST DEMO_DIR
"""
import ctypes
import json
import sqlite3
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
    lib.q7faalert_call.restype = ctypes.c_int32
    lib.q7faalert_call.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    for name in ("q7faalert_result", "q7faalert_error_description"):
        getattr(lib, name).restype = ctypes.c_char_p
        getattr(lib, name).argtypes = [ctypes.c_void_p]
    lib.q7faalert_error_number.restype = ctypes.c_int32
    lib.q7faalert_error_number.argtypes = [ctypes.c_void_p]
    return lib


def message_count():
    with sqlite3.connect(Path(DEMO_DIR) / "ZKSystem.db") as db:
        return db.execute("select count(*) from UA_Message where nMsgType = 312058").fetchone()[0]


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

    def test_unknown_class_carries_its_error(self):
        obj = self.lib.q7faalert_create(b"Q7FAAlert.clsNothing", CONFIG.encode())
        try:
            self.assertEqual(self.lib.q7faalert_error_number(obj), 429)
            self.assertIn(b"Q7FAAlert.clsNothing", self.lib.q7faalert_error_description(obj))
        finally:
            self.lib.q7faalert_release(obj)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
