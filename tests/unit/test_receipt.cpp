// Completion and rendering of capture receipts.
#include <gtest/gtest.h>

#include <unistd.h>

#include "json/json.hpp"
#include "output/receipt.hpp"
#include "support.hpp"

using namespace torv;

namespace {

using test::parsed;
using test::written;

// Parses literal JSON text so that expected values can be compared as Json rather than as strings.
Json reply(const char* text) { return Json::parse(text); }

// Text capture in velt "velt-a" with no filename or content type; file_context fills those two
// with "a.pdf" and "application/pdf", which then show up in the receipt's details.
CaptureContext text_context(std::vector<std::string> tags = {}) { return {"text", "velt-a", std::move(tags), {}, {}}; }

CaptureContext file_context(std::vector<std::string> tags = {}) {
  return {"file", "velt-a", std::move(tags), "a.pdf", "application/pdf"};
}

// Compact text of a parsed value, which has sorted keys, so the literal expectations below are
// written in key order and not in the order the reply listed its members.
std::string written(const Json& value) { return write_compact(value).value(); }

// The receipt of a reply as written, parsed back. The writer's own text must
// already have its keys sorted at every depth, as the compact writer has them.
Json receipt_of(std::string_view reply_text, const CaptureContext& context) {
  // kept owns the parsed reply while the receipt is normalized from its root and written.
  const SharedReply kept = parsed(reply_text);
  const CaptureReceipt receipt = normalize_capture_response(kept->root(), context);
  // The lambda makes this call resolve to test::written, which captures what the receipt writes
  // through a JsonWriter, and not to the local overload taking a Json.
  const std::string text = written([&receipt](JsonWriter& w) { receipt.write(w); });
  // Parsing the text back and writing it again must give identical text; a receipt that wrote keys
  // out of order or with other spacing would differ here.
  std::optional<Json> value = parse_json_limited(text);
  EXPECT_TRUE(value.has_value()) << text;
  // After a parse failure a null value is returned, and the failure is already recorded by the
  // check above.
  if (!value) return nullptr;
  EXPECT_EQ(written(*value), text);
  return std::move(*value);
}

// Runs the whole path of parse, normalize and render for one output mode, and returns the rendered
// text. The label defaults to "capture.file"; in the machine modes it becomes the "type" member.
// "<error>" stands for a render that gave no value.
std::string render(OutputMode mode, std::string_view reply_text, const CaptureContext& context = text_context(),
                   std::string_view label = "capture.file") {
  SharedReply kept = parsed(reply_text);
  CaptureReceipt receipt = normalize_capture_response(kept->root(), context);
  // The renderer takes ownership of both the kept reply and the receipt.
  auto out = render_capture_enqueue_value(mode, label, std::move(kept), std::move(receipt));
  EXPECT_TRUE(out.has_value());
  return out ? test::output_text(*out) : "<error>";
}

}  // namespace

// An empty reply gets a generated operation id of the form "capture-text-<pid>-<digits>"; the test
// checks that prefix and that only digits follow it, then sets the id to "ID" so the rest compares
// exactly. The other defaults shown are status "queued", empty file_ids and source_links, and a
// message chosen by capture type.
TEST(CaptureReceipt, EmptyReplyIsCompletedFromTheContext) {
  Json receipt = receipt_of("{}", text_context());
  const std::string id = receipt.at("operation_id").get<std::string>();
  const std::string prefix = "capture-text-" + std::to_string(getpid()) + "-";
  ASSERT_TRUE(id.starts_with(prefix)) << id;
  EXPECT_EQ(id.find_first_not_of("0123456789", prefix.size()), std::string::npos) << id;
  receipt["operation_id"] = "ID";
  EXPECT_EQ(written(receipt),
            R"({"details":{"capture_type":"text","velt_id":"velt-a"},"file_ids":[],"message":"Text capture queued.",)"
            R"("operation_id":"ID","source_links":[],"status":"queued"})");
}

