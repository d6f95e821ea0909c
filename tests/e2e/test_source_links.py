"""`torv source-links` end to end: the exact request and output of every command."""

import unittest

from cases import CaseTest, with_velt

LINK = {"data": {"source_link": {"id": "L-2", "status": "removed"}}}
LINK_HUMAN = "Source link result ready.\nID: L-2\nStatus: removed\n"
LINKS = {"source_links": [], "total": 0}
LINKS_HUMAN = "Source links result ready.\nSource_links: 0\n"
ACTOR_ERROR = ("--actor must use TYPE:ID, for example --actor agent:tobble.", 2, None, None)
ADD = ["source-links", "add", "--target-type", "task", "--target-id", " T-1 ", "--source-type", "email",
       "--source-id", "S-1"]
ADD_BODY = {"target_type": "task", "target_id": " T-1 ", "source_type": "email", "source_id": "S-1"}


def record(name, argv, request, label, reply=LINK, human=LINK_HUMAN, **extra):
    return {"name": name, "argv": argv, "request": request, "label": label, "reply": reply, "human": human,
            **extra}


def refused(name, argv, error, **extra):
    return {"name": name, "argv": argv, "request": None, "error": error, **extra}


class SourceLinksTest(CaseTest):
    json_args = ("--json",)

    def test_add(self):
        self.run_cases([
            record("required texts unchanged", ADD, ("POST", "/api/cli/source-links", with_velt(ADD_BODY)),
                   "source_links.add"),
            record("empty required texts are sent",
                   ["source-links", "add", "--target-type=", "--target-id=", "--source-type=", "--source-id="],
                   ("POST", "/api/cli/source-links",
                    with_velt({"target_type": "", "target_id": "", "source_type": "", "source_id": ""})),
                   "source_links.add"),
            record("label trimmed, blank url left out, write context",
                   ADD + ["--label", "  Board memo ", "--url", "   ", "--actor", "agent:tobble",
                          "--preference-snapshot-id", " ps "],
                   ("POST", "/api/cli/source-links",
                    with_velt({**ADD_BODY, "label": "Board memo", "actor": {"type": "agent", "id": "tobble"},
                               "preference_snapshot_id": "ps"})),
                   "source_links.add"),
            refused("bad actor before any configuration", ADD + ["--actor", "tobble"], ACTOR_ERROR,
                    env={"TORV_TOKEN": None}),
        ])

    def test_list(self):
        self.run_cases([
            record("defaults", ["source-links", "list"], ("GET", "/api/cli/source-links?limit=100&offset=0", None),
                   "source_links.list", reply=LINKS, human=LINKS_HUMAN),
            record("filters in order, blank target id left out",
                   ["source-links", "list", "--target-type", " task ", "--target-id", "  ", "--include-removed",
                    "--offset", "3"],
                   ("GET", "/api/cli/source-links?target_type=task&include_removed=true&limit=100&offset=3", None),
                   "source_links.list", reply=LINKS, human=LINKS_HUMAN),
            refused("limit 0 without a token", ["source-links", "list", "--limit", "0"],
                    ("--limit must be at least 1.", 2, None, None), env={"TORV_TOKEN": None}),
        ])

    def test_remove(self):
        self.run_cases([
            record("without --confirm", ["source-links", "remove", "L-2"],
                   ("POST", "/api/cli/source-links/L-2/remove", with_velt({"confirm": False})),
                   "source_links.remove"),
            record("encoded id, --confirm, idempotency key",
                   ["source-links", "remove", "l/2", "--confirm", "--idempotency-key", "k"],
                   ("POST", "/api/cli/source-links/l%2F2/remove",
                    with_velt({"confirm": True, "idempotency_key": "k"})),
                   "source_links.remove"),
            record("an id after --", ["source-links", "remove", "--", "-l"],
                   ("POST", "/api/cli/source-links/-l/remove", with_velt({"confirm": False})),
                   "source_links.remove"),
            refused("bad actor", ["source-links", "remove", "L-2", "--actor", ": x"],
                    ("--actor must include a non-empty type and id.", 2, None, None)),
        ])


if __name__ == "__main__":
    unittest.main()
