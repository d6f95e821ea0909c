// The job and capture status renderer over replies, in every mode.
#include <gtest/gtest.h>

#include "json/json.hpp"
#include "output/status.hpp"
#include "support.hpp"

using namespace torv;

namespace {

using test::parsed;

// Renders a status reply and expects success; on failure it returns "<error>" so the comparison
// fails visibly.
std::string render(OutputMode mode, std::string_view label, StatusKind kind, const char* text) {
  auto out = render_status_reply(mode, label, kind, parsed(text));
  EXPECT_TRUE(out.has_value()) << text;
  return out ? test::output_text(*out) : "<error>";
}

// Picks the label that matches the kind, so Human cases only need the kind and the reply text.
std::string human(StatusKind kind, const char* text) {
  return render(OutputMode::Human, kind == StatusKind::Job ? "jobs.get" : "capture.status", kind, text);
}

}  // namespace

// The first line names the kind and an id: Job tries job_id then capture_id, Capture tries
// capture_id then job_id. Each id must be a non-empty string, or "unknown" is shown. The state
// comes from processing_state, then status. The "Capture:" line appears only for Job. Files are
// counted by status in byte order ("B" before "a"), and an entry that is not an object, or has an
// empty status, counts as unknown. Non-empty string errors are joined with "; ", and "error" is
// shown only when there are none. Lists that are not arrays print nothing.
TEST(StatusRenderer, HumanLines) {
  struct Case {
    StatusKind kind;
    const char* reply;
    const char* expected;
  };
  const Case cases[] = {
      {StatusKind::Job, R"({"job_id":"j1","status":"running"})", "Job j1: running\n"},
      {StatusKind::Job,
       R"({"job_id":"","capture_id":"c7","processing_state":"indexing","status":"queued","task_type":"ingest"})",
       "Job c7: indexing\nCapture: c7\nTask: ingest (queued)\n"},
      {StatusKind::Capture, R"({"capture_id":"c7","job_id":"j1","status":"done"})", "Capture c7: done\n"},
      {StatusKind::Job, R"({"capture_id":"c7","job_id":"j1","status":"done"})", "Job j1: done\nCapture: c7\n"},
      {StatusKind::Capture, R"({"capture_id":"","job_id":"j1"})", "Capture j1: unknown\n"},
      {StatusKind::Job, R"({"job_id":17,"capture_id":5})", "Job unknown: unknown\n"},
      {StatusKind::Job, R"({"job_id":17,"capture_id":"c1"})", "Job c1: unknown\nCapture: c1\n"},
      // "Task:" shows "status", never "processing_state".
      {StatusKind::Job, R"({"processing_state":"p","task_type":"t"})", "Job unknown: p\nTask: t (unknown)\n"},
      {StatusKind::Job, R"({"status":" running "})", "Job unknown:  running \n"},
      {StatusKind::Job, "[1]", "Job unknown: unknown\n"},
      {StatusKind::Capture, "null", "Capture unknown: unknown\n"},
      {StatusKind::Job, R"({"file_ids":["f1",2,"","f3"]})", "Job unknown: unknown\nFile ID(s): f1, f3\n"},
      {StatusKind::Job, R"({"source_links":["link-a",{"href":"h1"},{"url":null,"href":"h2"},{"id":"s9"},5]})",
       "Job unknown: unknown\nSource links: link-a, h1, s9\n"},
      {StatusKind::Job, R"({"files":[{"status":"failed"},{"status":"done"},{},{"status":"done"}]})",
       "Job unknown: unknown\nFiles: 4 total (done: 2, failed: 1, unknown: 1)\n"},
      {StatusKind::Job, R"({"files":["x",{"status":""},{"status":"B"},{"status":"a"}]})",
       "Job unknown: unknown\nFiles: 4 total (B: 1, a: 1, unknown: 2)\n"},
      {StatusKind::Job, R"({"files":[]})", "Job unknown: unknown\n"},
      {StatusKind::Job, R"({"errors":["e1","e2"],"error":"boom"})", "Job unknown: unknown\nErrors: e1; e2\n"},
      {StatusKind::Job, R"({"errors":[],"error":"boom"})", "Job unknown: unknown\nError: boom\n"},
      {StatusKind::Job, R"({"errors":[3,""],"error":"boom"})", "Job unknown: unknown\nError: boom\n"},
      {StatusKind::Job, R"({"errors":"e","error":""})", "Job unknown: unknown\n"},
      {StatusKind::Job, R"({"source_ids":"s1","memory_ids":{},"file_ids":null,"source_links":"l","files":{}})",
       "Job unknown: unknown\n"},
      // Every line, in its fixed order.
      {StatusKind::Job,
       R"({"error":"x","errors":["bad"],"files":[{"status":"done"}],"memory_ids":["m1","m2"],)"
       R"("source_links":[{"url":"u1"}],"file_ids":["f1"],"source_ids":["s1","s2"],"task_type":"ingest",)"
       R"("status":"done","capture_id":"c1","job_id":"j1","processing_state":"finished"})",
       "Job j1: finished\nCapture: c1\nTask: ingest (done)\nSources: s1, s2\nFile ID(s): f1\n"
       "Source links: u1\nMemories: m1, m2\nFiles: 1 total (done: 1)\nErrors: bad\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(human(c.kind, c.reply), c.expected) << c.reply;
}

// Status replies use the generic machine rules: Ndjson replaces "type" with the label, Json keeps
// the reply's own "type", and a non-object is wrapped as payload.
TEST(StatusRenderer, MachineModesAreThoseOfAnyReply) {
  const char* capture = R"({"type":"capture","capture_id":"c7"})";
  EXPECT_EQ(render(OutputMode::Ndjson, "capture.status", StatusKind::Capture, capture),
            R"({"capture_id":"c7","type":"capture.status"})"
            "\n");
  EXPECT_EQ(render(OutputMode::Json, "capture.status", StatusKind::Capture, capture),
            R"({"capture_id":"c7","type":"capture"})"
            "\n");
  EXPECT_EQ(render(OutputMode::Ndjson, "jobs.get", StatusKind::Job, "[1]"), R"({"payload":[1],"type":"jobs.get"})"
                                                                            "\n");
}