// None of these replies has details, so details always equal the context-derived object and are
// erased before the rest is compared.
TEST(CaptureReceipt, CompletionRules) {
  struct Case {
    const char* name;
    const char* reply;
    const char* expected;  // the completed receipt, details left out unless asked for
  };
  // Worked cases: a string task_id "t5" becomes job_id, operation_id and a job link; the number 5
  // is copied to job_id but gets no job link, and the id falls to capture_id "c1". Empty job and
  // capture ids still get links, yet are passed over for the operation id, which falls to file_id
  // "f2". In file_ids only non-empty strings count, and without any the top-level file_id is used.
  const Case cases[] = {
      {"task id becomes job id and links", R"({"task_id":"t5","capture_id":"c1"})",
       R"({"capture_id":"c1","file_ids":[],"job_id":"t5","links":{"capture":"/v1/captures/c1","job":"/v1/jobs/t5"},)"
       R"("message":"Text capture queued.","operation_id":"t5","source_links":[],"status":"queued","task_id":"t5"})"},
      {"numeric task id: no job link, id from capture_id", R"({"task_id":5,"capture_id":"c1"})",
       R"({"capture_id":"c1","file_ids":[],"job_id":5,"links":{"capture":"/v1/captures/c1"},)"
       R"("message":"Text capture queued.","operation_id":"c1","source_links":[],"status":"queued","task_id":5})"},
      {"operation id from file_id", R"({"job_id":"","capture_id":"","file_id":"f2"})",
       R"({"capture_id":"","file_id":"f2","file_ids":["f2"],"job_id":"","links":{"capture":"/v1/captures/","job":"/v1/jobs/"},)"
       R"("message":"Text capture queued.","operation_id":"f2","source_links":[],"status":"queued"})"},
      {"null operation id and own status kept", R"({"operation_id":null,"status":"processing"})",
       R"({"file_ids":[],"message":"Text capture queued.","operation_id":null,"source_links":[],"status":"processing"})"},
      {"source file id", R"({"operation_id":"o","source_file_id":"sf1"})",
       R"({"file_id":"sf1","file_ids":["sf1"],"message":"Text capture queued.","operation_id":"o","source_file_id":"sf1",)"
       R"("source_links":[],"status":"queued"})"},
      {"empty file id means none", R"({"operation_id":"o","file_id":"","source_file_id":"sf1"})",
       R"({"file_id":"","file_ids":[],"message":"Text capture queued.","operation_id":"o","source_file_id":"sf1",)"
       R"("source_links":[],"status":"queued"})"},
      {"non-string file id passed over but kept", R"({"operation_id":"o","file_id":5,"source_file_id":"sf1"})",
       R"({"file_id":5,"file_ids":["sf1"],"message":"Text capture queued.","operation_id":"o","source_file_id":"sf1",)"
       R"("source_links":[],"status":"queued"})"},
      {"file ids filtered", R"({"operation_id":"o","file_ids":["a",3,""]})",
       R"({"file_ids":["a"],"message":"Text capture queued.","operation_id":"o","source_links":[],"status":"queued"})"},
      {"file ids without a string fall back", R"({"operation_id":"o","file_ids":[3],"file_id":"f9"})",
       R"({"file_id":"f9","file_ids":["f9"],"message":"Text capture queued.","operation_id":"o","source_links":[],"status":"queued"})"},
      {"file ids not an array", R"({"operation_id":"o","file_ids":"a"})",
       R"({"file_ids":[],"message":"Text capture queued.","operation_id":"o","source_links":[],"status":"queued"})"},
      {"own source links kept", R"({"operation_id":"o","source_links":[1,{"b":2,"a":1}],"message":"m"})",
       R"({"file_ids":[],"message":"m","operation_id":"o","source_links":[1,{"a":1,"b":2}],"status":"queued"})"},
      {"source links not an array replaced", R"({"operation_id":"o","source_links":"x"})",
       R"({"file_ids":[],"message":"Text capture queued.","operation_id":"o","source_links":[],"status":"queued"})"},
      {"links kept and completed", R"({"operation_id":"o","capture_id":"c1","links":{"capture":"/own","other":1}})",
       R"({"capture_id":"c1","file_ids":[],"links":{"capture":"/own","other":1},"message":"Text capture queued.",)"
       R"("operation_id":"o","source_links":[],"status":"queued"})"},
      {"empty links removed", R"({"operation_id":"o","links":{}})",
       R"({"file_ids":[],"message":"Text capture queued.","operation_id":"o","source_links":[],"status":"queued"})"},
      {"links not an object removed", R"({"operation_id":"o","links":"x","capture_id":7})",
       R"({"capture_id":7,"file_ids":[],"message":"Text capture queued.","operation_id":"o","source_links":[],"status":"queued"})"},
  };
  // Every case uses the text context, so any difference in details would show up in the first
  // check, separately from the other members.
  for (const Case& c : cases) {
    Json receipt = receipt_of(c.reply, text_context());
    EXPECT_EQ(receipt.at("details"), reply(R"({"capture_type":"text","velt_id":"velt-a"})")) << c.name;
    receipt.erase("details");
    EXPECT_EQ(written(receipt), c.expected) << c.name;
  }
}

