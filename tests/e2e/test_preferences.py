"""`torv preferences` end to end: the exact request and output of every command."""

import unittest

from cases import CaseTest, with_velt

PREFERENCE = {"preference": {"id": "PF-1", "key": "tone", "status": "active"}}
PREFERENCE_HUMAN = "Preference result ready.\nID: PF-1\nName: tone\nStatus: active\n"
PREFERENCES = {"data": {"preferences": [{"id": "PF-1"}, {"id": "PF-2"}]}}
PREFERENCES_HUMAN = "Preferences result ready.\nPreferences: 2\n"
SET = ["preferences", "set", "--scope", "global", "--key", "tone"]
# What `set` always sends beside scope, key and value.
SET_DEFAULTS = {"value_type": "string", "polarity": "need", "confidence": 1.0, "source_refs": [],
                "update_rule": "append_evidence"}
RESOLVE = ["preferences", "resolve", "--actor", "agent:tobble", "--surface", "email"]
RESOLVE_BASE = {"actor": {"type": "agent", "id": "tobble"}, "surface": "email", "include_evidence": False}
ACTOR_FORM = ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2, None, None)
ACTOR_PARTS = ("--actor must include a non-empty type and id.", 2, None, None)
TARGET_FORM = ("--target must use TYPE:ID, for example --target project:velmora_dev.", 2, None, None)
TARGET_PARTS = ("--target must include a non-empty type and id.", 2, None, None)
NO_VALUE = ("Specify either --value or --value-json for preferences set.", 2, None, None)
NO_TOKEN = {"TORV_TOKEN": None}


def record(name, argv, request, label, reply=PREFERENCE, human=PREFERENCE_HUMAN, **extra):
    return {"name": name, "argv": argv, "request": request, "label": label, "reply": reply, "human": human,
            **extra}


def refused(name, argv, error, **extra):
    return {"name": name, "argv": argv, "request": None, "error": error, **extra}


def set_body(**fields):
    return with_velt({"scope": {"type": "global"}, "key": "tone", **SET_DEFAULTS, **fields})


def posted_set(name, argv, body):
    return record(name, argv, ("POST", "/api/cli/preferences", body), "preferences.set")


