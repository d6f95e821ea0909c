#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/url_text.hpp"
#include "transport/url_secrets.hpp"

using namespace torv;

TEST(UrlSecrets, ShownUrlHidesOnlyThePassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://user:PW@portal.example", "https://user:***@portal.example"},
      {"http://user:PW@h:8080/api?x=@y", "http://user:***@h:8080/api?x=@y"},
      {"https://u:p@ss@h/", "https://u:***@h/"},  // an "@" in the password: the last one before the path ends it
      {"https://user:P%40W@h", "https://user:***@h"},
      {"https://user:P\nW@h", "https://user:***@h"},
      {"https://:PW@h", "https://:***@h"},
      {"https://user@h", "https://user@h"},  // a user name alone may stay
      {"https://h:8080/a@b", "https://h:8080/a@b"},
      {"user:PW@h:1", "user:***@h:1"},  // no scheme
      // A password holding "/", "?" or "#": what comes before it is no host
      // and port, so the last "@" of the URL ends the user part.
      {"http://user:pa/S3cr3t@host.example/", "http://user:***@host.example/"},
      {"http://user:pa?S3#cr@host.example/x", "http://user:***@host.example/x"},
      {"http://user:pa#S3@host.example", "http://user:***@host.example"},
      {"user:pa/S3@h:1", "user:***@h:1"},
      {"http://user:99999/x@h", "http://user:***@h"},             // no port can be that large
      {"http://:80/x@h", "http://:***@h"},                        // nor can a host be empty
      {"http://u:65536/pw@h.example", "http://u:***@h.example"},  // one past the largest port
      {"http://u:065536/pw@h.example", "http://u:***@h.example"},
      // A host and port come first: the "@" lies in the path or query.
      {"https://h/a@b?c=@d", "https://h/a@b?c=@d"},
      {"http://[::1]:8080/a@b", "http://[::1]:8080/a@b"},
      {"http://user:1234/x@host/", "http://user:1234/x@host/"},          // sent to host "user", port 1234
      {"http://h:000080/x@y", "http://h:000080/x@y"},                    // port 80, as libcurl reads it
      {"http://u:65535/pw@h.example", "http://u:65535/pw@h.example"},    // the largest port
      {"http://u:065535/pw@h.example", "http://u:065535/pw@h.example"},  // the same, with a leading zero
      // After the scheme, one slash or three start the authority as well.
      {"http:/u:PW@h", "http:/u:***@h"},
      {"http:///u:PW@h/", "http:///u:***@h/"},
      {"http:u:PW@h", "http:***@h"},  // no scheme: the user name is "http"
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(url_with_password_hidden(url), shown) << url;
}

TEST(UrlSecrets, UserPartIsRemovedWhole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://user:PW@127.0.0.1:1", "http://127.0.0.1:1"},
      {"user:PW@proxy.example:99999", "proxy.example:99999"},
      {"http://u:p@ss@h:1", "http://h:1"},
      {"http://user:pa/S3cr3t@host.example/", "http://host.example/"},
      {"http://user:PW\n@127.0.0.1:9", "http://127.0.0.1:9"},
      {"http://TOKEN@h", "http://h"},
      {"https://h:8080/a@b", "https://h:8080/a@b"},
      {"http://h:bad", "http://h:bad"},
  };
  for (const auto& [url, cleaned] : cases) EXPECT_EQ(url_without_user_part(url), cleaned) << url;
}

// A text that quotes the user part of a URL loses it, in every spelling and
// with or without the scheme; the password alone, the host, the port and the
// rest of the text stay, however short the password.
TEST(UrlSecrets, EverySpellingOfAUserPartIsRemoved) {
  struct Case {
    std::string url;
    std::string text;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      {"user:PW@127.0.0.1:badport", "Unsupported proxy syntax in 'user:PW@127.0.0.1:badport'",
       "Unsupported proxy syntax in '127.0.0.1:badport'"},
      {"http://user:PW\n@127.0.0.1:9", "in 'http://user:PW\n@127.0.0.1:9'", "in 'http://127.0.0.1:9'"},
      {"http://user:P%57@h:1", "in 'http://user:P%57@h:1' as PW and user:PW@h", "in 'http://h:1' as PW and h"},
      {"http://user:a b@h:1", "sent user:a%20b@h", "sent h"},  // re-encoded
      {"http://user:p%21x@h:1", "sent user:p!x@h", "sent h"},  // decoded
      {"http://us@er:PW@h:1", "in 'us@er:PW@h:1' or 'er:PW@h:1'", "in 'h:1' or 'h:1'"},
      {"http://h:1/", "Could not connect to h:1", "Could not connect to h:1"},
      {"http://TOKEN@h:1", "as TOKEN@h", "as h"},  // a user part without a password goes whole
      {"http://u:1@127.0.0.1:1", "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server",
       "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server"},
      {"http://u:o@no-such-host.invalid/", "Could not resolve host: no-such-host.invalid",
       "Could not resolve host: no-such-host.invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_user_parts(c.text, user_part_spellings(c.url)), c.cleaned) << c.url;
}

// Every URL a text names loses its user part, by the same rule, up to the end
// of its line.
TEST(UrlSecrets, UserPartsOfQuotedUrlsAreRemoved) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Unsupported proxy syntax in 'http://user:PASSWORD@127.0.0.1:x'",
       "Unsupported proxy syntax in 'http://127.0.0.1:x'"},
      {"Unsupported proxy syntax in 'http://u:PASS WORD@h:1': bad", "Unsupported proxy syntax in 'http://h:1': bad"},
      {"in 'socks5h://u:p/a#s?s@h/x'", "in 'socks5h://h/x'"},
      {"from https://k@h1/p to http://h2/", "from https://h1/p to http://h2/"},
      {"http://a:b@c@d/", "http://d/"},
      {"line http://u:p@h\nnext @ line", "line http://h\nnext @ line"},
      {"a http://u:p@h\nb http://v:q@g/x@y", "a http://h\nb http://g/x@y"},
      {"no user in http://host:8080/path", "no user in http://host:8080/path"},
      {"http://host/path?q=@x", "http://host/path?q=@x"},  // a host comes first: the "@" is in the query
      {"Could not resolve host: example.com", "Could not resolve host: example.com"},
  };
  for (const auto& [text, cleaned] : cases) EXPECT_EQ(without_user_parts(text, {}), cleaned) << text;
}

// However many "@" a URL holds, its user part has a handful of spellings, none
// longer than three bytes for each of the URL's, and a text loses every
// quoted tail of it: the masking does not grow with the pairs of "@".
TEST(UrlSecrets, ManyAtSignsGiveAFewSpellings) {
  std::string user_part;
  for (int i = 0; i < 2000; ++i) user_part += "u" + std::to_string(i) + "@";
  user_part += "x:PW";
  const std::string url = "http://" + user_part + "@127.0.0.1:9/";
  const auto spellings = user_part_spellings(url);
  ASSERT_FALSE(spellings.empty());
  EXPECT_LE(spellings.size(), 4u);
  for (const auto& spelling : spellings) EXPECT_LE(spelling.size(), 3 * url.size());
  EXPECT_EQ(url_with_password_hidden(url),
            "http://" + user_part.substr(0, user_part.find(':') + 1) + "***@127.0.0.1:9/");
  const std::string tail = "u1999@x:PW@127.0.0.1:9";
  EXPECT_EQ(without_user_parts("to " + url + " or " + tail + " or u1999%40x%3APW@h", spellings),
            "to http://127.0.0.1:9/ or 127.0.0.1:9 or h");
}