// sf1 fills file_id, yet the id comes from the generated "capture-file-" prefix, because the
// operation id is chosen before the file id is looked up.
TEST(CaptureReceipt, OperationIdIsSettledBeforeTheFileId) {
  // The file id found later (from source_file_id) never becomes the operation id.
  const Json receipt = receipt_of(R"({"source_file_id":"sf1"})", file_context());
  EXPECT_TRUE(receipt.at("operation_id").get<std::string>().starts_with("capture-file-"));
  EXPECT_EQ(receipt.at("file_id"), "sf1");
}

// Reply details are merged over the ones built from the context, and the reply's members win even
// when they are null or empty. A null details string in a case means only source_links is checked.
TEST(CaptureReceipt, DetailsRules) {
  struct Case {
    const char* name;
    const char* reply;
    const char* details;
    const char* source_links;
  };
  // source_links inside details decides even when it is not an array: "x" blocks the sources
  // fallback and yields [], while an array is used as is.
  const Case cases[] = {
      {"not an object is discarded", R"({"details":"x"})",
       R"({"capture_type":"file","content_type":"application/pdf","filename":"a.pdf","tags":["urgent","work"],"velt_id":"velt-a"})",
       "[]"},
      {"own members win", R"({"details":{"capture_type":"own","velt_id":null,"tags":[],"extra":{"b":1,"a":2}}})",
       R"({"capture_type":"own","content_type":"application/pdf","extra":{"a":2,"b":1},"filename":"a.pdf","tags":[],"velt_id":null})",
       "[]"},
      {"sources become source links", R"({"details":{"sources":[{"url":"u1"}]}})", nullptr, R"([{"url":"u1"}])"},
      {"details source_links decides over sources", R"({"details":{"source_links":"x","sources":[{"url":"u1"}]}})",
       nullptr, "[]"},
      {"details source_links", R"({"details":{"source_links":["l"],"sources":[{"url":"u1"}]}})", nullptr, R"(["l"])"},
  };
  // The file context with tags makes filename, content_type and tags appear in the context-derived
  // details.
  for (const Case& c : cases) {
    const Json receipt = receipt_of(c.reply, file_context({"urgent", "work"}));
    if (c.details != nullptr) {
      EXPECT_EQ(written(receipt.at("details")), c.details) << c.name;
    }
    EXPECT_EQ(written(receipt.at("source_links")), c.source_links) << c.name;
  }
}

// The top-level file_id "f1" wins over details.file_id, which stays in details untouched. Context
// tags are copied to the top level, and the message follows the file capture type.
TEST(CaptureReceipt, FileCaptureWithTags) {
  const Json receipt =
      receipt_of(R"({"job_id":"j1","file_id":"f1","details":{"file_id":"ignored"}})", file_context({"urgent", "work"}));
  EXPECT_EQ(
      written(receipt),
      R"({"details":{"capture_type":"file","content_type":"application/pdf","file_id":"ignored","filename":"a.pdf",)"
      R"("tags":["urgent","work"],"velt_id":"velt-a"},"file_id":"f1","file_ids":["f1"],"job_id":"j1",)"
      R"("links":{"job":"/v1/jobs/j1"},"message":"File capture queued.","operation_id":"j1","source_links":[],)"
      R"("status":"queued","tags":["urgent","work"]})");
  // Human lines come in the order operation, status, job, file ids, file with its type in
  // parentheses, then tags joined with ", ".
  EXPECT_EQ(render(OutputMode::Human, R"({"job_id":"j1","file_id":"f1","details":{"file_id":"ignored"}})",
                   file_context({"urgent", "work"})),
            "Capture queued.\nOperation ID: j1\nStatus: queued\nJob ID: j1\nFile ID(s): f1\n"
            "File: a.pdf (application/pdf)\nTags: urgent, work\n");

  // A file id in the details alone is found there.
  const Json from_details = receipt_of(R"({"operation_id":"o","details":{"file_id":"df"}})", file_context());
  // With no top-level file id, the one inside details fills file_ids.
  EXPECT_EQ(from_details.at("file_ids"), reply(R"(["df"])"));
  // The reply's own tags are kept.
  const Json own_tags = receipt_of(R"({"tags":"x"})", file_context({"t"}));
  // The reply's own top-level tags are kept even though "x" is not an array, and the context tags
  // are not put in their place.
  EXPECT_EQ(own_tags.at("tags"), "x");
}