class SetTest(CaseTest):
    json_args = ("--json",)

    def test_value_and_scope(self):
        self.run_cases([
            posted_set("plain value, defaults", SET + ["--value", "formal"], set_body(value="formal")),
            posted_set("value trimmed", SET + ["--value", "  formal  "], set_body(value="formal")),
            posted_set("--value-json wins", SET + ["--value", "formal", "--value-json", " 42 "], set_body(value=42)),
            posted_set("--value-json of any kind", SET + ["--value-json", '{"b":1,"a":[true,null]}'],
                       set_body(value={"a": [True, None], "b": 1})),
            posted_set("--value-json null", SET + ["--value-json", "null"], set_body(value=None)),
            posted_set("blank --value-json counts as absent", SET + ["--value-json", "  ", "--value", "formal"],
                       set_body(value="formal")),
            posted_set("scope with an id", ["preferences", "set", "--scope", " project:alpha ", "--key", " k ",
                                            "--value", "v"],
                       with_velt({"scope": {"type": "project", "id": "alpha"}, "key": " k ", "value": "v",
                                  **SET_DEFAULTS})),
            posted_set("scope split at its first colon, parts untrimmed",
                       ["preferences", "set", "--scope", "a : b:c", "--key", "k", "--value", "v"],
                       with_velt({"scope": {"type": "a ", "id": " b:c"}, "key": "k", "value": "v", **SET_DEFAULTS})),
            posted_set("scope ending in its colon", ["preferences", "set", "--scope", "velt:", "--key", "k",
                                                     "--value", "v"],
                       with_velt({"scope": {"type": "velt", "id": ""}, "key": "k", "value": "v", **SET_DEFAULTS})),
            posted_set("empty scope", ["preferences", "set", "--scope", "  ", "--key", "k", "--value", "v"],
                       with_velt({"scope": {"type": ""}, "key": "k", "value": "v", **SET_DEFAULTS})),
            refused("no value, before any configuration", SET, NO_VALUE, env=NO_TOKEN),
            refused("blank value", SET + ["--value", "  "], NO_VALUE),
            refused("invalid --value-json", SET + ["--value-json", "{", "--value", "formal"],
                    ("Invalid --value-json payload: parse error at line 1, column 2: syntax error while parsing "
                     "object key - unexpected end of input; expected string literal", 2, None, None)),
            refused("too deeply nested --value-json", SET + ["--value-json", "[" * 200 + "]" * 200],
                    ("Invalid --value-json payload: arrays and objects nest deeper than 128 levels", 2, None, None)),
            refused("the value error comes before the actor error", SET + ["--actor", "bad"], NO_VALUE),
            refused("then the actor error", SET + ["--value", "v", "--actor", "bad"], ACTOR_FORM),
        ])

    def test_other_fields(self):
        self.run_cases([
            posted_set("every option",
                       SET + ["--value", "formal", "--value-type", " text ", "--polarity", "avoid",
                              "--enforcement", " hard ", "--sensitivity", "  ", "--surface", "email, chat",
                              "--surface", "email", "--applies-to-tools", "calendar", "--status", " active ",
                              "--confirmation-state", "confirmed", "--confidence", "0.25", "--source-type",
                              " email ", "--source-id", "S-1", "--update-rule", "replace", "--stale-at",
                              " 2026-06-01T00:00:00Z ", "--conflicts-with", "PF-2,PF-3", "--supersedes", "PF-0",
                              "--actor", "agent:tobble", "--idempotency-key", "k1", "--preference-snapshot-id", "ps"],
                       with_velt({"scope": {"type": "global"}, "key": "tone", "value": "formal",
                                  "value_type": " text ", "polarity": "avoid", "enforcement": "hard",
                                  "surface": ["email", "chat"], "applies_to_tools": ["calendar"],
                                  "status": "active", "confirmation_state": "confirmed", "confidence": 0.25,
                                  "source_refs": [{"type": " email ", "id": "S-1"}], "update_rule": "replace",
                                  "stale_at": "2026-06-01T00:00:00Z", "conflicts_with": ["PF-2", "PF-3"],
                                  "supersedes": ["PF-0"], "actor": {"type": "agent", "id": "tobble"},
                                  "idempotency_key": "k1", "preference_snapshot_id": "ps"})),
            posted_set("only a source type gives no reference", SET + ["--value", "v", "--source-type", "email"],
                       set_body(value="v")),
            posted_set("a NaN confidence is sent as null", SET + ["--value", "v", "--confidence", "NaN"],
                       set_body(value="v", confidence=None)),
            posted_set("an infinite confidence is sent as null", SET + ["--value", "v", "--confidence=-inf"],
                       set_body(value="v", confidence=None)),
            posted_set("a whole confidence is a float", SET + ["--value", "v", "--confidence", "3"],
                       set_body(value="v", confidence=3.0)),
        ])


