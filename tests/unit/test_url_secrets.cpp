#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(url_with_password_hidden(url), shown) << url;
}

// libcurl may quote the proxy string as given, decoded or re-encoded, with
// or without its scheme; no spelling of the password stays.
TEST(UrlSecrets, EverySpellingOfAPasswordIsRemoved) {
  struct Case {
    std::string url;
    std::string text;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      {"user:PW@127.0.0.1:badport", "Unsupported proxy syntax in 'user:PW@127.0.0.1:badport'",
       "Unsupported proxy syntax in '127.0.0.1:badport'"},
      {"http://user:PW\n@127.0.0.1:9", "in 'http://user:PW\n@127.0.0.1:9'", "in 'http://127.0.0.1:9'"},
      {"http://user:P%57@h:1", "in 'http://user:P%57@h:1' as PW and user:PW@", "in 'http://h:1' as *** and "},
      {"http://user:a b@h:1", "sent a%20b to h", "sent *** to h"},  // re-encoded
      {"http://us@er:PW@h:1", "in 'us@er:PW@h:1' or 'er:PW@h:1'", "in 'h:1' or 'er:***@h:1'"},
      {"http://h:1/", "Could not connect to h:1", "Could not connect to h:1"},
      {"http://TOKEN@h:1", "as TOKEN@h", "as h"},  // a user part without a password goes whole
  };
  for (const auto& c : cases) EXPECT_EQ(without_secrets(c.text, url_secret_spellings(c.url)), c.cleaned) << c.url;
}