// Replies that are not objects are returned unchanged. Human output is only the headline, Json
// mode echoes the reply, and Ndjson wraps it as payload next to type, since no member can be added
// to a non-object.
TEST(CaptureReceipt, NonObjectRepliesPassThrough) {
  for (const char* odd : {"[1,2]", "null", R"("queued")", "3"}) {
    const Json receipt = receipt_of(odd, text_context({"t"}));
    EXPECT_EQ(receipt, reply(odd));
    EXPECT_EQ(render(OutputMode::Human, odd), "Capture queued.\n");
    EXPECT_EQ(render(OutputMode::Json, odd), written(reply(odd)) + "\n");
  }
  EXPECT_EQ(render(OutputMode::Ndjson, "[1]", text_context(), "capture.text"),
            R"({"payload":[1],"type":"capture.text"})"
            "\n");
}

// Each reply sets operation_id and status so that completion adds nothing. Empty strings print no
// line, while " o " keeps its spaces verbatim.
TEST(CaptureReceipt, HumanLines) {
  struct Case {
    const char* reply;  // with an operation id and a status, so that completion adds no line
    const char* expected;
  };
  // Worked cases: numeric job_id 5 is skipped, so task_id "t1" shows as the Job ID. Details
  // filename and content_type win, but an empty details content_type falls back to the top-level
  // "text/plain". The tags "Urgent", "urgent" and "#work" give "Urgent, work". A link object whose
  // url is null is dropped even with an href, while one with no url uses its href.
  const Case cases[] = {
      {R"({"operation_id":"","status":""})", "Capture queued.\n"},
      {R"({"operation_id":null,"status":"","job_id":5,"task_id":"t1","capture_id":"c1"})",
       "Capture queued.\nJob ID: t1\nCapture ID: c1\n"},
      {R"({"operation_id":" o ","status":" s "})", "Capture queued.\nOperation ID:  o \nStatus:  s \n"},
      {R"({"operation_id":"","status":"","file_ids":[1,""],"filename":"top.txt","content_type":"text/plain","details":{"content_type":""}})",
       "Capture queued.\nFile: top.txt (text/plain)\n"},
      {R"({"operation_id":"","status":"","filename":"top.txt","details":{"filename":"d.txt","content_type":"x/y"}})",
       "Capture queued.\nFile: d.txt (x/y)\n"},
      {R"({"operation_id":"","status":"","filename":"f","details":"not an object"})", "Capture queued.\nFile: f\n"},
      {R"({"operation_id":"","status":"","tags":["Urgent"],"details":{"tags":["urgent","#work"]}})",
       "Capture queued.\nTags: Urgent, work\n"},
      {R"({"operation_id":"","status":"","tags":"x","details":{"tags":[1,""]}})", "Capture queued.\n"},
      {R"({"operation_id":"","status":"","source_links":["a",{"url":null,"href":"h"},{"href":"h1"}]})",
       "Capture queued.\nSource links: a, h1\n"},
      {R"({"operation_id":"","status":"","source_links":[{"url":null}]})", "Capture queued.\n"},
  };
  // The reply text is streamed as the failure message so that a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(render(OutputMode::Human, c.reply), c.expected) << c.reply;
}

// The reply's own "type":"capture" is replaced by the label "capture.text" in Ndjson but kept in
// Json mode.
TEST(CaptureReceipt, MachineModes) {
  const char* reply_text = R"({"job_id":"j1","type":"capture"})";
  EXPECT_EQ(
      render(OutputMode::Ndjson, reply_text, text_context(), "capture.text"),
      R"({"details":{"capture_type":"text","velt_id":"velt-a"},"file_ids":[],"job_id":"j1","links":{"job":"/v1/jobs/j1"},)"
      R"("message":"Text capture queued.","operation_id":"j1","source_links":[],"status":"queued","type":"capture.text"})"
      "\n");
  EXPECT_EQ(
      render(OutputMode::Json, reply_text),
      R"({"details":{"capture_type":"text","velt_id":"velt-a"},"file_ids":[],"job_id":"j1","links":{"job":"/v1/jobs/j1"},)"
      R"("message":"Text capture queued.","operation_id":"j1","source_links":[],"status":"queued","type":"capture"})"
      "\n");
}