class ListResolveTest(CaseTest):
    json_args = ("--json",)

    def test_list(self):
        def listed(name, argv, target):
            return record(name, ["preferences", "list"] + argv, ("GET", target, None), "preferences.list",
                          reply=PREFERENCES, human=PREFERENCES_HUMAN)

        self.run_cases([
            listed("defaults", [], "/api/cli/preferences?min_confidence=0&limit=100"),
            listed("status and a fractional confidence", ["--min-confidence", "0.5", "--status", "active,paused"],
                   "/api/cli/preferences?status=active%2Cpaused&min_confidence=0.5&limit=100"),
            listed("every filter in order, limit 0 sent",
                   ["--tool", " cal ", "--surface", "email", "--domain", "  ", "--scope", "global", "--status",
                    "a", "--status", " a ", "--limit", "0", "--min-confidence", "1e3"],
                   "/api/cli/preferences?scope=global&surface=email&tool=cal&status=a&min_confidence=1000&limit=0"),
            listed("tiny confidence without an exponent", ["--min-confidence", "0.000001"],
                   "/api/cli/preferences?min_confidence=0.000001&limit=100"),
            listed("non-finite confidence", ["--min-confidence", "nan"],
                   "/api/cli/preferences?min_confidence=NaN&limit=100"),
            listed("negative infinity", ["--min-confidence=-Infinity"],
                   "/api/cli/preferences?min_confidence=-inf&limit=100"),
        ])

    def test_resolve(self):
        resolved = {"preferences": [{"id": "PF-1"}], "resolved": True}
        resolved_human = "Resolved preferences result ready.\nPreferences: 1\n"

        def resolve(name, argv, body):
            return record(name, argv, ("POST", "/api/cli/preferences/resolve", with_velt(body)),
                          "preferences.resolve", reply=resolved, human=resolved_human)

        self.run_cases([
            resolve("minimal", RESOLVE, RESOLVE_BASE),
            resolve("every option",
                    ["preferences", "resolve", "--actor", " agent : tobble ", "--surface", " email ", "--tool", "t1",
                     "--tool", "t2,t1", "--action", " draft ", "--target", "project:x", "--target", " task : T-1 ",
                     "--target", "project:x", "--current-instruction-ref", "r1,r2", "--include-evidence"],
                    {"actor": {"type": "agent", "id": "tobble"}, "surface": " email ", "tools": ["t1", "t2"],
                     "action": "draft",
                     "targets": [{"type": "project", "id": "x"}, {"type": "task", "id": "T-1"},
                                 {"type": "project", "id": "x"}],
                     "current_instruction_refs": ["r1", "r2"], "include_evidence": True}),
            refused("actor without colon, before any configuration",
                    ["preferences", "resolve", "--actor", "tobble", "--surface", "email"], ACTOR_FORM, env=NO_TOKEN),
            refused("empty actor", ["preferences", "resolve", "--actor", "", "--surface", "email"], ACTOR_FORM),
            refused("actor with an empty type", ["preferences", "resolve", "--actor", " :x", "--surface", "e"],
                    ACTOR_PARTS),
            refused("the first bad target", RESOLVE + ["--target", "project:x", "--target", "bad",
                                                       "--target", "a:"], TARGET_FORM),
            refused("a target with an empty id", RESOLVE + ["--target", "project: "], TARGET_PARTS),
            refused("the actor error wins over a target error",
                    ["preferences", "resolve", "--actor", "bad", "--surface", "e", "--target", "bad"], ACTOR_FORM),
        ])


class IdCommandsTest(CaseTest):
    json_args = ("--json",)

    def test_get_confirm_revoke_evidence(self):
        evidence = {"preference": {"id": "PF-1", "key": "tone"}, "evidence": [{"source_id": "S-1"}]}
        self.run_cases([
            record("get", ["preferences", "get", "PF-1"], ("GET", "/api/cli/preferences/PF-1", None),
                   "preferences.get"),
            record("get encodes the id", ["preferences", "get", "p/1 ü"],
                   ("GET", "/api/cli/preferences/p%2F1%20%C3%BC", None), "preferences.get"),
            record("evidence", ["preferences", "evidence", "PF-1"],
                   ("GET", "/api/cli/preferences/PF-1/evidence", None), "preferences.evidence", reply=evidence,
                   human="Preference evidence result ready.\nID: PF-1\nName: tone\n"),
            record("confirm sends only the write context", ["preferences", "confirm", "PF-1"],
                   ("POST", "/api/cli/preferences/PF-1/confirm", with_velt({})), "preferences.confirm"),
            record("confirm with an actor", ["preferences", "confirm", "PF-1", "--actor", "user:u1"],
                   ("POST", "/api/cli/preferences/PF-1/confirm",
                    with_velt({"actor": {"type": "user", "id": "u1"}})), "preferences.confirm"),
            refused("confirm with a bad actor", ["preferences", "confirm", "PF-1", "--actor", "x"], ACTOR_FORM),
            record("revoke without --confirm", ["preferences", "revoke", "P1"],
                   ("POST", "/api/cli/preferences/P1/revoke", with_velt({"confirm": False})), "preferences.revoke"),
            record("revoke with a reason and --confirm",
                   ["preferences", "revoke", "P1", "--reason", " outdated ", "--confirm", "--idempotency-key", "k"],
                   ("POST", "/api/cli/preferences/P1/revoke",
                    with_velt({"reason": "outdated", "confirm": True, "idempotency_key": "k"})),
                   "preferences.revoke"),
            refused("revoke with a bad actor", ["preferences", "revoke", "P1", "--actor", "a:"], ACTOR_PARTS),
            {"name": "404 passes through", "argv": ["preferences", "get", "PF-0"],
             "rule": {"status": 404, "body_json": {"detail": "Preference not found"}},
             "request": ("GET", "/api/cli/preferences/PF-0", None),
             "error": ("Preference not found", 5, 404, {"detail": "Preference not found"})},
        ])


if __name__ == "__main__":
    unittest.main()
